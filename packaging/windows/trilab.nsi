; The Windows installer: trilab.exe, its licence and readme for the current user, a Start-menu
; entry and an uninstaller. No administrator rights: everything goes under the user's profile.
;
;   makensis -DVERSION=1.0.0 -DSOURCE=dir-with-the-three-files -DOUTFILE=out.exe trilab.nsi

Unicode true
; The 64-bit stub: the program is 64-bit, and the 32-bit stub does not start under every Wine.
Target amd64-unicode
SetCompressor /SOLID lzma

Name "trilab"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\trilab"
RequestExecutionLevel user
ShowInstDetails nevershow
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "trilab"
VIAddVersionKey "FileDescription" "trilab installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" ""

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\trilab"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${SOURCE}\LICENSE"

Section
  SetOutPath "$INSTDIR"
  File "${SOURCE}\trilab.exe"
  File "${SOURCE}\LICENSE"
  File "${SOURCE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\trilab"
  CreateShortcut "$SMPROGRAMS\trilab\trilab.lnk" "$INSTDIR\trilab.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "trilab"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\trilab.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\trilab\trilab.lnk"
  RMDir "$SMPROGRAMS\trilab"
  Delete "$INSTDIR\trilab.exe"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

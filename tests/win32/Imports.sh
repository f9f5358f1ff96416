#!/bin/sh
# A Windows program of ours imports only Windows' own DLLs: the C++ runtime, libgcc and
# winpthreads are linked in, so the program runs from any folder with nothing beside it.
#
#   Imports.sh OBJDUMP PROGRAM
set -eu
dlls=$(LC_ALL=C "$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$2 imports:" $dlls
[ -n "$dlls" ] || { echo "FAIL: no import table read"; exit 1; }
status=0
for dll in $dlls; do
  case $(echo "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | msvcrt.dll | advapi32.dll | shell32.dll | ole32.dll | version.dll) ;;
    *) echo "FAIL: imports $dll, which is not part of Windows"; status=1 ;;
  esac
done
exit $status

#!/usr/bin/env bash
# The installer under Wine: a silent install puts the three files, the Start-menu entry and the
# uninstall entry in place; the uninstaller takes all of them away again.
#
#   Installer.sh WINE_RUN INSTALLER PROGRAM     (WINEPREFIX set; WINE_RUN runs a Windows program)
set -euo pipefail
run=$1 installer=$2 program=$3
dir='C:\trilab-installer-check'
unix_dir="$WINEPREFIX/drive_c/trilab-installer-check"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\trilab'
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
start_menu_entry() { find "$WINEPREFIX/drive_c/users" -path '*/Start Menu/Programs/trilab/trilab.lnk' 2>/dev/null; }

rm -rf "$unix_dir"
"$run" "$installer" /S "/D=$dir" </dev/null
cmp -s "$unix_dir/trilab.exe" "$program" || fail "trilab.exe is not the program built"
for f in LICENSE README.txt uninstall.exe; do [ -f "$unix_dir/$f" ] || fail "no $f installed"; done
[ -n "$(start_menu_entry)" ] || fail "no Start-menu entry"
"$run" reg query "$key" /v UninstallString </dev/null 2>/dev/null | grep -q 'uninstall.exe' || fail "no uninstall entry"

# _?= runs the uninstaller in place and waits for it, which leaves uninstall.exe itself behind.
"$run" "$dir\\uninstall.exe" /S "_?=$dir" </dev/null
[ ! -e "$unix_dir/trilab.exe" ] || fail "trilab.exe left behind"
[ -z "$(start_menu_entry)" ] || fail "the Start-menu entry left behind"
if "$run" reg query "$key" </dev/null >/dev/null 2>&1; then fail "the uninstall entry left behind"; fi
rm -rf "$unix_dir"

[ "$failures" -eq 0 ] && echo "installer: installs and uninstalls cleanly"
[ "$failures" -eq 0 ]

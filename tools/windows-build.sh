#!/usr/bin/env bash
# The Windows build behind `./dev.sh windows`: cross-builds into DIR with the CMake options
# given, then runs the tests under Wine on a display of their own (Xvfb).
#
#   tools/windows-build.sh DIR [cmake options...]
#
# Wine's own background processes (its server and the services it starts) keep every file
# descriptor they inherit, CTest's output pipe included, so they are started here, detached,
# before anything runs under CTest: each test then joins them instead of leaving them behind.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source ./dev.sh # configure
dir=$1
shift

wine_loader=/usr/lib/wine/wine64 # Debian's packages keep it off PATH
wineserver=/usr/lib/wine/wineserver
wine_locale=ru_RU.UTF-8

# Wine takes its locale, and with it the decimal separator the window shows, from glibc.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  echo "Generating the locale $wine_locale"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen >/dev/null
fi

configure "$dir" "$@"
dir=$(cd "$dir" && pwd)

export WINEPREFIX="$dir/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The Windows programs get the Russian locale (cmake/wine-run.sh gives it to those CTest starts);
# the build's own tools keep the caller's.
export TRILAB_WINE_LOCALE=$wine_locale
run_wine() { LC_ALL=$wine_locale "$wine_loader" "$@"; }
logs="$dir/wine-logs"
mkdir -p "$logs"

xvfb_pid=
cleanup() {
  # This prefix's server only: other Wine sessions on the machine are not ours to end.
  "$wineserver" -k 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

# A display of our own, whatever DISPLAY says: the window tests click and read pixels.
rm -f "$logs/display"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$logs/display" </dev/null >"$logs/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$logs/display" ] && break
  sleep 0.1
done
[ -s "$logs/display" ] || { echo "Xvfb did not start:" >&2; cat "$logs/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$logs/display")"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  run_wine wineboot -i </dev/null >"$logs/wineboot-init.log" 2>&1
  # There is no window manager on the test display: Wine draws the title bars itself, and
  # does not wait for a manager to confirm that a closed window is gone (2 s each).
  for setting in Decorated Managed; do
    run_wine reg add 'HKCU\Software\Wine\X11 Driver' /v $setting /d N /f </dev/null >>"$logs/wineboot-init.log" 2>&1
  done
  "$wineserver" -w
  # Debian's Wine does not register its own fonts in a new prefix: without these, Tahoma
  # falls back to another face and the title bar's buttons show letters.
  fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf /usr/share/wine/fonts/marlett.ttf "$fonts/"
fi
# The server, kept running until cleanup, and the services, started now, detached.
# A server left running for this prefix (a run cut short) goes first, and is waited for: a
# server on its way out would refuse the programs that connect to it.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
setsid "$wineserver" -p </dev/null >"$logs/wineserver.log" 2>&1
setsid env LC_ALL=$wine_locale "$wine_loader" wineboot </dev/null >"$logs/wineboot.log" 2>&1

cmake --build "$dir"
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)"

# The pictures in docs/, on request (`./dev.sh windows-screenshots`): the window after a few
# runs, and with the error report. Taken by the window tests' driver, which reads the screen.
if [ -n "${TRILAB_WINDOWS_SCREENSHOTS:-}" ]; then
  shots="$dir/screenshots"
  mkdir -p "$shots"
  # Wine shows the Unix root as drive Z:.
  TRILAB_SCREENSHOT_DIR="Z:$(echo "$shots" | tr / '\\')" run_wine "$dir/ui/win32/window_tests.exe" --gtest_also_run_disabled_tests \
    --gtest_filter='Window.DISABLED_Screenshots' </dev/null
  for name in window error; do
    convert "$shots/$name.bmp" "$TRILAB_WINDOWS_SCREENSHOTS/windows-$name.png"
    optipng -quiet -o5 -strip all "$TRILAB_WINDOWS_SCREENSHOTS/windows-$name.png"
  done
  echo "Wrote $TRILAB_WINDOWS_SCREENSHOTS/windows-window.png and windows-error.png"
fi

# The portable zip: the program, its licence and a short readme in one folder. The same bytes
# whenever it is made from the same program: sorted entries, fixed times and modes, no extra
# fields (the program itself carries no time stamp).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
name="trilab-$version-windows-x64"
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
# stage DIR: the three files of the zip and the installer, with fixed times and modes.
stage() {
  mkdir -p "$1"
  cp "$dir/ui/win32/trilab.exe" "$1/trilab.exe"
  cp LICENSE "$1/LICENSE"
  sed 's/$/\r/' packaging/windows/README.txt >"$1/README.txt" # Notepad's line ends
  chmod 0755 "$1/trilab.exe"
  chmod 0644 "$1/LICENSE" "$1/README.txt"
  find "$1" -exec touch -h -d "@$epoch" {} +
}
make_zip() {
  local out=$1 work
  work=$(mktemp -d)
  stage "$work/$name"
  rm -f "$out"
  (cd "$work" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out")
  rm -rf "$work"
}
make_zip "$dir/$name.zip"
make_zip "$dir/$name.again.zip"
if ! cmp -s "$dir/$name.zip" "$dir/$name.again.zip"; then
  echo "FAIL: $name.zip differs when made twice" >&2
  exit 1
fi
rm "$dir/$name.again.zip"
# The installer (NSIS), checked under Wine: installed, found in the Start menu, uninstalled.
installer="$dir/$name-installer.exe"
work=$(mktemp -d)
stage "$work/files"
makensis -V2 -DVERSION="$version" -DSOURCE="$work/files" -DOUTFILE="$installer" packaging/windows/trilab.nsi
rm -rf "$work"
bash tests/win32/Installer.sh "$PWD/cmake/wine-run.sh" "$installer" "$dir/ui/win32/trilab.exe"

echo "Built $dir/ui/win32/trilab.exe ($(stat -c %s "$dir/ui/win32/trilab.exe") bytes), $dir/$name.zip and $installer"

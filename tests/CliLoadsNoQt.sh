#!/usr/bin/env bash
# trilab-cli loads no Qt library for the commands that draw nothing, for help, its version and
# usage errors, nor does the man page's generator; map still runs, in its helper, with Qt Gui
# alone; trilab-cli finds the helper beside itself whatever PATH says, and its absence is one
# clear error.
# Usage: CliLoadsNoQt.sh path/to/trilab-cli path/to/trilab_man_page path/to/trilab-cli.1.in
set -u
cli=$1 man_page=$2 frame=$3
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"

# loads NAME STATUS WANT_QT -- COMMAND...: runs the command under the dynamic loader's trace of
# the objects it loads; WANT_QT is no where no Qt library may be among them, gui where Qt Gui
# must be and none of the widgets, charts, SVG or OpenGL libraries.
loads() {
  local name=$1 status=$2 want_qt=$3
  shift 4
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" "$@" >"$work/out" 2>"$work/err"
  local actual=$?
  local qt
  qt=$(cat "$work"/loaded.* 2>/dev/null | grep -o 'file=libQt6[A-Za-z]*' | sed 's/^file=//' | sort -u | tr '\n' ' ')
  rm -f "$work"/loaded.*
  if [ "$actual" -ne "$status" ]; then
    fail "$name: status $actual (expected $status): $(head -c 300 "$work/err")"
  elif [ "$want_qt" = no ] && [ -n "$qt" ]; then
    fail "$name: loaded $qt"
  elif [ "$want_qt" = gui ] && { [[ "$qt" != *libQt6Gui* ]] || [[ "$qt" =~ Widgets|Charts|Svg|OpenGL ]]; }; then
    fail "$name: loaded ${qt:-no Qt library}, not Qt Gui alone"
  else
    pass
  fi
}

loads check 0 no -- "$cli" check 10 10 200 50 60 180 105 30
loads help 0 no -- "$cli" --help
loads help_of_map 0 no -- "$cli" map --help
loads version 0 no -- "$cli" --version
loads usage_error 2 no -- "$cli" check 10 10 200
loads unknown_command 2 no -- "$cli" chek 10 10 200 50 60 180 105 30
# map's and report's options are checked before the helper runs.
loads map_usage_error 2 no -- "$cli" map 10 10 200 50 60 180 --zoom 0 -o "$work/never.png"
loads report_usage_error 2 no -- "$cli" report --cases 0 -o "$work/never.html"
loads agree 0 no -- "$cli" agree --triangles 5 --points 4
loads study 0 no -- "$cli" study --cases 5 --timed-cases 1 --repetitions 1 --classes pixel
loads bench 0 no -- "$cli" bench --checks 100 --repetitions 2
loads man_page 0 no -- "$man_page" "$frame" "$work/trilab-cli.1"
[ -f "$work/never.png" ] && fail "map_usage_error wrote its file"
grep -q '^trilab-cli: --zoom must be a positive integer (at most 4096)$' <(LC_ALL=C "$cli" map 10 10 200 50 60 180 --zoom 0 -o x.png 2>&1) ||
  fail "map_usage_error: not its message"

# map draws in its helper, which loads Qt Core and Gui but none of the widgets that report's
# charts need; a PATH or a helper of the same name elsewhere changes nothing.
mkdir "$work/decoy"
printf '#!/bin/sh\necho decoy >&2\nexit 42\n' >"$work/decoy/trilab-cli-map"
chmod +x "$work/decoy/trilab-cli-map"
loads map 0 gui -- env PATH="$work/decoy:$PATH" "$cli" map 10 10 200 50 60 180 -o "$work/map.png"
grep -Eq '^.*map.png: [0-9]+x[0-9]+ pixels, points \(' "$work/out" || fail "map: no summary: $(cat "$work/out")"
[ -s "$work/err" ] && fail "map: said on standard error: $(cat "$work/err")"
head -c 8 "$work/map.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "map: not a PNG"

# Without its helper, map is one line and exit status 1.
mkdir "$work/bin"
cp "$cli" "$work/bin/alone"
"$work/bin/alone" map 10 10 200 50 60 180 -o "$work/alone.png" >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
  ! grep -qx "trilab-cli: map cannot run its helper $work/libexec/trilab/trilab-cli-map: No such file or directory" "$work/err"; then
  fail "map_without_helper: status $status, stderr: $(cat "$work/err")"
else
  pass
fi
[ -e "$work/alone.png" ] && fail "map_without_helper wrote its file"

finish

#!/usr/bin/env bash
# map and report through their helpers, where Qt cannot start or the environment misleads it:
# a fatal message reaches standard error and fails the run with status 1, and a runtime
# directory that is not an existing folder leaves standard error silent and no folder behind.
# Usage: CliQtMessages.sh path/to/trilab-cli path/to/trilab-cli-map path/to/trilab-cli-report
set -u
cli=$(realpath "$1") map_helper=$(realpath "$2") report_helper=$(realpath "$3")
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"

# run NAME STATUS STDERR-REGEX -- COMMAND...: in the folder $work/cwd; '^$' asks for silence.
run() {
  local name=$1 status=$2 pattern=$3
  shift 4
  (cd "$work/cwd" && "$@" >"$work/out" 2>"$work/err")
  local actual=$?
  if [ "$actual" -ne "$status" ]; then
    fail "$name: status $actual (expected $status), stderr: $(head -c 500 "$work/err")"
  elif if [ "$pattern" = '^$' ]; then [ -s "$work/err" ]; else ! grep -Eq -- "$pattern" "$work/err"; fi; then
    fail "$name: stderr: $(head -c 500 "$work/err")"
  else
    pass
  fi
}

mkdir "$work/cwd"
small_map=(map 10 10 200 50 60 180 --size 50 40 --origin 0 0 --zoom 1)
small_report=(report --cases 10 --timed-cases 1 --repetitions 1 --classes pixel --methods area,exact)

# A copy of the programs whose Qt finds no plugin (qt.conf beside the helpers names no folder):
# the offscreen platform is missing.
helpers_from_bin=$(realpath --relative-to="$(dirname "$cli")" "$(dirname "$map_helper")")
mkdir -p "$work/copy/bin/$helpers_from_bin"
cp "$cli" "$work/copy/bin/trilab-cli"
cp "$map_helper" "$report_helper" "$work/copy/bin/$helpers_from_bin/"
printf '[Paths]\nPlugins=%s\n' "$work/no-plugins" >"$work/copy/bin/$helpers_from_bin/qt.conf"
copy=$work/copy/bin/trilab-cli
fatal='^trilab-cli: This application failed to start because no Qt platform plugin could be initialized'
run map_without_platform_plugin 1 "$fatal" -- "$copy" "${small_map[@]}" -o "$work/no-plugin.png"
grep -q 'platform plugin "offscreen"' "$work/err" || fail "map_without_platform_plugin: the plugin not named: $(cat "$work/err")"
[ -e "$work/no-plugin.png" ] && fail "map_without_platform_plugin wrote its file"
run report_without_platform_plugin 1 "$fatal" -- "$copy" "${small_report[@]}" -o "$work/no-plugin.html"
[ -e "$work/no-plugin.html" ] && fail "report_without_platform_plugin wrote its file"
# Fontconfig's lines are still held back, and only those.
run map_without_plugin_and_fontconfig 1 "$fatal" -- env FONTCONFIG_FILE=/etc/passwd "$copy" "${small_map[@]}" -o "$work/no-plugin.png"

# A runtime directory that cannot be made, a relative one, one that is a file.
touch "$work/a-file"
for dir in /nonexistent/x relative "$work/a-file"; do
  run "map_with_runtime_dir_$dir" 0 '^$' -- env XDG_RUNTIME_DIR="$dir" "$cli" "${small_map[@]}" -o "$work/map.png"
  run "report_with_runtime_dir_$dir" 0 '^$' -- env XDG_RUNTIME_DIR="$dir" "$cli" "${small_report[@]}" -o "$work/report.html"
done
[ -z "$(ls -A "$work/cwd")" ] || fail "the runs left $(ls -A "$work/cwd") in the current folder"

finish

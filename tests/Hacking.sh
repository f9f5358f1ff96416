#!/usr/bin/env bash
# docs/HACKING.md against the tree it describes: every path it names in backticks exists (a
# pattern such as `tests/*.sh` matches a file, a placeholder such as `cli/<Name>Command.cpp` has
# its folder), every `ctest -R REGEX` it quotes selects a test of this build, and it names every
# command of `trilab-cli --help`.
#
#   Hacking.sh SOURCE_DIR BUILD_DIR path/to/trilab-cli [PAGE]
set -u
root=$1 build=$2 cli=$3
page=${4:-$root/docs/HACKING.md}
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"

[ -f "$page" ] || { fail "no page $page"; finish; exit; }

# The inline code spans of the prose, one a line; fenced blocks are commands, not names. A span
# broken across lines would escape the checks, so it is an error of its own.
spans=$work/spans broken=$work/broken
awk -v broken="$broken" '
  /^```/ { fenced = !fenced; next }
  fenced { next }
  {
    if (gsub(/`/, "`") % 2 == 1)
      print NR > broken
    line = $0
    while (match(line, /`[^`]+`/)) {
      print substr(line, RSTART + 1, RLENGTH - 2)
      line = substr(line, RSTART + RLENGTH)
    }
  }' "$page" >"$spans"
if [ -s "$broken" ]; then
  while read -r line; do fail "$page:$line: a code span across lines"; done <"$broken"
fi

# A span is a path when its first component is an entry of the source root (`cli/...`, `NEWS`,
# `.ci/run`) or it ends in a source file's extension: a bare `Methods.cpp` would name no place.
is_path() {
  local span=$1
  [[ $span =~ [[:space:]] ]] && return 1
  [ -e "$root/${span%%/*}" ] && return 0
  [[ $span =~ \.(cpp|h|md|py|sh|json|txt|cmake|in)$ ]]
}

while IFS= read -r span; do
  if [[ $span =~ ^ctest\ -R\ \'?([^\']+)\'?$ ]]; then
    regex=${BASH_REMATCH[1]}
    total=$(ctest --test-dir "$build" -N -R "$regex" 2>/dev/null | sed -n 's/^Total Tests: //p')
    if [ "${total:-0}" -gt 0 ]; then pass; else fail "'$span' selects no test of $build"; fi
    continue
  fi
  is_path "$span" || continue
  if [[ $span == *"<"* ]]; then
    # A placeholder: the folder the new file goes in.
    folder=$(dirname "$span")
    if [ -d "$root/$folder" ]; then pass; else fail "'$span': no folder $folder"; fi
  elif [[ $span == *"*"* ]]; then
    matches=$(cd "$root" && compgen -G "$span" | head -n 1)
    if [ -n "$matches" ]; then pass; else fail "'$span' matches no file"; fi
  elif [ -e "$root/$span" ]; then
    pass
  else
    fail "'$span' is not in the tree"
  fi
done <"$spans"

# Every command the program lists, named as the program spells it.
commands=$("$cli" --help | awk 'tolower($0) ~ /^(sub)?commands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}')
[ -n "$commands" ] || fail "no command in trilab-cli --help"
for command in $commands; do
  if grep -qxF -- "$command" "$spans"; then pass; else fail "the command $command is not named as \`$command\`"; fi
done

finish

#!/usr/bin/env bash
# docs/HACKING.md against the tree it describes: every path it names in backticks exists (a
# pattern such as `tests/*.sh` matches a file, a placeholder such as `cli/<Name>Command.cpp` has
# its folder), every symbol it names (`kMethods`, `Input::Float`, `LibraryVersions()`) is in a
# file its paragraph or list item names (in the tree where it names none), every
# `ctest -R REGEX` it quotes selects a test of this build, and it names every command of
# `trilab-cli --help`.
#
#   Hacking.sh SOURCE_DIR BUILD_DIR path/to/trilab-cli [PAGE]
set -u
root=$1 build=$2 cli=$3
page=${4:-$root/docs/HACKING.md}
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"

[ -f "$page" ] || { fail "no page $page"; finish; exit; }

# The inline code spans of the prose, one a line, each after the number of its unit: a
# paragraph, a list item, a table row or a heading. Fenced blocks are commands, not names. A
# span broken across lines would escape the checks, so it is an error of its own.
units=$work/units spans=$work/spans broken=$work/broken
awk -v broken="$broken" '
  BEGIN { unit = 0 }
  /^```/ { fenced = !fenced; next }
  fenced { next }
  NF == 0 { unit++; next }
  /^[[:space:]]*([0-9]+\.|[-*]) / || /^#/ || /^\|/ { unit++ }
  {
    if (gsub(/`/, "`") % 2 == 1)
      print NR > broken
    line = $0
    while (match(line, /`[^`]+`/)) {
      print unit "\t" substr(line, RSTART + 1, RLENGTH - 2)
      line = substr(line, RSTART + RLENGTH)
    }
  }' "$page" >"$units"
cut -f2- "$units" >"$spans"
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

# A symbol: an identifier that is plainly code, a capital or an underscore in it, a scope or a
# call. Printed as the pattern that finds it: a call (`Peer(...)`, `analysis::AllMethods()`) as its
# name and a parenthesis, a scoped name (`Input::Float`) as its last two parts, any other as a
# word.
symbol_pattern() {
  local span=$1
  [[ $span =~ ^(([A-Za-z_][A-Za-z0-9_]*)::)*([A-Za-z_][A-Za-z0-9_]*)(\(.*\))?$ ]] || return 1
  local scope=${BASH_REMATCH[2]} name=${BASH_REMATCH[3]} call=${BASH_REMATCH[4]}
  if [ -n "$call" ]; then
    printf "%s\n" "\\b$name\\("
  elif [ -n "$scope" ]; then
    printf "%s\n" "\\b$scope::$name\\b"
  elif [[ $name =~ [A-Z_] ]]; then
    printf "%s\n" "\\b$name\\b"
  else
    return 1
  fi
}

# Each symbol is found, as a whole word, in the folder of a path its unit names (a file there,
# or one beside it, as a test suite beside the file it tests), or in the tree (outside builds and
# the history) where its unit names none.
while IFS=$'\t' read -r unit span; do
  pattern=$(symbol_pattern "$span") || continue
  places=()
  while IFS=$'\t' read -r other path; do
    [ "$other" = "$unit" ] && is_path "$path" || continue
    if [ -d "$root/$path" ]; then folder=$path; else folder=$(dirname "$path"); fi
    [ -d "$root/$folder" ] && [[ " ${places[*]} " != *" $root/$folder "* ]] && places+=("$root/$folder")
  done <"$units"
  if [ ${#places[@]} -eq 0 ]; then
    places=("$root")
    where="the tree"
  else
    where="${places[*]#"$root/"}"
  fi
  if grep -rqE --exclude-dir='build*' --exclude-dir=.git -- "$pattern" "${places[@]}"; then
    pass
  else
    fail "'$span' is named, and not found in $where"
  fi
done <"$units"

# On this page's own run, the checks are shown to fail: a page naming a symbol that is gone, a
# call that is gone where a word of its name remains, and a symbol away from its paragraph's
# files fails on each.
if [ $# -lt 4 ]; then
  printf '%s\n' 'A row of `kMethods` in `analysis/Methods.cpp` goes through `NoSuchHelper(...)`.' '' \
    '`Family` is in `analysis/Methods.h`, and `ManPageExample` there too.' >"$work/stale.md"
  stale=$(bash "$0" "$root" "$build" "$cli" "$work/stale.md" 2>&1)
  for expected in "'NoSuchHelper(...)' is named" "'ManPageExample' is named"; do
    if [[ $stale == *"FAIL $expected"* ]]; then pass; else fail "a page with $expected passes: $stale"; fi
  done
  for kept in kMethods Family; do
    if [[ $stale != *"FAIL '$kept'"* ]]; then pass; else fail "'$kept' is found no more: $stale"; fi
  done
fi

# Every command the program lists, named as the program spells it.
commands=$("$cli" --help | awk 'tolower($0) ~ /^(sub)?commands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}')
[ -n "$commands" ] || fail "no command in trilab-cli --help"
for command in $commands; do
  if grep -qxF -- "$command" "$spans"; then pass; else fail "the command $command is not named as \`$command\`"; fi
done

finish

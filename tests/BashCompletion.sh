#!/usr/bin/env bash
# trilab-cli's bash completion as bash runs it: every command and every option the program's
# help lists completes, an option's choices and --methods' names after a comma complete, and
# an option that takes a file completes file names.
#
#   BashCompletion.sh path/to/trilab-cli path/to/completion-script
set -u
cli=$1
# shellcheck source=/dev/null
source "$2" || { echo "FAIL the script does not load"; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"
# complete LINE: what bash offers at the end of LINE, one word a line, sorted.
complete_line() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _trilab_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect NAME LINE WORD...: the completions of LINE are exactly the WORDs.
expect() {
  local name=$1 line=$2
  shift 2
  local got wanted
  got=$(complete_line "$line")
  wanted=$(printf '%s\n' "$@" | sort)
  if [ "$got" = "$wanted" ]; then
    pass
  else
    fail "$name: '$line' completes to [$(echo $got)], not [$(echo $wanted)]"
  fi
}
# offers NAME LINE WORD: WORD is among the completions of LINE.
offers() {
  if complete_line "$2" | grep -qxF -- "$3"; then
    pass
  else
    fail "$1: '$2' does not offer $3"
  fi
}

expect a_command "trilab-cli ch" check
expect two_commands "trilab-cli a" agree
expect an_option "trilab-cli bench --ch" --checks
expect the_version "trilab-cli --vers" --version
expect format_choices "trilab-cli bench --format " table csv json markdown
expect check_formats "trilab-cli check --format " csv json jsonl markdown table
expect a_method_after_a_comma "trilab-cli study --methods area,s" area,sides
expect a_class "trilab-cli study --classes ver" vertex
expect a_number_completes_nothing "trilab-cli bench --checks " ""
touch "$work/saved.json"
(cd "$work" && expect a_file_for_compare "trilab-cli bench --compare sa" saved.json)
(cd "$work" && expect a_file_for_output "trilab-cli map 0 0 1 0 0 1 -o sa" saved.json)
(cd "$work" && expect a_file_for_seams_input "trilab-cli seams m.obj --input sa" saved.json)
expect seams_input_formats "trilab-cli seams m.obj --input-format " rows wkt

# What the program's help lists, the completion offers.
commands=$("$cli" --help | awk 'tolower($0) ~ /^(sub)?commands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}')
[ -n "$commands" ] || fail "no command in trilab-cli --help"
for command in $commands; do
  offers "command_$command" "trilab-cli " "$command"
  for option in $("$cli" "$command" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
    offers "${command}_$option" "trilab-cli $command --" "$option"
  done
done

finish

#!/usr/bin/env bash
# tools/readme-examples.py's figures of the prose: a figure that is not its example's, or a
# time in nanoseconds typed outside a figure, fails --check; --figures fills them from the
# outputs shown, and a ratio keeps its decimals.
#
#   ReadmeFigures.sh path/to/readme-examples.py path/to/trilab-cli
set -u
script=$1 cli=$2
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    pass
  else
    fail "$name: $*"
    cat "$work/out"
  fi
}

page() { # page FIGURE_OF_EXACT RATIO [PROSE]
  cat <<PAGE
<!-- figures --> The examples' output was taken by \`tools/readme-examples.py\` on 2027-01-01 00:00 UTC, on Test CPU, 2 logical cores, trilab 1.1.0 (abc), Release; a short study's timing thread had 100 % of a CPU.

<!-- example varies: times (figures: run) -->
\`\`\`console
\$ trilab-cli bench --methods exact,cgal
method            verdict              median ns      min
exact             inside                    6.50     6.46
cgal              inside                   13.00    12.90
\`\`\`

On <!-- fig machine -->Test CPU, 2 logical cores<!-- /fig -->, exact took <!-- fig run exact -->$1<!-- /fig --> ns,
<!-- fig run exact / cgal -->$2<!-- /fig --> of CGAL's time. ${3:-}
PAGE
}

page 6.50 0.50 >"$work/right.md"
check figures_that_are_their_examples_pass python3 "$script" --cli "$cli" --check "$work/right.md"
page 9.10 0.50 >"$work/wrong.md"
check a_figure_that_is_not_its_examples_fails bash -c "python3 '$script' --cli '$cli' --check '$work/wrong.md' | grep -q \"figure 'run exact' says 9.10, its example 6.50\""
check and_exits_1 bash -c "! python3 '$script' --cli '$cli' --check '$work/wrong.md' >/dev/null"
page 6.50 0.50 "It used to take 9.1 ns." >"$work/typed.md"
check a_typed_time_fails bash -c "python3 '$script' --cli '$cli' --check '$work/typed.md' | grep -q \"'9.1 ns' is not taken from an example\""
page 6.50 0.50 "CGAL is two times slower." >"$work/words.md"
check a_ratio_in_words_fails bash -c "! python3 '$script' --cli '$cli' --check '$work/words.md' >/dev/null"
page 1 0.1 >"$work/fill.md"
check figures_fill python3 "$script" --figures "$work/fill.md"
check filled_as_their_example bash -c "grep -qF -- '-->6.50<!--' '$work/fill.md' && grep -qF -- '-->0.5<!--' '$work/fill.md'"
sed 's/on Test CPU, 2 logical cores, trilab/on Other CPU, trilab/' "$work/right.md" >"$work/machine.md"
check a_machine_that_is_not_the_stamps_fails bash -c "! python3 '$script' --cli '$cli' --check '$work/machine.md' >/dev/null"

finish

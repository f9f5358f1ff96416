# Sourced by the shell tests: a scratch folder $work, removed on exit, and the tallies that end
# each script with the closing line ctest and CI read ("N passed, N failed").
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passes=0

# fail MESSAGE: one failed check, said on its own line.
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

pass() {
  passes=$((passes + 1))
}

# finish: the closing line, and the script's status.
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

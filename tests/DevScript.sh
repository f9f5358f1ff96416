#!/usr/bin/env bash
# dev.sh's commands must not inherit each other's settings: a tree configured as `run`
# configures it and then reconfigured as `test` must still hold the whole suite.
#
#   DevScript.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$1/dev.sh" # defines configure and each command's directory and options

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

[ "$run_dir" != "$test_dir" ] || fail "run and test share the build directory $run_dir"

configure "$work/tree" "${run_options[@]}" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
ctest --test-dir "$work/tree" --no-tests=error >/dev/null 2>&1 && fail "the run configuration holds tests"
configure "$work/tree" "${test_options[@]}" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
listed=$(ctest --test-dir "$work/tree" -N | sed -n 's/^Total Tests: //p')
[ "${listed:-0}" -gt 0 ] || fail "the test configuration after the run configuration lists no test"

[ "$failures" -eq 0 ] && echo "dev.sh: run then test keeps the suite"
[ "$failures" -eq 0 ]

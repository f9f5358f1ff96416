#!/usr/bin/env bash
# Every C++ file of the tree as .clang-format lays it out; a table that reads better by hand is
# fenced with "// clang-format off". Usage: Formatting.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 2
source tests/ShellChecks.sh
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed: ./dev.sh test installs it"
  exit 1
fi
if [ -d .git ] || git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One run over the whole tree; only when it fails, a run a file to name each.
if clang-format --dry-run -Werror "${files[@]}" >/dev/null 2>&1; then
  passes=${#files[@]}
else
  for f in "${files[@]}"; do
    if clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
      pass
    else
      fail "$f is not laid out as .clang-format says: clang-format -i $f"
    fi
  done
fi
finish

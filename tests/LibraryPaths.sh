#!/usr/bin/env bash
# No program of the build tree looks for libraries in the current folder or any other place
# that depends on where it is run: every RUNPATH and RPATH entry is an absolute folder or one
# anchored at $ORIGIN (the loader reads an empty entry, '.' or 'lib' against the current folder).
# A library planted in the folder a command runs in is not loaded: GEOS, loaded on demand, nor
# zlib, which the map's helper links.
# Usage: LibraryPaths.sh BUILD_DIR C++_COMPILER path/to/trilab-cli PROGRAM...
#   each PROGRAM must be among the programs checked, so that the search cannot miss them.
set -u
build=$1 compiler=$2 cli=$(realpath "$3")
shift 3
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"

is_elf() { [ "$(head -c 4 "$1" 2>/dev/null | od -An -c | tr -d ' ')" = '177ELF' ]; }

# search_paths FILE: its RUNPATH and RPATH, one a line, if one has an entry that is empty or
# not anchored.
search_paths() {
  readelf -d "$1" 2>/dev/null | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p' |
    awk -F: '{ bad = NF == 0; for (i = 1; i <= NF; i++) if ($i !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) bad = 1 }
             bad { print "[" $0 "]" }'
}

checked=()
while IFS= read -r -d '' file; do
  is_elf "$file" || continue
  checked+=("$(realpath "$file")")
  bad=$(search_paths "$file")
  if [ -n "$bad" ]; then fail "$file: searches $bad"; else pass; fi
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -print0)

for program in "$@"; do
  printf '%s\n' "${checked[@]}" | grep -qxF "$(realpath "$program")" || fail "$program: not among the programs checked"
done
[ "${#checked[@]}" -gt "$#" ] || fail "only ${#checked[@]} programs found in $build"

# The same libraries, planted: a constructor that says so.
mkdir "$work/cwd"
cat >"$work/planted.cpp" <<'EOF'
#include <cstdio>
__attribute__((constructor)) static void Planted() { std::fputs("PLANTED LIBRARY RAN\n", stderr); }
EOF
for name in libgeos_c.so.1 libz.so.1; do
  "$compiler" -shared -fPIC -o "$work/cwd/$name" "$work/planted.cpp" || { fail "cannot build the planted $name"; break; }
done

# planted NAME COMMAND...: runs the command in the folder of the planted libraries.
planted() {
  local name=$1
  shift
  (cd "$work/cwd" && "$@" >"$work/out" 2>"$work/err")
  local status=$?
  if grep -q PLANTED "$work/out" "$work/err"; then
    fail "$name: loaded a library from the current folder"
  elif [ "$status" -ne 0 ]; then
    fail "$name: status $status: $(head -c 300 "$work/err")"
  else
    pass
  fi
}

planted version "$cli" --version
planted check_with_geos "$cli" check --methods geos 10 10 200 50 60 180 105 30
planted map "$cli" map 10 10 200 50 60 180 --size 50 40 -o "$work/map.png"
grep -q 'GEOS [0-9]' <(cd "$work/cwd" && "$cli" --version) || fail "version: GEOS not loaded from its system folder"

finish

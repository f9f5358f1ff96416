#!/usr/bin/env bash
# trilab-cli loads GEOS only where a GEOS method runs or the version is asked for, and tries to
# load it once per process: where it cannot be loaded, every GEOS answer is the same library
# error, naming the library, and the library is not looked for again.
# Usage: CliLoadsGeos.sh path/to/trilab-cli
set -u
cli=$1
. "$(dirname "${BASH_SOURCE[0]}")/ShellChecks.sh"

# opens NAME STATUS COUNT -- COMMAND...: runs the command under the dynamic loader's trace of the
# objects it loads, and expects COUNT attempts to open GEOS's library (dlopen calls).
opens() {
  local name=$1 status=$2 count=$3
  shift 4
  LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" "$@" >"$work/out" 2>"$work/err"
  local actual=$?
  local attempts
  attempts=$(cat "$work"/loaded.* 2>/dev/null | grep -c 'file=libgeos_c\.so.*dynamically loaded')
  rm -f "$work"/loaded.*
  if [ "$actual" -ne "$status" ]; then
    fail "$name: status $actual (expected $status): $(head -c 300 "$work/err")"
  elif [ "$attempts" -ne "$count" ]; then
    fail "$name: $attempts attempts to load GEOS (expected $count)"
  else
    pass
  fi
}

triangle=(10 10 200 50 60 180)
opens check_without_geos 0 0 -- "$cli" check --methods area,sides,vector,lines,exact,cgal,double "${triangle[@]}" 105 30
opens check_area 0 0 -- "$cli" check --methods area "${triangle[@]}" 105 30
opens help 0 0 -- "$cli" --help
opens help_of_check 0 0 -- "$cli" check --help
opens usage_error 2 0 -- "$cli" check "${triangle[@]}"
opens unknown_command 2 0 -- "$cli" chek "${triangle[@]}" 105 30
opens agree_without_geos 0 0 -- "$cli" agree --triangles 5 --points 4 --methods area,cgal
opens version 0 1 -- "$cli" --version
opens check_with_geos 0 1 -- "$cli" check --methods geos "${triangle[@]}" 105 30
grep -q 'GEOS [0-9]' <("$cli" --version) || fail "version: no GEOS version"

# A libgeos_c.so.1 that is no library, first in the search: GEOS cannot be loaded. agree asks
# GEOS at 1000 points, on every core.
mkdir "$work/broken"
: >"$work/broken/libgeos_c.so.1"
broken=(env LD_LIBRARY_PATH="$work/broken")
opens unloadable_agree 0 1 -- "${broken[@]}" "$cli" agree --triangles 40 --points 25 --methods area,geos
# Every GEOS row counts each of its points as a library error, and only those.
awk '$1 == "geos" { geos = 1 } $1 == "area" { geos = 0 }
     NF >= 6 && $(NF - 5) ~ /^[0-9]+$/ && geos { rows++; if ($(NF - 5) != $NF || $(NF - 4) != 0) bad = 1 }
     END { exit !(rows == 4 && !bad) }' "$work/out" || fail "unloadable_agree: not every point a library error: $(cat "$work/out")"
opens unloadable_study 0 1 -- "${broken[@]}" "$cli" study --cases 20 --timed-cases 2 --repetitions 1 --classes pixel,near-edge --methods geos,area
opens unloadable_version 0 1 -- "${broken[@]}" "$cli" --version
grep -q 'GEOS (not loadable)' "$work/out" || fail "unloadable_version: $(cat "$work/out")"
opens unloadable_check 0 1 -- "${broken[@]}" "$cli" check --methods geos "${triangle[@]}" 105 30
grep -Eq '^geos +library error: .*libgeos_c\.so\.1' "$work/out" || fail "unloadable_check: the library not named: $(cat "$work/out")"

finish

#!/usr/bin/env bash
# trilab-cli under locales whose decimal point is a comma: the drawing helpers run under the
# user's locale (the toolkit sets it), and every number read or written must still mean what it
# means under C. The locales are made with localedef into a folder of the test's own, so that the
# test needs none installed. Usage: CliLocale.sh path/to/trilab-cli path/to/tests/data
# Exits 77 (skipped) only where no decimal-comma locale can be made or found.
set -u
cli=$(realpath "$1")
data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passes=0

fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

# The locale's name where LOCPATH=$work/locales (or the system) has it, with a decimal comma.
mkdir "$work/locales"
locales=()
for name in de_DE ru_RU; do
  localedef -i "$name" -f UTF-8 "$work/locales/$name.UTF-8" >/dev/null 2>&1
  if [ "$(LOCPATH="$work/locales" LC_ALL="$name.UTF-8" locale decimal_point 2>/dev/null)" = "," ]; then
    locales+=("$name.UTF-8")
  fi
done
if [ ${#locales[@]} -eq 0 ]; then
  echo "SKIP: no decimal-comma locale could be made (localedef, Debian's locales package)"
  exit 77
fi

# run_in LOCALE DIR COMMAND...: runs the command in DIR (made if missing) under LOCALE, keeping its
# standard output in DIR/out and its standard error in DIR/err; C is the reference.
run_in() {
  local locale=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  (cd "$dir" && LOCPATH="$work/locales" LC_ALL="$locale" "$@" >out 2>err)
  echo $? >"$dir/status"
}

# same NAME COMMAND...: the command prints and writes the same bytes under each locale as under C.
same() {
  local name=$1
  shift
  run_in C "$work/$name/C" "$@"
  if [ "$(cat "$work/$name/C/status")" -ne 0 ]; then
    fail "$name under C: status $(cat "$work/$name/C/status"), stderr: $(head -c 300 "$work/$name/C/err")"
    return
  fi
  for locale in "${locales[@]}"; do
    local dir="$work/$name/$locale"
    run_in "$locale" "$dir" "$@"
    if ! diff -r "$work/$name/C" "$dir" >/dev/null; then
      fail "$name under $locale: $(diff -r "$work/$name/C" "$dir" | head -c 400)"
    else
      passes=$((passes + 1))
    fi
  done
}

# map's helper reads the triangle, the step and the origin and writes decimals, hex floats and
# the picture's legend.
same map_of_doubles "$cli" map 0.1 0.1 0.9 0.3 0.3 0.8 --origin -0.0625 -0.0625 --step 0.0625 --format json -o map.png
same map_counts_csv "$cli" map 0.1 0.1 0.9 0.3 0.3 0.8 --step 0x1p-5 --format csv -o map.png
same check_of_doubles "$cli" check 0.1 0.1 0.9 0.3 0.3 0.8 0.5 0.45
same study_compare_noise_band "$cli" study --compare "$data/study-before.json" "$data/study-after.json" --noise-band 2.5
same study_compare_json "$cli" study --compare "$data/study-before.json" "$data/study-after.json" --format json

# report's helper reads the CPU share back from the environment's JSON ("0.867") to show it as a
# percentage: cut at the point, it would read 0.0%.
for locale in "${locales[@]}"; do
  dir="$work/report/$locale"
  run_in "$locale" "$dir" "$cli" report --cases 1 --timed-cases 1 --repetitions 1 --classes pixel --methods area -o page.html
  share=$(grep -o '<th scope="row">cpu_share</th><td>[^<]*</td>' "$dir/page.html" | sed 's/.*<td>//; s/<.*//')
  if [ "$(cat "$dir/status")" -ne 0 ] || ! [[ $share =~ ^[0-9]{1,3}\.[0-9]%$ ]] || [ "$share" = "0.0%" ]; then
    fail "report_cpu_share under $locale: status $(cat "$dir/status"), share '${share}', stderr: $(head -c 300 "$dir/err")"
  else
    passes=$((passes + 1))
  fi
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

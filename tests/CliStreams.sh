#!/usr/bin/env bash
# trilab-cli against real streams and special files: a failed write is reported and fails the
# run, special files are written into rather than replaced, and a normal run says nothing on
# standard error. Usage: CliStreams.sh path/to/trilab-cli
set -u
cli=$1
work=$(mktemp -d)
trap 'umount "$work/full" "$work/read-only" 2>/dev/null; rm -rf "$work"' EXIT
failures=0 passes=0

# expect NAME STATUS STDERR-REGEX -- COMMAND...: runs the command in a shell, so that it may
# redirect; STDERR-REGEX '^$' asks for a silent standard error.
expect() {
  local name=$1 status=$2 pattern=$3
  shift 4
  local err actual
  err=$(bash -c "$*" 2>&1 >/dev/null 3>&-)
  actual=$?
  if [ "$actual" -ne "$status" ] || ! grep -Eq -- "$pattern" <<<"$err"; then
    echo "FAIL $name: status $actual (expected $status), stderr: ${err:-<empty>}"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

# check NAME CONDITION...: a condition on what a case left behind.
check() {
  local name=$1
  shift
  if "$@"; then passes=$((passes + 1)); else echo "FAIL $name: $*"; failures=$((failures + 1)); fi
}

small_map="$cli map 10 10 200 50 60 180 --size 50 40 --origin 0 0 --zoom 1"

expect check_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli check 10 10 200 50 60 180 80 80 >/dev/full"
expect agree_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli agree --triangles 5 --points 4 >/dev/full"
expect study_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli study --cases 5 --timed-cases 1 --repetitions 1 --classes pixel >/dev/full"
expect bench_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli bench --checks 100 --repetitions 2 >/dev/full"
expect help_full_disk 1 'No space left on device' -- "$cli --help >/dev/full"
expect check_closed_stdout 1 '^trilab-cli: cannot write the results: Bad file descriptor$' -- "$cli check 10 10 200 50 60 180 80 80 >&-"
expect map_to_full_device 1 '^trilab-cli: cannot write /dev/full: No space left on device$' -- "$small_map -o /dev/full"
expect map_png_to_stdout_full 1 'No space left on device' -- "$small_map -o - >/dev/full"
# With the picture in a file, the legend's counts go to standard output, and fail like any result.
expect map_counts_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$small_map -o '$work/counts.png' >/dev/full"
expect map_json_counts_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$small_map -o '$work/counts.png' --format json >/dev/full"
expect map_counts_into_closed_pipe 0 '^$' -- "$small_map -o '$work/counts.png' --format csv | true; [[ \${PIPESTATUS[0]} =~ ^(0|141)$ ]]"
expect real_bench_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli bench --triangle 0.1 0.1 0.9 0.3 0.3 0.8 --point 0.3 0.7 --checks 100 --repetitions 2 >/dev/full"
# A reader that leaves early ends the run quietly: by SIGPIPE, or normally if the output fit
# into the pipe before the reader left.
expect agree_into_closed_pipe 0 '^$' -- "$cli agree --triangles 2000 --points 50 | true; [[ \${PIPESTATUS[0]} =~ ^(0|141)$ ]]"
# seams, map --mesh and check --input write their results as the other commands do.
printf 'v 0 0\nv 4 0\nv 4 4\nv 0 4\nf 1 2 3\nf 1 3 4\n' >"$work/square.obj"
printf '0 0 4 0 0 4 1 1\n0 0 4 0 0 4 3 3\n' >"$work/cases.txt"
expect seams_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli seams '$work/square.obj' --points 50 >/dev/full"
expect seams_into_closed_pipe 0 '^$' -- "$cli seams '$work/square.obj' --points 200000 | true; [[ \${PIPESTATUS[0]} =~ ^(0|141)$ ]]"
expect mesh_map_counts_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli map --mesh '$work/square.obj' -o '$work/mesh.png' >/dev/full"
# Points through a pipe, and Markdown: the same checked writes.
expect seams_input_pipe_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "printf '1 1\\n2 2\\n' | $cli seams '$work/square.obj' --input - >/dev/full"
expect check_input_markdown_full_disk 1 'No space left on device' -- "$cli check --input '$work/cases.txt' --format markdown >/dev/full"
expect study_markdown_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli study --cases 5 --timed-cases 1 --repetitions 1 --classes pixel --format markdown >/dev/full"
expect check_input_into_closed_pipe 0 '^$' -- "$cli check --input '$work/cases.txt' --format jsonl | true; [[ \${PIPESTATUS[0]} =~ ^(0|141)$ ]]"

# A saved run is read from a regular file, or from a pipe or a FIFO as it is written; a FIFO
# that no writer opens is given up after 10 s, a device is refused at once; and a comparison that
# cannot be written fails.
cat >"$work/run.json" <<'EOF'
{"methods": [{"method": "area", "samples_ns": [14.2, 14.1, 14.3, 14.2, 14.6, 14.1, 14.2, 14.4]}]}
EOF
same='^area .*no significant change$'
expect compare_of_two_files 0 '^$' -- "$cli bench --compare '$work/run.json' '$work/run.json' | grep -q '$same'"
expect compare_through_a_pipe 0 '^$' -- "$cli bench --compare <(cat '$work/run.json') '$work/run.json' | grep -q '$same'"
expect compare_through_a_slow_pipe 0 '^$' -- "$cli bench --compare <(sleep 1; cat '$work/run.json') '$work/run.json' | grep -q '$same'"
mkfifo "$work/run-fifo" "$work/written-fifo"
(sleep 1; cat "$work/run.json" >"$work/written-fifo") &
expect study_compare_fifo_with_a_late_writer 2 '^trilab-cli: --compare: .*written-fifo is not a run of' -- "timeout 20 $cli study --compare '$work/written-fifo' '$work/run.json'"
# timeout's 124 would say it waited for ever.
expect compare_fifo_without_a_writer 2 '^trilab-cli: --compare: cannot read .*: nothing was written to it in 10 s; give the file a run was saved in$' -- "timeout 20 $cli bench --compare '$work/run-fifo'"
not_a_file='^trilab-cli: --compare: cannot read .*: not a regular file, a FIFO or a pipe; give the file a run was saved in$'
expect compare_dev_zero 2 "$not_a_file" -- "timeout 20 $cli bench --compare /dev/zero"
expect compare_full_disk 1 '^trilab-cli: cannot write the results: No space left on device$' -- "$cli bench --compare '$work/run.json' '$work/run.json' >/dev/full"

# A library's message stays on its method's line with its control characters escaped, and the
# verdicts stay in one column however long it is: here GEOS's loader names a folder whose name
# holds an escape and a line break, and a file there that is no library.
geos_dir="$work/geos"$'\e[31m\n'"x"
mkdir -p "$geos_dir"
printf 'not a library' >"$geos_dir/libgeos_c.so.1"
LD_LIBRARY_PATH="$geos_dir" $cli check --methods area,geos,lines 10 10 200 50 60 180 80 80 >"$work/check-geos.txt"
check check_geos_fails_to_load grep -q '^geos  *library error: .*\\x1B\[31m\\nx' "$work/check-geos.txt"
check check_library_message_on_its_line test "$(wc -l <"$work/check-geos.txt")" -eq 6
check check_library_message_escaped bash -c "! grep -q \$'\\e' '$work/check-geos.txt'"
# Where each line's verdict starts: the same column on every method's line.
check check_verdicts_in_one_column test "$(tail -n 3 "$work/check-geos.txt" | awk '{ print length($0) - length($NF) }' | sort -u | wc -l)" -eq 1

# A Fontconfig configuration that cannot be loaded changes nothing in the picture, and says
# nothing on a run that succeeds.
expect map_with_a_bad_fontconfig_file 0 '^$' -- "FONTCONFIG_FILE=/etc/passwd $small_map -o '$work/fonts.png'"

# A device node is written into, never replaced (as root, a rename could replace it).
expect map_to_dev_null 0 '^$' -- "$small_map -o /dev/null"
check dev_null_is_still_a_device test -c /dev/null

# A FIFO's reader gets the picture and the FIFO stays a FIFO.
mkfifo "$work/fifo"
cat "$work/fifo" >"$work/from-fifo" &
reader=$!
expect map_to_fifo 0 '^$' -- "$small_map -o '$work/fifo'"
wait "$reader"
check fifo_is_still_a_fifo test -p "$work/fifo"
check fifo_reader_got_a_png grep -q PNG <(head -c 8 "$work/from-fifo")

# A symbolic link is followed: the file it points to is replaced, the link stays.
touch "$work/target.png"
ln -s target.png "$work/link.png"
expect map_through_symlink 0 '^$' -- "$small_map -o '$work/link.png'"
check link_is_still_a_link test -L "$work/link.png"
check link_target_is_a_png grep -q PNG <(head -c 8 "$work/target.png")

# "-" is standard output, with nothing else on it.
expect map_to_stdout 0 '^$' -- "$small_map -o - >'$work/stdout.png'"
check stdout_is_only_the_png bash -c "head -c 8 '$work/stdout.png' | grep -q PNG && ! grep -q 'pixels, points' '$work/stdout.png'"

# A path that is standard output is standard output: the shell's ">>" appends the picture to
# the log, which keeps its first line, and the summary never joins the picture.
echo "first line" >"$work/log.txt"
expect map_to_dev_stdout_appended 0 '^$' -- "$small_map -o /dev/stdout >>'$work/log.txt'"
check log_keeps_its_first_line test "$(head -n 1 "$work/log.txt")" = "first line"
check log_gains_the_png grep -q PNG <(tail -c +12 "$work/log.txt" | head -c 8)
check log_has_no_summary bash -c "! grep -q 'pixels, points' '$work/log.txt'"
check dev_stdout_is_the_same_as_dash test "$($small_map -o /dev/stdout | wc -c)" -eq "$($small_map -o - | wc -c)"
expect map_to_dev_stderr 0 '^$' -- "$small_map -o /dev/stderr 2>'$work/stderr.png' | grep -q 'pixels, points'"
check stderr_file_holds_the_png grep -q PNG <(head -c 8 "$work/stderr.png")

# The name is the bytes given, whether or not they are UTF-8.
expect map_to_non_utf8_name 0 '^$' -- "$small_map -o \$'$work/old\\xe9.png'"
check non_utf8_name_holds_the_png grep -q PNG <(head -c 8 "$work/old"$'\xe9'.png)

# A link loop is refused, and stays a link loop.
ln -s loop-b "$work/loop-a"
ln -s loop-a "$work/loop-b"
expect map_into_link_loop 2 '^trilab-cli: cannot write .*/loop-a: Too many levels of symbolic links$' -- "$small_map -o '$work/loop-a'"
check loop_is_still_a_link test -L "$work/loop-a"

# A name longer than the file system allows is refused before the picture is drawn.
long_name=$(printf 'n%.0s' {1..300}).png
expect map_name_too_long 2 'File name too long$' -- "$cli map 10 10 4000 30 600 4000 --origin 0 0 --size 4000 4000 --zoom 1 -o '$work/$long_name'"

# The toolkit never looks for a display, whatever the environment names.
expect map_with_xcb_and_no_display 0 '^$' -- "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb $small_map -o '$work/xcb.png'"
check xcb_run_wrote_a_png grep -q PNG <(head -c 8 "$work/xcb.png")
expect map_with_wayland_and_no_display 0 '^$' -- "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=wayland $small_map -o - >/dev/null"

# A full disk and a read-only mount give the system's reason (needs root to mount).
mkdir "$work/full" "$work/read-only"
if mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null; then
  # 16 KiB left: the check passes and the 78 KiB picture fills the disk while it is written.
  dd if=/dev/zero of="$work/full/filler" bs=4k count=12 2>/dev/null
  expect map_to_full_disk 1 '^trilab-cli: cannot write .*/full/m.png: No space left on device$' -- "$cli map 10 10 200 50 60 180 --methods all --size 400 300 --origin 0 0 --zoom 2 -o '$work/full/m.png'"
  check full_disk_keeps_no_temporary_file test "$(ls -A "$work/full")" = filler
  umount "$work/full"
  mount -t tmpfs -o ro tmpfs "$work/read-only"
  expect map_to_read_only_mount 2 "^trilab-cli: cannot write $work/read-only/m.png: Read-only file system\$" -- "$small_map -o '$work/read-only/m.png'"
  umount "$work/read-only"
else
  echo "skipped: the full-disk and read-only cases need to mount a tmpfs (run as root)"
fi

# In a sticky folder (/tmp) another user's file cannot be renamed over: refused before the work.
as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
chmod 711 "$work"
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && $as_nobody test -x "$cli"; then
  mkdir -m 1777 "$work/sticky"
  echo old >"$work/sticky/theirs.png"
  chown 1234:1234 "$work/sticky/theirs.png"
  expect map_over_another_users_file_in_a_sticky_folder 2 'theirs.png: Operation not permitted$' -- "$as_nobody $small_map -o '$work/sticky/theirs.png'"
  check other_users_file_is_untouched test "$(cat "$work/sticky/theirs.png")" = old
else
  echo "skipped: the sticky-folder case runs as root, with setpriv, and a trilab-cli that nobody may run"
fi

# Qt's complaint about a missing runtime directory never reaches the user.
expect map_without_runtime_dir 0 '^$' -- "env -u XDG_RUNTIME_DIR $small_map -o '$work/plain.png'"

# report draws its charts with widgets, still without a display, and writes as map does.
small_report="$cli report --cases 20 --timed-cases 1 --repetitions 1 --classes pixel --methods area,exact"
expect report_to_full_device 1 '^trilab-cli: cannot write /dev/full: No space left on device$' -- "$small_report -o /dev/full"
expect report_to_stdout_full 1 'No space left on device' -- "$small_report -o - >/dev/full"
expect report_with_xcb_and_no_display 0 '^$' -- "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb $small_report -o '$work/xcb.html'"
check xcb_report_is_a_whole_page bash -c "head -c 15 '$work/xcb.html' | grep -q '<!DOCTYPE html>' && tail -n 1 '$work/xcb.html' | grep -q '</html>'"
expect report_without_runtime_dir 0 '^$' -- "env -u XDG_RUNTIME_DIR $small_report -o '$work/plain.html'"
expect report_to_stdout 0 '^$' -- "$small_report -o - >'$work/stdout.html'"
check report_stdout_is_only_the_page bash -c "head -c 15 '$work/stdout.html' | grep -q '<!DOCTYPE html>' && ! grep -q ' bytes, ' '$work/stdout.html'"
ln -s target.html "$work/report-link.html"
expect report_through_symlink 0 '^$' -- "$small_report -o '$work/report-link.html'"
check report_link_is_still_a_link test -L "$work/report-link.html"
check report_link_target_is_the_page grep -q '</html>' "$work/target.html"

# An interrupted map ends at once and leaves no file, temporary or final, behind.
mkdir "$work/interrupted"
$cli map 10 10 4000 30 600 4000 --origin 0 0 --size 4000 4000 --zoom 1 --threads 1 -o "$work/interrupted/m.png" 2>/dev/null &
runner=$!
sleep 0.5
kill -TERM "$runner"
wait "$runner"
status=$?
check interrupted_map_ends_by_the_signal test "$status" -eq 143
check interrupted_map_leaves_no_file test -z "$(ls -A "$work/interrupted")"

# An interrupted study ends at once and writes no partial table.
$cli study --cases 1000000 --threads 1 >"$work/study.txt" 2>/dev/null &
runner=$!
sleep 0.5
kill -TERM "$runner"
wait "$runner"
status=$?
check interrupted_study_ends_by_the_signal test "$status" -eq 143
check interrupted_study_writes_nothing test ! -s "$work/study.txt"

# An interrupted report ends at once and leaves no file, temporary or final, behind.
mkdir "$work/interrupted-report"
$cli report --cases 1000000 --threads 1 -o "$work/interrupted-report/r.html" 2>/dev/null &
runner=$!
sleep 0.5
kill -TERM "$runner"
wait "$runner"
status=$?
check interrupted_report_ends_by_the_signal test "$status" -eq 143
check interrupted_report_leaves_no_file test -z "$(ls -A "$work/interrupted-report")"

# check --input on a stream: the cases before a bad record are written, then one line names
# the stream, the line and the column, and the run fails; a good stream says nothing more.
printf '0 0 4 0 0 4 1 1\n0 0 4 0 0 4 2 1\n0 0 4 0 0 4 O.5 1\n0 0 4 0 0 4 3 0\n' >"$work/bad-cases.txt"
expect check_input_stream_bad_record 1 '^trilab-cli: \(standard input\):3:13: .O\.5. is not a number$' -- \
  "cat '$work/bad-cases.txt' | $cli check --input - --methods exact --format csv"
# Standard input redirected from a regular file is read through first, as a named file is.
expect check_input_redirected_file_is_checked_first 2 '^trilab-cli: \(standard input\):3:13: ' -- \
  "$cli check --input - --methods exact --format csv <'$work/bad-cases.txt'"
cat "$work/bad-cases.txt" | $cli check --input - --methods exact --format csv >"$work/stream.csv" 2>/dev/null
check check_input_stream_writes_the_rows_before test "$(cut -d, -f1 "$work/stream.csv" | tr '\n' ' ')" = "line 1 2 "
mkfifo "$work/cases.fifo"
(printf '0 0 4 0 0 4 1 1\n'; sleep 0.2; printf '0 0 4 0 0 4 x 1\n') >"$work/cases.fifo" &
expect check_input_fifo_is_a_stream 1 '^trilab-cli: .*cases\.fifo:2:13: .x. is not a number$' -- \
  "$cli check --input '$work/cases.fifo' --methods exact --format jsonl"
wait
expect check_input_stream_quiet 0 '^$' -- "head -n 2 '$work/bad-cases.txt' | $cli check --input - --format jsonl"
  "head -n 2 '$work/bad-cases.txt' | $cli check --input - >/dev/full"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

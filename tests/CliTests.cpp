// What every command shares: its usage errors, its help, how it quotes a text, and the files it
// writes; and the tests' main, which draws maps and reports in this process.

#include "CliRun.h"
#include "Command.h"
#include "OutputFile.h"
#include "TempFolder.h"
#include "helpers/DrawingRuns.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

// One refused command line and what its error must say. BadInputs runs every row through Cli() and
// expects exit status 2, the message on the first line of standard error, a usage hint on the
// second and no output file. A new usage error is covered by adding a row, with no new test code.
struct BadInput {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores. A name starting with "unknown_command" also changes the
    // usage hint the test expects.
    const char* name;
    // Without the program's name, which Cli() puts in front. An argument that is exactly "@"
    // stands for an output path in the test's temporary folder, and a leading "data/" for the
    // folder of test data; the test replaces both before the run.
    std::vector<std::string> args;
    // A part of the line is enough, since the test searches for it: "At least 6 required" matches
    // whatever the parser writes around it. Text that matters, such as the argument's name in
    // "map: Y3:", has to be spelled out here to be checked.
    std::string message; // the error line, after "trilab-cli: "
};

// Builds the long texts below. They are namespace-scope strings that the rows of kBadInputs copy
// while that table is initialised, so this function's results must stay defined above the table:
// within one source file, such initialisation runs from top to bottom.
std::string Repeated(std::string_view text, std::size_t times)
{
    std::string repeated;
    // Counts copies, not bytes: an accent is two bytes in UTF-8, so 100 000 of them add 200 000
    // bytes. Zero times gives an empty string.
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// "1" and 100 000 combining accents: a message quotes its first 200 characters.
const std::string kHugeText = "1" + Repeated("\xcc\x81", 100'000);
// The digit and 199 accents make the 200 characters, in 399 bytes, and the ellipsis marks the cut.
// A cut after 200 bytes would keep the digit, 99 accents and half of the next one, which is no
// longer UTF-8; these rows tell the two ways of counting apart.
const std::string kHugeTextExcerpt = "1" + Repeated("\xcc\x81", 199) + "…";

// Many rows sit just past a bound: 100000000 checks x 21 repetitions is 2100000000, above
// 2000000000, where 20 repetitions would just meet it. The full plane at zoom 4096 gives
// 5153960754 x 4096 = 21110623248384 pixels, a number that 32-bit arithmetic could not show. Some
// rows lean on the system: /nonexistent-dir must not exist, /etc/hostname must be a regular file
// and /tmp a folder.
const BadInput kBadInputs[] = {
    {"map_non_integer",
     {"map", "1", "2", "3", "4", "5", "abc", "-o", "@"},
     "map: Y3: 'abc' is not a valid integer value, decimal number or hex float"},
    {"map_missing_coordinate", {"map", "1", "2", "3", "4", "5", "-o", "@"}, "At least 6 required"},
    {"map_zero_size",
     {"map", "1", "2", "30", "4", "5", "60", "--size", "0", "5", "-o", "@"},
     "--size: width and height must be positive"},
    {"map_negative_zoom",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "-2", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    // --zoom is a count like every other: plain decimal digits, nothing around them.
    {"map_zero_zoom",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "0", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_hex_zoom",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "0x10", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_zoom_after_a_space",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", " 4", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_zoom_with_a_plus_sign",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "+4", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_zoom_not_whole",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "4.0", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_zoom_beyond_a_panel",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "4097", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_too_large",
     {"map", "1", "2", "30", "4", "5", "60", "--size", "5000", "10", "-o", "@"},
     "choose a smaller window"},
    {"map_unwritable",
     {"map", "1", "2", "30", "4", "5", "60", "-o", "/nonexistent-dir/x.png"},
     "cannot write /nonexistent-dir/x.png"},
    {"map_empty_output", {"map", "1", "2", "30", "4", "5", "60", "-o", ""}, "--output: the value is empty"},
    {"map_empty_threads",
     {"map", "1", "2", "30", "4", "5", "60", "--threads", "", "-o", "@"},
     "--threads: the value is empty"},
    {"map_empty_zoom",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "", "-o", "@"},
     "--zoom: the value is empty"},
    // A zoom beyond a panel's bound is refused as a count, before any product is formed.
    {"map_full_plane_at_the_largest_zoom",
     {"map", "-2147483648", "-2147483648", "2147483647", "-2147483648", "-2147483648", "2147483647", "--zoom",
      "2147483647", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_full_plane_at_zoom_1800000000",
     {"map", "-2147483648", "-2147483648", "2147483647", "-2147483648", "-2147483648", "2147483647", "--zoom",
      "1800000000", "-o", "@"},
     "--zoom must be a positive integer (at most 4096)"},
    {"map_full_plane_at_zoom_4096",
     {"map", "-2147483648", "-2147483648", "2147483647", "-2147483648", "-2147483648", "2147483647", "--zoom",
      "4096", "-o", "@"},
     "the picture would be 21110623248384x21110623248384 pixels a panel (at most 4096)"},
    {"map_name_too_long",
     {"map", "1", "2", "30", "4", "5", "60", "-o", "/tmp/" + std::string(300, 'a') + ".png"},
     ".png: File name too long"},
    {"map_line_break_in_the_output_path",
     {"map", "1", "2", "30", "4", "5", "60", "-o", "/nonexistent\ndir/x.png"},
     "cannot write '/nonexistent\\ndir/x.png': No such file or directory"},
    {"map_output_in_a_regular_file",
     {"map", "1", "2", "30", "4", "5", "60", "-o", "/etc/hostname/x.png"},
     "cannot write /etc/hostname/x.png: Not a directory"},
    {"map_output_is_a_directory",
     {"map", "1", "2", "30", "4", "5", "60", "-o", "/tmp"},
     "cannot write /tmp: it is a directory"},
    {"map_origin_leaves_the_plane",
     {"map", "1", "2", "30", "4", "5", "60", "--origin", "2147483600", "0", "--size", "100", "10", "-o", "@"},
     "the window ends beyond 2147483647: move --origin left or up, or make --size smaller"},
    {"map_unknown_option",
     {"map", "1", "2", "30", "4", "5", "60", "--colour", "red", "-o", "@"},
     "map: unknown option '--colour'"},
    {"check_too_few", {"check", "1", "2", "3"}, "At least 8 required but received 3"},
    // Beyond 32 bits a coordinate is a double, and the window around it is counted in steps.
    {"map_beyond_the_doubles",
     {"map", "1", "2", "3", "4", "5", "1e400", "-o", "@"},
     "map: Y3: '1e400' is out of range (beyond the largest double)"},
    {"map_triangle_beyond_32_bits_in_too_many_steps",
     {"map", "1", "2", "3", "4", "5", "-2147483649", "-o", "@"},
     "map: the triangle spans more than 1000000000 steps of 1 each way; give --origin and --size"},
    {"map_origin_malformed",
     {"map", "0", "0", "1", "0", "0", "1", "--origin", "0.5", "abc", "-o", "@"},
     "--origin: Y: 'abc' is not a valid integer value, decimal number or hex float"},
    {"map_step_zero",
     {"map", "0", "0", "1", "0", "0", "1", "--step", "0", "-o", "@"},
     "--step: must be positive"},
    {"map_step_negative",
     {"map", "0", "0", "1", "0", "0", "1", "--step", "-0.5", "-o", "@"},
     "--step: must be positive"},
    {"map_step_not_finite",
     {"map", "0", "0", "1", "0", "0", "1", "--step", "nan", "-o", "@"},
     "map: --step: 'nan' is not finite"},
    {"map_step_below_the_doubles_spacing",
     {"map", "0", "0", "1", "0", "0", "1", "--origin", "0.5", "0.5", "--step", "0x1p-54", "--size", "4", "4",
      "-o", "@"},
     "--step: 5.551115123125783e-17 is less than the spacing of the doubles near x = 0.5, so the window's "
     "points would not be distinct"},
    {"map_window_beyond_the_largest_double",
     {"map", "0", "0", "1", "0", "0", "1", "--origin", "1.7e308", "0", "--step", "1e307", "--size", "100",
      "10", "-o", "@"},
     "the window's x runs beyond the largest double"},
    {"map_bad_format",
     {"map", "0", "0", "1", "0", "0", "1", "--format", "xml", "-o", "@"},
     "--format: xml not in {table,csv,json,markdown}"},
    {"check_hex_beyond_the_range",
     {"check", "1", "2", "3", "4", "5", "6", "7", "$100000000"},
     "'$100000000' is not a valid integer value; a coordinate is from -2147483648 to 2147483647"},
    {"check_negative_hex_without_dashes",
     {"check", "1", "2", "3", "4", "5", "6", "7", "-$10"},
     "check: '-$10' would be read as an option: write it -0x10"},
    {"report_negative_hex_triangle",
     {"report", "--triangle", "-x1", "2", "3", "4", "5", "6", "-o", "@"},
     "report: '-x1' would be read as an option: write it -0x1"},
    {"check_line_break_in_a_coordinate",
     {"check", "1", "2", "3", "4", "5", "6", "7", "8\n9"},
     "check: PY: '8\\n9' is not a valid integer value"},
    {"check_huge_coordinate",
     {"check", "1", "2", "3", "4", "5", "6", "7", kHugeText},
     "check: PY: '" + kHugeTextExcerpt + "' is not a valid integer value, decimal number or hex float"},
    {"bench_huge_triangle_coordinate",
     {"bench", "--triangle", "1", "2", "3", "4", kHugeText, "6"},
     "--triangle: X3: '" + kHugeTextExcerpt + "' is not a valid integer value, decimal number or hex float"},
    {"map_huge_format",
     {"map", "1", "2", "30", "4", "5", "60", "--format", kHugeText, "-o", "@"},
     "--format: " + kHugeTextExcerpt + " not in {table,csv,json,markdown}"},
    {"study_huge_class",
     {"study", "--classes", "pixel," + kHugeText},
     "--classes: unknown class '" + kHugeTextExcerpt + "'"},
    {"unknown_command_huge", {kHugeText}, "unknown command '" + kHugeTextExcerpt + "'; the commands are"},
    // "-inf" and "-nan" are refused before the parser takes them for options, named as a finite
    // number's reader names them: by where they stand.
    {"check_negative_infinity",
     {"check", "0", "0", "1", "0", "0", "1", "-inf", "0"},
     "check: PX: '-inf' is not finite"},
    {"check_negative_nan_among_the_vertices",
     {"check", "--methods", "area", "0", "0", "1", "0", "-NaN", "1", "0", "0"},
     "check: X3: '-NaN' is not finite"},
    {"map_negative_infinity_after_an_option",
     {"map", "0", "0", "1", "--zoom", "2", "0", "-inf", "1", "-o", "@"},
     "map: X3: '-inf' is not finite"},
    {"map_origin_negative_infinity",
     {"map", "0", "0", "1", "0", "0", "1", "--origin", "0", "-Infinity", "-o", "@"},
     "--origin: Y: '-Infinity' is not finite"},
    {"map_step_negative_infinity",
     {"map", "0", "0", "1", "0", "0", "1", "--step", "-inf", "-o", "@"},
     "map: --step: '-inf' is not finite"},
    {"bench_triangle_negative_nan",
     {"bench", "--triangle", "0", "0", "1", "0", "0", "-nan"},
     "--triangle: Y3: '-nan' is not finite"},
    {"bench_point_negative_infinity", {"bench", "--point", "1", "-inf"}, "--point: PY: '-inf' is not finite"},
    {"report_triangle_negative_infinity_after_an_equals_sign",
     {"report", "--triangle=-inf", "0", "1", "0", "0", "1", "-o", "@"},
     "--triangle: X1: '-inf' is not finite"},
    {"check_unknown_option",
     {"check", "--colour", "red", "1", "2", "3", "4", "5", "6", "7", "8"},
     "check: unknown option '--colour'"},
    {"bench_zero_checks",
     {"bench", "--checks", "0"},
     "--checks must be a positive integer (at most 100000000)"},
    {"bench_empty_checks", {"bench", "--checks", ""}, "--checks: the value is empty"},
    {"bench_empty_seed", {"bench", "--seed", ""}, "--seed: the value is empty"},
    {"bench_empty_random_points", {"bench", "--random-points", ""}, "--random-points: the value is empty"},
    {"bench_empty_triangle_coordinate",
     {"bench", "--triangle", "1", "2", "", "4", "5", "6"},
     "--triangle: the value is empty"},
    {"bench_triangle_not_finite",
     {"bench", "--triangle", "0", "0", "1", "0", "0", "nan"},
     "--triangle: Y3: 'nan' is not finite"},
    {"bench_point_out_of_range",
     {"bench", "--point", "1e309", "0"},
     "--point: PX: '1e309' is out of range (beyond the largest double)"},
    {"bench_point_malformed",
     {"bench", "--point", "0.5", "0x1.p"},
     "--point: PY: '0x1.p' is not a valid integer value, decimal number or hex float"},
    {"bench_too_many_repetitions",
     {"bench", "--repetitions", "1001"},
     "--repetitions must be a positive integer (at most 1000)"},
    {"bench_too_many_points",
     {"bench", "--random-points", "2147483647"},
     "--random-points must be a positive integer (at most 100000)"},
    {"bench_too_much_work",
     {"bench", "--checks", "100000000", "--repetitions", "1000"},
     "--checks x --repetitions x --random-points must be at most 2000000000"},
    {"bench_point_and_random_points",
     {"bench", "--point", "1", "2", "--random-points", "3"},
     "--point excludes --random-points"},
    {"bench_bad_format", {"bench", "--format", "xml"}, "--format: xml not in {table,csv,json,markdown}"},
    {"bench_compare_without_a_file",
     {"bench", "--compare"},
     "--compare needs the file of a run saved with --format json (OLD.json), and a second (NEW.json) to "
     "compare two saved runs"},
    {"study_compare_without_a_file", {"study", "--compare"}, "--compare needs the file of a run saved"},
    {"bench_moving_point_with_one_point",
     {"bench", "--moving-point", "--point", "1", "2"},
     "--point excludes --moving-point"},
    {"bench_moving_point_checks_bound",
     {"bench", "--moving-point", "--checks", "100000000", "--repetitions", "21"},
     "--checks x --repetitions must be at most 2000000000"},
    // A new point at every check takes a sample's checks over all the points; repeated, each
    // point takes them.
    {"bench_random_points_checks_bound",
     {"bench", "--random-points", "100000", "--checks", "100000000", "--repetitions", "21"},
     "--checks x --repetitions must be at most 2000000000"},
    {"bench_repeated_points_checks_bound",
     {"bench", "--random-points", "100", "--repeat-points", "--checks", "1000000", "--repetitions", "21"},
     "--checks x --repetitions x --random-points must be at most 2000000000"},
    {"bench_repeat_points_and_moving_point",
     {"bench", "--random-points", "100", "--repeat-points", "--moving-point"},
     "--moving-point excludes --repeat-points"},
    {"bench_compare_missing_file",
     {"bench", "--compare", "/nonexistent-dir/old.json"},
     "--compare: cannot read /nonexistent-dir/old.json: No such file or directory"},
    {"bench_compare_directory",
     {"bench", "--compare", "/tmp"},
     "--compare: cannot read /tmp: Is a directory"},
    // A device or a FIFO is refused, not read: /dev/zero would never end, a FIFO wait for a writer.
    {"bench_compare_a_device",
     {"bench", "--compare", "/dev/zero"},
     "--compare: cannot read /dev/zero: not a regular file, a FIFO or a pipe; give the file a run was saved "
     "in"},
    {"study_compare_a_device",
     {"study", "--compare", "data/study-before.json", "/dev/null"},
     "--compare: cannot read /dev/null: not a regular file, a FIFO or a pipe; give the file a run was saved "
     "in"},
    {"bench_compare_not_json",
     {"bench", "--compare", "data/not-json.txt"},
     "not-json.txt is not JSON (at byte 1)"},
    {"bench_compare_not_a_run",
     {"bench", "--compare", "data/not-a-run.json"},
     "not-a-run.json is not a run of 'trilab-cli bench --format json'"},
    {"bench_compare_without_samples",
     {"bench", "--compare", "data/no-samples.json"},
     "no-samples.json holds no samples_ns: save a run with 'trilab-cli bench --format json'"},
    {"bench_compare_infinite_sample",
     {"bench", "--compare", "data/infinite-sample.json"},
     "infinite-sample.json is JSON trilab-cli cannot read: number overflow parsing '1e999'"},
    {"bench_compare_second_file_bad",
     {"bench", "--compare", "data/no-samples.json", "/nonexistent-dir/new.json"},
     "no-samples.json holds no samples_ns"},
    {"bench_compare_path_not_utf8",
     {"bench", "--compare", "/nonexistent-dir/old\xe9.json"},
     "--compare: cannot read '/nonexistent-dir/old\\xE9.json': No such file or directory"},
    {"bench_two_saved_runs_with_a_run_option",
     {"bench", "--compare", "data/study-before.json", "data/study-after.json", "--seed", "-1"},
     "--seed is not used when --compare names two saved runs"},
    {"bench_compare_three_files",
     {"bench", "--compare", "a.json", "b.json", "c.json"},
     "--compare: At Most 2 required but received 3"},
    {"agree_zero_range",
     {"agree", "--range", "0"},
     "--range must be a positive integer (at most 2147483648)"},
    {"agree_empty_threads", {"agree", "--threads", ""}, "--threads: the value is empty"},
    // CLI11's own check of the names comes first.
    {"agree_empty_format", {"agree", "--format", ""}, "--format:  not in {table,csv,json,markdown}"},
    {"agree_negative_seed",
     {"agree", "--seed", "-1"},
     "--seed must be an integer from 0 to 18446744073709551615"},
    {"agree_seed_beyond_64_bits",
     {"agree", "--seed", "18446744073709551616"},
     "--seed must be an integer from 0 to 18446744073709551615"},
    {"agree_triangles_beyond_64_bits",
     {"agree", "--triangles", "99999999999999999999"},
     "--triangles must be a positive integer (at most 1000000000)"},
    {"agree_too_many_points",
     {"agree", "--triangles", "1000000000", "--points", "2"},
     "--triangles x --points must be at most 1000000000"},
    {"unknown_method",
     {"check", "--methods", "area,cgall", "1", "2", "3", "4", "5", "6", "7", "8"},
     "--methods: unknown method 'cgall'; the methods are area, sides, vector, lines, exact"},
    {"method_named_twice", {"agree", "--methods", "exact,area,exact"}, "--methods: 'exact' is named twice"},
    {"map_too_many_large_panels",
     {"map", "1", "2", "30", "4", "5", "60", "--methods", "all", "--size", "4096", "4096", "-o", "@"},
     "panels of 4096x4096 pixels, more than four of the largest; choose fewer --methods"},
    {"study_unknown_class",
     {"study", "--classes", "pixel,edge"},
     "--classes: unknown class 'edge'; the classes are pixel, random, near-edge, vertex, sliver, degenerate, "
     "large, seam, ulp-edge, decimal, exponents, flat, extreme, seam-real, or all"},
    {"study_empty_class_in_the_list", {"study", "--classes", "pixel,"}, "--classes: unknown class ''"},
    {"study_class_named_twice",
     {"study", "--classes", "large,pixel,large"},
     "--classes: 'large' is named twice"},
    {"study_empty_classes", {"study", "--classes", ""}, "--classes: the value is empty"},
    {"study_zero_cases", {"study", "--cases", "0"}, "--cases must be a positive integer (at most 100000000)"},
    {"study_empty_cases", {"study", "--cases", ""}, "--cases: the value is empty"},
    {"study_zero_repetitions",
     {"study", "--repetitions", "0"},
     "--repetitions must be a positive integer (at most 1000)"},
    {"study_too_many_timed_cases",
     {"study", "--timed-cases", "100001"},
     "--timed-cases must be a positive integer (at most 100000)"},
    {"study_too_many_points",
     {"study", "--cases", "100000000"},
     "--cases x 8 points x the classes must be at most 1000000000"},
    {"study_too_much_timing",
     {"study", "--cases", "100000", "--timed-cases", "100000", "--repetitions", "1000"},
     "--timed-cases x 8 points x (--repetitions + 1) x the methods x the classes must be at most 1000000000"},
    {"study_unknown_method", {"study", "--methods", "exact,fast"}, "--methods: unknown method 'fast'"},
    {"study_bad_format", {"study", "--format", "yaml"}, "--format: yaml not in {table,csv,json,markdown}"},
    {"study_negative_seed",
     {"study", "--seed", "-3"},
     "--seed must be an integer from 0 to 18446744073709551615"},
    {"study_compare_missing_file",
     {"study", "--compare", "/nonexistent-dir/old.json"},
     "--compare: cannot read /nonexistent-dir/old.json: No such file or directory"},
    {"study_compare_not_json",
     {"study", "--compare", "data/not-json.txt"},
     "not-json.txt is not JSON (at byte 1)"},
    {"study_compare_a_bench_run",
     {"study", "--compare", "data/no-samples.json"},
     "no-samples.json is not a run of 'trilab-cli study --format json'"},
    {"study_compare_without_samples",
     {"study", "--compare", "data/study-no-samples.json"},
     "study-no-samples.json holds no samples_ns: save a run with 'trilab-cli study --format json'"},
    {"study_compare_zero_sample",
     {"study", "--compare", "data/study-before.json", "data/study-zero-sample.json"},
     "study-zero-sample.json: pixel/area's samples_ns holds something not a positive number"},
    {"study_compare_a_study_run_to_bench",
     {"bench", "--compare", "data/study-before.json"},
     "study-before.json is not a run of 'trilab-cli bench --format json'"},
    {"study_noise_band_not_a_number",
     {"study", "--compare", "data/study-before.json", "data/study-after.json", "--noise-band", "nan"},
     "--noise-band must be a percentage from 0 to below 100"},
    {"study_noise_band_of_everything",
     {"study", "--compare", "data/study-before.json", "data/study-after.json", "--noise-band", "100"},
     "--noise-band must be a percentage from 0 to below 100"},
    {"study_negative_noise_band",
     {"study", "--compare", "data/study-before.json", "data/study-after.json", "--noise-band", "-1"},
     "--noise-band must be a percentage from 0 to below 100"},
    {"bench_noise_band_without_compare",
     {"bench", "--noise-band", "5"},
     "--noise-band is used only with --compare"},
    {"study_two_saved_runs_with_run_options",
     {"study", "--compare", "data/study-before.json", "data/study-after.json", "--cases", "0", "--seed", "-1",
      "--threads", "0", "--methods", "bogus"},
     "--cases is not used when --compare names two saved runs"},
    {"study_compare_three_files",
     {"study", "--compare", "a.json", "b.json", "c.json"},
     "--compare: At Most 2 required but received 3"},
    {"report_non_integer_triangle",
     {"report", "--triangle", "1", "2", "3", "4", "5", "x", "-o", "@"},
     "--triangle: Y3: 'x' is not a valid integer value, decimal number or hex float"},
    {"report_triangle_too_few",
     {"report", "--triangle", "1", "2", "3", "-o", "@"},
     "--triangle: At least 6 required"},
    {"report_triangle_not_finite",
     {"report", "--triangle", "0", "0", "1", "0", "0", "inf", "-o", "@"},
     "--triangle: Y3: 'inf' is not finite"},
    {"report_unknown_method",
     {"report", "--methods", "area,fast", "-o", "@"},
     "--methods: unknown method 'fast'"},
    {"report_unknown_class",
     {"report", "--classes", "pixel,edge", "-o", "@"},
     "--classes: unknown class 'edge'"},
    {"report_zero_cases",
     {"report", "--cases", "0", "-o", "@"},
     "--cases must be a positive integer (at most 100000000)"},
    {"report_too_much_timing",
     {"report", "--cases", "100000", "--timed-cases", "100000", "--repetitions", "1000", "-o", "@"},
     "--timed-cases x 8 points x (--repetitions + 1) x the methods x the classes must be at most 1000000000"},
    {"report_zero_threads", {"report", "--threads", "0", "-o", "@"}, "--threads must be a positive integer"},
    {"report_without_output", {"report"}, "--output is required"},
    {"report_empty_output", {"report", "-o", ""}, "--output: the value is empty"},
    {"report_output_is_a_directory", {"report", "-o", "/tmp"}, "cannot write /tmp: it is a directory"},
    {"report_output_in_a_missing_folder",
     {"report", "-o", "/nonexistent-dir/r.html"},
     "cannot write /nonexistent-dir/r.html: No such file or directory"},
    {"report_unknown_option", {"report", "--format", "pdf", "-o", "@"}, "report: unknown option '--format'"},
    {"unknown_command",
     {"frob"},
     "unknown command 'frob'; the commands are check, bench, map, agree, study, report and seams"},
    {"unknown_command_misspelt", {"chek"}, "unknown command 'chek'; did you mean 'check'?"},
    {"unknown_command_swapped_letters", {"mpa", "1"}, "unknown command 'mpa'; did you mean 'map'?"},
    {"unknown_command_close_to_report", {"reprot"}, "unknown command 'reprot'; did you mean 'report'?"},
    {"no_command", {}, "a command is required: check, bench, map, agree, study, report and seams"},
};

// Takes the parameter through WithParamInterface because TempFolder already brings the gtest
// fixture base; TestWithParam would add a second one.
class BadInputs : public testing_support::TempFolder, public testing::WithParamInterface<BadInput> {};

// Holds every command to one contract for bad usage. The checks after the run are EXPECTs, so a
// row that fails one of them still reports the others, with the program's error text beside them.
TEST_P(BadInputs, ExitTwoWithOneLineAndTheUsageHintAndNoFile)
{
    // The path that "@" stands for. The test itself never creates the file, so finding it after
    // the run means that the command wrote it in spite of the error.
    const std::string file = File("out.png");
    // A copy, since the parameter is const and the placeholders are replaced in place.
    std::vector<std::string> args = GetParam().args;
    // "@" has to be the whole argument, while "data/" counts only at the start. substr(4) keeps
    // the slash: "data/not-json.txt" becomes the data folder's path followed by "/not-json.txt",
    // so the rows don't depend on the folder the tests are started in.
    for (std::string& a : args)
        if (a == "@")
            a = file;
        else if (a.rfind("data/", 0) == 0)
            a = TRILAB_TEST_DATA + a.substr(4);
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2);
    // Scripts read standard output, so a refused command leaves it empty and puts the error on
    // standard error alone.
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Without a line break, find gives npos and the whole text counts as the first line.
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    // rfind with position 0 looks at the start only, so this is a "starts with" test that doesn't
    // search the rest of the text.
    EXPECT_EQ(firstLine.rfind("trilab-cli: ", 0), 0u) << run.err;
    // Searching the first line alone also proves that a quoted argument cannot break it: for the
    // path "/nonexistent\ndir/x.png" a raw line break would end the line early, and the expected
    // text with its written-out \n would not be found.
    EXPECT_NE(firstLine.find(GetParam().message), std::string::npos) << run.err;
    // The hint names the command if there was a valid one. No arguments at all, or a row named
    // "unknown_command...", give the general hint: {"mpa", "1"} expects "Run 'trilab-cli --help'".
    // The row "unknown_method" doesn't match that prefix and expects "Run 'trilab-cli check
    // --help'".
    const std::string command =
        args.empty() || std::string(GetParam().name).starts_with("unknown_command") ? "" : args[0] + " ";
    // Compares all that follows the first line's break, so a second error line, or anything
    // printed after the hint, fails here too.
    EXPECT_EQ(run.err.substr(firstLine.size() + 1), "Run 'trilab-cli " + command + "--help' for usage.\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no temporary file left behind";
}

// Gives names such as Cases/BadInputs.ExitTwoWithOneLineAndTheUsageHintAndNoFile/map_hex_zoom, so
// that a single row can be picked with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputs, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& row) {
                             // Without this function gtest would number the rows, and inserting
                             // one would rename all those after it.
                             return std::string(row.param.name);
                         });

// Asks each command for its help and looks at the first line of standard output. Help that was
// asked for is a success with status 0, unlike the same hint after a usage error, which comes with
// status 2.
TEST(Help, EveryCommandsHelpStartsWithHowToCallIt)
{
    // The same seven names that the "unknown command" message lists in kBadInputs. A new command
    // has to be added in both places, as nothing here reads the program's own list.
    for (const char* command : {"check", "bench", "map", "agree", "study", "report", "seams"}) {
        const CliRun run = Cli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        const std::string usage = run.out.substr(0, run.out.find('\n'));
        // Compares the start of the line only, because what follows [OPTIONS] depends on the
        // command's positional arguments. Those are covered by the next check alone.
        EXPECT_EQ(usage.rfind(std::string("Usage: trilab-cli ") + command + " [OPTIONS]", 0), 0u) << usage;
        EXPECT_EQ(usage.find("x)"), std::string::npos) << usage; // CLI11's "(6x)"
    }
    // The line break belongs to the expected text, so nothing may follow COMMAND on the program's
    // own usage line.
    EXPECT_EQ(Cli({"--help"}).out.rfind("Usage: trilab-cli [OPTIONS] COMMAND\n", 0), 0u);
}

// A text given to cli::Quoted and the form a message shows it in. The rows cover plain text,
// characters that call for quotes, and byte sequences that look like UTF-8 without being valid.
struct QuotedCase {
    const char* name;
    // Both are bytes. In the expected text a doubled backslash is one character, so "\\xE9" is the
    // four visible characters that stand for the single byte E9. The overlong row splits its
    // literal before "b" because a hex escape takes in every hex digit that follows, and "\xafb"
    // would be read as one number.
    std::string text, shown;
};

// Messages stay one line and show what was given: plain texts as they are, others quoted.
const QuotedCase kQuoted[] = {
    {"plain", "/tmp/m.png", "/tmp/m.png"},
    {"utf8_is_plain", "caf\xc3\xa9.png", "caf\xc3\xa9.png"},
    {"empty", "", "''"},
    {"space", "my map.png", "'my map.png'"},
    {"line_break", "a\nb", "'a\\nb'"},
    {"not_utf8", "old\xe9.png", "'old\\xE9.png'"},
    {"overlong_slash",
     "a\xc0\xaf"
     "b",
     "'a\\xC0\\xAFb'"},
    {"surrogate", "\xed\xa0\x80", "'\\xED\\xA0\\x80'"},
    {"truncated_sequence", "\xe2\x82", "'\\xE2\\x82'"},
    {"quote_and_backslash", "it's\\", "'it\\'s\\\\'"},
};

// Needs no folder and no run of the program: the function is called directly.
class QuotedText : public testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedText, ShowsTheTextOnOneLine)
{
    // Validity is judged by the rules of UTF-8, not by the shape of the bytes: C0 AF is a two-byte
    // spelling of "/" and ED A0 80 encodes a surrogate, both forbidden, so every byte of them is
    // escaped, whereas C3 A9 is a valid character and passes unquoted.
    EXPECT_EQ(cli::Quoted(GetParam().text), GetParam().shown);
}

// The prefix "Cases" can be used again since gtest puts the suite's name after it, here
// Cases/QuotedText.
INSTANTIATE_TEST_SUITE_P(Cases, QuotedText, testing::ValuesIn(kQuoted),
                         [](const testing::TestParamInfo<QuotedCase>& row) {
                             return std::string(row.param.name);
                         });

// The files a command writes, checked where a fixture shows the fault: each test runs the
// program or the shared OutputFile against a real folder.
class OutputFileTest : public testing_support::TempFolder {
protected:
    // The eight bytes every PNG file starts with. They contain no zero byte, so building the
    // string from a literal keeps them all. Tests of a drawn map compare a file's first eight
    // bytes with them; tests that use OutputFile directly write them as the whole content.
    static std::string Png() { return "\x89PNG\r\n\x1a\n"; }
    // The file's bytes exactly as they are. A file that can't be opened gives an empty string and
    // no exception, so a missing output shows up as a failed comparison in the calling test.
    static std::string Read(const std::string& path)
    {
        // Binary, since the PNG signature holds both a CR LF pair and a lone LF, which a text mode
        // may translate.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The names directly in a folder, whether files, folders or links, without going into
    // subfolders. Comparing the full list shows in one step that the expected entries are there
    // and that no temporary file was left beside them.
    static std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so the names are sorted; expected lists have to be
        // written in byte order, "old\xe8.png" before "old\xe9.png".
        std::sort(names.begin(), names.end());
        return names;
    }
    // The streams for an OutputFile built without the command line, with neither of them a
    // terminal. Streams can't be copied, so the result refers to the caller's two, which must
    // outlive it.
    static cli::Streams Io(std::ostream& out, std::ostream& err) { return {out, err, false, false}; }
    // Draws a small map of a fixed triangle, 30 by 20 with its origin at 0, 0. Just the output
    // path varies, so a difference between two calls comes from the handling of the path. The
    // caller has to check the status.
    CliRun Map(const std::string& output) const
    {
        return Cli({"map", "10", "10", "200", "50", "60", "180", "--size", "30", "20", "--origin", "0", "0",
                    "-o", output});
    }
};

// File names are bytes on this platform. The test uses two names that are not UTF-8 and differ in
// one byte, then does the same with a folder's name, as the folder part of a path is handled as
// well as the last name.
TEST_F(OutputFileTest, WritesTheNameItWasGivenByteForByte)
{
    // Not UTF-8: a conversion to text would write "old\xef\xbf\xbd.png", the same for both.
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(Map(folder + "/old\xe9.png").status, 0);
    ASSERT_EQ(Map(folder + "/old\xe8.png").status, 0);
    // If both names had been turned into the same text, the second map would have replaced the
    // first, and one entry would be listed here where two are expected.
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"old\xe8.png", "old\xe9.png"}));
    // The signature is enough to show that a picture was written; what it shows is no concern of
    // this test.
    EXPECT_EQ(Read(folder + "/old\xe9.png").substr(0, 8), Png());

    // An ASSERT, because without the folder the map below would fail for a reason that has nothing
    // to do with its name.
    ASSERT_TRUE(std::filesystem::create_directory(folder + "/d\xe9"));
    const CliRun inFolder = Map(folder + "/d\xe9/m.png");
    ASSERT_EQ(inFolder.status, 0) << inFolder.err;
    EXPECT_EQ(Read(folder + "/d\xe9/m.png").substr(0, 8), Png());
}

// Gives an existing file an owner, a group and a mode that a newly created file would not have,
// has a map written over it, and checks that all three are still there on the new content.
TEST_F(OutputFileTest, KeepsTheOwnerGroupAndModeOfTheFileItReplaces)
{
    // Giving a file to another user takes root's rights. Without them the test is skipped, which
    // gtest reports apart from a pass.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the file another owner";
    const std::string file = File("owned.png");
    // The unnamed stream is destroyed at the end of the statement, so the text is written and the
    // file closed before its owner and mode are changed.
    std::ofstream(file) << "old";
    // Plain numbers: no account with these ids has to exist.
    ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02640), 0); // setgid, which a change of owner would clear
    const CliRun run = Map(file);
    ASSERT_EQ(run.status, 0) << run.err;
    // "struct" is needed because a function has the same name, and the braces zero the fields.
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    // st_mode also holds the file's type, so the mask keeps the permission and set-id bits alone:
    // a regular file's 0102640 becomes 02640.
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    // Shows that the file was really rewritten. Without this check, a command that left the old
    // file untouched would pass all those above.
    EXPECT_EQ(Read(file).substr(0, 8), Png());
}

// Builds the OutputFile while a/link.png leads to first.png, then changes both the link and the
// folder's name before writing. Every wrong way to find the target again leaves its own trace:
// second.png is overwritten, or something appears in "elsewhere".
TEST_F(OutputFileTest, LinksAndFoldersSwappedDuringTheWorkAreNotFollowed)
{
    // The path is resolved once, when the target is checked; the write goes to the entry found
    // then, in the folder opened then, whatever the names lead to by the time of the write.
    const std::string folder = dir.path().toStdString();
    // "a" holds the real target and the link to it; "elsewhere" stays empty and serves as the
    // wrong destination.
    std::filesystem::create_directories(folder + "/a");
    std::filesystem::create_directories(folder + "/elsewhere");
    std::ofstream(folder + "/a/first.png") << "first";
    std::ofstream(folder + "/a/second.png") << "second";
    // A relative link is resolved from the folder that holds it, so it goes on working when that
    // folder is renamed.
    std::filesystem::create_symlink("first.png", folder + "/a/link.png");
    std::ostringstream out, err;
    // From here on the target is settled: first.png in the folder now called "a". The changes to
    // the names must come after this line, or the test would check an ordinary write.
    cli::OutputFile output(folder + "/a/link.png", Io(out, err));

    // Replaces the link with one to second.png. Following it again at the time of the write would
    // destroy that file.
    std::filesystem::remove(folder + "/a/link.png");
    std::filesystem::create_symlink("second.png", folder + "/a/link.png");
    // A rename changes the folder's name, not the folder, so one that is already open stays
    // reachable. It also frees the name "a" for the link made next, which leads to "elsewhere".
    std::filesystem::rename(folder + "/a", folder + "/a-moved");
    std::filesystem::create_directory_symlink("elsewhere", folder + "/a");
    output.Write(Png(), out);

    // The bytes arrived in the file the link led to when the OutputFile was built, now found under
    // the folder's new name.
    EXPECT_EQ(Read(folder + "/a-moved/first.png"), Png());
    EXPECT_EQ(Read(folder + "/a-moved/second.png"), "second");
    // The link must still be a link: moving the new file onto the given name, and not onto the
    // target, would have turned it into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/a-moved/link.png"));
    // The same three names as before the write, so no temporary file stayed in the folder.
    EXPECT_EQ(Entries(folder + "/a-moved"),
              (std::vector<std::string>{"first.png", "link.png", "second.png"}));
    // Opening the given path again would have gone through the new "a" and created a file here.
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/elsewhere"));
}

// Swaps the target for a FIFO between the check and the write. Write has to look at the entry
// again, refuse it, and leave both the FIFO and the folder as they are.
TEST_F(OutputFileTest, AnEntryThatStopsBeingARegularFileIsNeverReplaced)
{
    const std::string file = File("m.png");
    std::ofstream(file) << "old";
    std::ostringstream out, err;
    // Accepted, because at this moment the path is a regular file.
    cli::OutputFile output(file, Io(out, err));
    std::filesystem::remove(file);
    // An ASSERT, since without the FIFO there would be no entry at the path and the rest would
    // test something else.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    try {
        // Must throw without opening the FIFO for a plain write, which would wait for a reader
        // that never comes and hang the test.
        output.Write(Png(), out);
        // Reached only if Write returned. It records the failure and lets the checks below show
        // what became of the entry.
        ADD_FAILURE() << "a FIFO was replaced";
    } catch (const std::runtime_error& e) {
        // Compares the whole message, which tells this refusal from other runtime errors that
        // Write could raise. An exception not derived from std::runtime_error would leave the test
        // and be reported by gtest as a failure.
        EXPECT_EQ(std::string(e.what()), "cannot write " + file + ": it is no longer a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_EQ(Entries(dir.path().toStdString()), std::vector<std::string>{"m.png"}) << "no temporary file";
}

// Two links that lead to each other have no final target, so resolving the output path fails and
// the command ends like any other with an unusable output, with status 2 and one line.
TEST_F(OutputFileTest, ALinkLoopIsRefusedBeforeAnyWork)
{
    // The target doesn't exist yet, which is allowed: a symbolic link stores a name and doesn't
    // check it. The next line closes the loop.
    std::filesystem::create_symlink("b.png", File("a.png"));
    std::filesystem::create_symlink("a.png", File("b.png"));
    const CliRun run = Map(File("a.png"));
    EXPECT_EQ(run.status, 2);
    // The reason is the system's own text for this error, and the path is the one that was given,
    // not one of the links passed on the way.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "trilab-cli: cannot write " + File("a.png") + ": Too many levels of symbolic links");
    // is_symlink looks at the entry itself without following it, so it works on a loop, and it
    // shows that the link was not replaced by a picture.
    EXPECT_TRUE(std::filesystem::is_symlink(File("a.png")));
}

} // namespace

// The tests need their own main because a QApplication must exist before map or report draws, and
// must live until the last test ends. The order matters: platform, gtest's flags, application, the
// two in-process hooks, then the tests.
int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin when it is built.
    // "offscreen" needs no display; a value already set in the environment is kept, while an empty
    // one counts as not set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Removes the flags it knows, such as --gtest_filter, from argc and argv, so that Qt gets what
    // is left. QApplication keeps a reference to argc, which is valid here as main's parameters
    // outlive it.
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv); // report's charts are graphics widgets
    // Called before any test runs, since the tests reach map and report through Cli(), which has
    // no argument for choosing where the drawing is done.
    cli::DrawMapsInThisProcess();
    cli::WriteReportsInThisProcess();
    // Gives a nonzero status if a test failed. The application is a local of main, so it is
    // destroyed after this call has returned.
    return RUN_ALL_TESTS();
}

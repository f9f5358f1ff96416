// bench: every method and the loop timed, the point orders it times, its JSON, and the x87
// control word it reports.

#include "CliRun.h"
#include "analysis/Bench.h"
#include "analysis/Environment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;
using testing_support::SingleSpaced;

// Runs bench twice over one triangle, as a table and then as CSV. A-B runs from (10,10) to
// (200,10), so it is horizontal and lines ends in a division by zero, while the point (100,50) is
// inside for the others. One run thus shows both a verdict row and an error row.
TEST(BenchCommand, TimesEveryTestAndBothBaselinesAndReportsAnErrorCase)
{
    const CliRun run = Cli({"bench", "--checks", "2000", "--repetitions", "3", "--triangle", "10", "10",
                            "200", "10", "100", "150", "--point", "100", "50"});
    // A failed run has no table worth searching, so the test stops here and prints what the
    // command wrote to standard error.
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing on standard error but, on a busy machine, the note that the thread waited.
    EXPECT_TRUE(run.err.empty() || run.err.rfind("trilab-cli: warning: the timing thread had ", 0) == 0)
        << run.err;
    // Each name is looked for straight after a newline, so it must begin a row and cannot be
    // matched inside another cell. The loop only measures the cost of looping, so a dash stands
    // where a verdict would be.
    for (const char* row :
         {"\narea inside", "\nsides inside", "\nvector inside", "\nloop -", "\nexact inside"})
        EXPECT_NE(SingleSpaced(run.out).find(row), std::string::npos) << row << "\n" << run.out;
    EXPECT_NE(SingleSpaced(run.out).find("\nlines error: Floating point division by zero"), std::string::npos)
        << run.out;

    // The same triangle and point again, so the CSV also has to fit the error of lines into its
    // columns.
    const CliRun csv = Cli({"bench", "--checks", "1000", "--repetitions", "2", "--triangle", "10", "10",
                            "200", "10", "100", "150", "--point", "100", "50", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string header, line;
    std::getline(lines, header);
    // The heading is compared whole, so a renamed, moved or added column fails here. It names 16
    // columns, which is where the 15 commas demanded of each row below come from.
    EXPECT_EQ(header, "method,boundary,verdict,median_ns,min_ns,max_ns,spread,window_ms,error,error_points,"
                      "ci95_low_ns,ci95_high_ns,ratio_to_loop,wall_median_ns,window_cpu_ms,cpu_share");
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        // The text before the first comma is the method's name. The names are kept in the order
        // printed, because the comparison at the end is of order as well as content.
        rows.push_back(line.substr(0, line.find(',')));
        // This counts bare commas and knows nothing of quoting, so an error message with a comma
        // in it would fail the row even if it were quoted.
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 15) << line;
    }
    // The four tests come first, then the loop, then the methods of other families in the order
    // AllMethods gives them. A method added to that list is expected here without an edit, unless
    // its family is Test.
    std::vector<std::string> expected{"area", "sides", "vector", "lines", "loop"};
    for (const analysis::Method& m : analysis::AllMethods())
        if (m.family != analysis::Family::Test)
            expected.push_back(std::string(m.name));
    EXPECT_EQ(rows, expected);
}

// The arguments the mode cases share. No point option is among them, so each case adds its own.
// The fixed seed lets two runs draw the same random points, and the 400 checks and 2 repetitions
// are the numbers the expected first lines quote.
const std::vector<std::string> kModeRun{
    "bench",     "--triangle",        "10",     "10", "200",           "10", "100",      "150",
    "--methods", "sides,lines,exact", "--seed", "5",  "--repetitions", "2",  "--checks", "400"};

struct BenchModeCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> options; // beside kModeRun's
    // The expected "moving_point" in the JSON; it also picks which wording must be missing from
    // the table's first line.
    bool movingPoint;
    int checksInARow;  // as JSON says it: 1, or every check of a sample at each point
    const char* shown; // in the table's first line, after the triangle
};

// Random points are timed as they are used, a new one at every check, unless the run asks for
// them repeated; a single point is the window's loop. The JSON and the table's first line say
// which ran, and how often a point repeats.
const BenchModeCase kBenchModes[] = {
    {"random_points",
     {"--random-points", "40"},
     true,
     1,
     ", 40 random points, a new one at every check, 400 checks, 2 samples\n"},
    {"random_points_moving",
     {"--random-points", "40", "--moving-point"},
     true,
     1,
     ", 40 random points, a new one at every check, 400 checks, 2 samples\n"},
    {"moving_point_alone",
     {"--moving-point"},
     true,
     1,
     ", 10000 random points, a new one at every check, 400 checks, 2 samples\n"},
    {"random_points_repeated",
     {"--random-points", "40", "--repeat-points"},
     false,
     400,
     ", 40 random points, each repeated for 400 checks in a row, 2 samples\n"},
    {"one_random_point", {"--random-points", "1"}, false, 400, ", point ("},
    {"given_point", {"--point", "80", "40"}, false, 400, ", point (80,40), 400 checks, 2 samples\n"},
    {"given_point_repeated",
     {"--point", "80", "40", "--repeat-points"},
     false,
     400,
     ", point (80,40), 400 checks, 2 samples\n"},
};

// Adds nothing of its own; it only ties the parameter type to the tests below.
class BenchMode : public testing::TestWithParam<BenchModeCase> {};

// Runs one set of arguments as a table and again as JSON, and holds both to the same row, so that
// the two outputs cannot tell different stories about the order of the points.
TEST_P(BenchMode, SaysWhichPointOrderItTimed)
{
    const BenchModeCase& c = GetParam();
    std::vector<std::string> args = kModeRun;
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun table = Cli(args);
    ASSERT_EQ(table.status, 0) << table.err;
    // Keeps the newline, since most expected texts end in one and so pin the end of the line.
    // Output without a newline gives npos + 1, which is 0, hence an empty string that fails the
    // search below.
    const std::string first = table.out.substr(0, table.out.find('\n') + 1);
    EXPECT_NE(first.find(c.shown), std::string::npos) << first;
    // The wording of the other mode must be absent. A moving run may not say "repeated", and a run
    // that stands still, on one point or on many, may not say "a new one".
    EXPECT_EQ(first.find(c.movingPoint ? "repeated" : "a new one"), std::string::npos) << first;

    args.insert(args.end(), {"--format", "json"});
    const CliRun json = Cli(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["moving_point"], c.movingPoint);
    // With a new point at every check the count is 1; with a point that stays it is the whole
    // sample, the 400 of --checks.
    EXPECT_EQ(j["checks_in_a_row"], c.checksInARow);
}

INSTANTIATE_TEST_SUITE_P(Modes, BenchMode, testing::ValuesIn(kBenchModes),
                         [](const testing::TestParamInfo<BenchModeCase>& row) {
                             return std::string(row.param.name);
                         });

// Random points, repeated or a new one at every check, are the same points: the same answers,
// every point timed in both.
TEST(BenchCommand, RepeatedAndMovingPointsTimeTheSamePoints)
{
    // The two runs differ in --repeat-points alone. Both keep seed 5 from kModeRun, and without
    // that shared seed their points could not be compared.
    std::vector<std::string> repeated = kModeRun, moving = kModeRun;
    repeated.insert(repeated.end(), {"--random-points", "40", "--repeat-points", "--format", "json"});
    moving.insert(moving.end(), {"--random-points", "40", "--format", "json"});
    const CliRun a = Cli(repeated), b = Cli(moving);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const nlohmann::json x = nlohmann::json::parse(a.out), y = nlohmann::json::parse(b.out);
    EXPECT_EQ(y["points"], x["points"]);
    EXPECT_EQ(y["points"].size(), 40u);
    // Sizes must agree before the loop indexes both arrays with one i: reading past the end of a
    // const JSON array is undefined.
    ASSERT_EQ(y["methods"].size(), x["methods"].size());
    for (std::size_t i = 0; i < x["methods"].size(); ++i) {
        const nlohmann::json &r = x["methods"][i], &m = y["methods"][i];
        EXPECT_EQ(m["method"], r["method"]);
        // A field missing from both runs compares equal through the default, so this line and the
        // next serve methods with a verdict and methods with an error alike.
        EXPECT_EQ(m.value("verdict", ""), r.value("verdict", "")) << m["method"];
        EXPECT_EQ(m.value("error", nlohmann::json()), r.value("error", nlohmann::json())) << m["method"];
        ASSERT_EQ(m.contains("samples_ns"), r.contains("samples_ns")) << m["method"];
        if (m.contains("samples_ns")) { // lines fails at every point: A-B is horizontal
            EXPECT_EQ(m["samples_ns"].size(), 2u) << m["method"];
        }
    }
}

// Leaves out --methods, so every method is expected. Five repetitions are an odd number, which
// makes the median a single sample that can be looked up below.
TEST(BenchCommand, JsonKeepsItsFieldsAndAddsTheConfidenceAndTheRatio)
{
    const CliRun json = Cli({"bench", "--checks", "1000", "--repetitions", "5", "--random-points", "3",
                             "--seed", "4", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["methods"].size(), analysis::AllMethods().size() + 1); // and the loop
    EXPECT_EQ(j["points"].size(), 3u);
    EXPECT_EQ(j["clock"], "thread_cpu_time");
    EXPECT_GT(j["cpu_share"].get<double>(), 0.0);
    const nlohmann::json& e = j["environment"];
    EXPECT_FALSE(e["cpu"]["model"].get<std::string>().empty());
    EXPECT_GT(e["cpu"]["logical_cores"].get<int>(), 0);
    // rfind with position 0 can match at the very start only, so this is a test for a prefix; the
    // version after it is free to change.
    EXPECT_EQ(e["kernel"].get<std::string>().rfind("Linux ", 0), 0u) << e["kernel"];
    EXPECT_EQ(e["compiler"]["id"].get<std::string>().rfind("GCC ", 0), 0u) << e["compiler"];
    EXPECT_FALSE(e["compiler"]["build_type"].get<std::string>().empty());
    // The flags the four tests' answers rest on, as their target is built.
    EXPECT_NE(e["compiler"]["geometry_flags"].get<std::string>().find("-ffp-contract=off"),
              std::string::npos);
    EXPECT_EQ(e["libraries"][0].get<std::string>().rfind("Qt 6.", 0), 0u) << e["libraries"];
    EXPECT_EQ(e["clock"]["name"], "thread_cpu_time");
    EXPECT_GT(e["clock"]["resolution_ns"].get<double>(), 0.0);
    EXPECT_GT(e["clock"]["steady_clock_resolution_ns"].get<double>(), 0.0);
    // The share is written in two places, and a reader of either must get the same number.
    EXPECT_EQ(e["cpu_share"], j["cpu_share"]);
    // This test leaves the control word alone, so it expects the usual precision. It would fail if
    // an earlier test in the same thread had changed the word and not put it back.
    EXPECT_EQ(e["x87"]["precision"], "64-bit");
    EXPECT_TRUE(j["warnings"].is_array());
    for (const auto& t : j["methods"]) {
        // A method that failed at every point has an error and no timings, so there is nothing to
        // check. One with both an error and timings still goes through the checks below.
        if (t.contains("error") && !t.contains("ns_per_check"))
            continue;
        const auto& ns = t["ns_per_check"];
        EXPECT_GT(ns["median"].get<double>(), 0.0) << t["method"];
        // This line and the next three form one chain: min, low end of the interval, median, high
        // end, max. Equality is allowed, as a few samples can easily coincide.
        EXPECT_LE(ns["min"].get<double>(), ns["ci95_low"].get<double>()) << t["method"];
        EXPECT_LE(ns["ci95_low"].get<double>(), ns["median"].get<double>()) << t["method"];
        EXPECT_LE(ns["median"].get<double>(), ns["ci95_high"].get<double>()) << t["method"];
        EXPECT_LE(ns["ci95_high"].get<double>(), ns["max"].get<double>()) << t["method"];
        // Either place will do, under the timings or on the method itself; only the loss of a
        // field is an error.
        for (const char* field : {"spread", "window_ms", "window_cpu_ms"})
            EXPECT_TRUE(ns.contains(field) || t.contains(field)) << field;
        EXPECT_GT(t["wall_ns_per_check"]["median"].get<double>(), 0.0);
        // Every sample, so that a later run can be compared with this one.
        std::vector<double> samples = t["samples_ns"];
        // Five from --repetitions 5. It is an assertion because samples[2] is read next.
        ASSERT_EQ(samples.size(), 5u) << t["method"];
        // No order is assumed in the JSON. Once sorted, index 2 of 0 to 4 is the middle one, the
        // median.
        std::sort(samples.begin(), samples.end());
        EXPECT_DOUBLE_EQ(samples[2], ns["median"].get<double>()) << t["method"];
        if (t["method"] == "loop") {
            EXPECT_EQ(t["ratio_to_loop"]["median"].get<double>(), 1.0); // each sample over itself
        }
    }
}

// The control word in force while bench times, set in the test's own thread as a library or a
// plug-in could leave it, is what the environment reports and warns about.
struct X87Case {
    const char* name;
    // The word loaded before bench runs, and the one its JSON must report back.
    std::uint16_t word;
    const char* precision;
    const char* rounding;
    const char* warning; // the start of the warning line, or "" for none
};

// The rows differ in the second hex digit alone: 3, 2 and 0 give 64, 53 and 24 bits with rounding
// to nearest, and f keeps 64 bits but rounds toward zero. Each unusual row thus upsets one
// setting, and its warning must name that one.
const X87Case kX87[] = {
    {"usual", 0x037f, "64-bit", "to nearest", ""},
    {"double_precision", 0x027f, "53-bit", "to nearest", "the x87 precision control was 53-bit, not 64-bit"},
    {"single_precision", 0x007f, "24-bit", "to nearest", "the x87 precision control was 24-bit, not 64-bit"},
    {"toward_zero", 0x0f7f, "64-bit", "toward zero",
     "the x87 rounding control was toward zero, not to nearest"},
};

class BenchX87 : public testing::TestWithParam<X87Case> {};

// Loads the row's word, runs bench as a table and as JSON, and puts the old word back before
// looking at either. This relies on Cli running the command in the calling thread, since the
// control word belongs to a thread.
TEST_P(BenchX87, ReportsTheControlWordInForceAndWarnsWhenItIsNotTheUsualOne)
{
    const X87Case& c = GetParam();
    const std::vector<std::string> args{
        "bench",      "--checks", "1000", "--repetitions", "2",  "--methods", "area",
        "--triangle", "10",       "10",   "200",           "50", "60",        "180",
        "--point",    "80",       "80"};
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
    // Read before anything is written, so that the tests which follow in this thread get back the
    // word they started with.
    const std::uint16_t saved = analysis::ReadX87ControlWord();
    analysis::WriteX87ControlWord(c.word);
    const CliRun table = Cli(args);
    const CliRun json = Cli(jsonArgs);
    // Must come before the assertions: a failing ASSERT returns at once and would leave the
    // changed word to later tests.
    analysis::WriteX87ControlWord(saved);

    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    const nlohmann::json& x87 = j["environment"]["x87"];
    // "0x037f" is six characters, seven with the closing NUL, so eight bytes are enough for any
    // 16-bit word.
    char word[8];
    std::snprintf(word, sizeof word, "0x%04x", c.word);
    EXPECT_EQ(x87["control_word"], word);
    EXPECT_EQ(x87["precision"], c.precision);
    EXPECT_EQ(x87["rounding"], c.rounding);
    EXPECT_NE(table.out.find(std::string("; x87 ") + c.precision + ", " + c.rounding + "\n"),
              std::string::npos)
        << table.out;
    const std::string warning = c.warning;
    // Looks only for a warning that begins with "the x87", so others, such as one about a busy
    // machine, neither satisfy nor break the test.
    const auto warned =
        std::find_if(j["warnings"].begin(), j["warnings"].end(),
                     [&](const nlohmann::json& w) { return w.get<std::string>().rfind("the x87", 0) == 0; });
    if (warning.empty()) {
        EXPECT_EQ(warned, j["warnings"].end()) << j["warnings"];
        EXPECT_EQ(table.err.find("x87"), std::string::npos) << table.err;
    } else {
        // Stops before the line below would dereference the end iterator.
        ASSERT_NE(warned, j["warnings"].end()) << j["warnings"];
        // Only the start is compared, since the warning goes on after the part the row states.
        EXPECT_EQ(warned->get<std::string>().rfind(warning, 0), 0u) << *warned;
        EXPECT_NE(table.err.find("trilab-cli: warning: " + warning), std::string::npos) << table.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BenchX87, testing::ValuesIn(kX87),
                         [](const testing::TestParamInfo<X87Case>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

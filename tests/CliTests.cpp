#include "CliRun.h"
#include "Command.h"
#include "DrawingRuns.h"
#include "OutputFile.h"
#include "analysis/Bench.h"
#include "analysis/Compare.h"
#include "analysis/Environment.h"
#include "drawing/Map.h"
#include "drawing/Png.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using geometry::Region;
using geometry::Shape;

using testing_support::Cli;
using testing_support::CliRun;

struct CheckCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines; // each must appear in the output, its runs of spaces as one
};

const CheckCase kChecks[] = {
    {"interior",
     {"10", "10", "200", "50", "60", "180", "80", "80"},
     {"exact inside\n", "lines inside agrees\n"}},
    {"edge_AB",
     {"10", "10", "200", "50", "60", "180", "105", "30"},
     {"exact on edge A-B\n", "sides outside disagrees\n"}},
    {"vertex_C",
     {"10", "10", "200", "50", "60", "180", "60", "180"},
     {"exact at vertex C\n", "lines outside disagrees\n"}},
    {"outside",
     {"10", "10", "200", "50", "60", "180", "300", "300"},
     {"exact outside\n", "area outside agrees\n"}},
    {"degenerate",
     {"0", "0", "100", "100", "200", "200", "10", "50"},
     {"exact outside (the triangle is degenerate: collinear vertices)\n",
      "vector Floating point division by zero error\n"}},
    {"hex_and_negative", {"$A", "x0A", "200", "50", "60", "180", "-5", "-5"}, {"A(10,10)", "exact outside"}},
    {"chosen_methods",
     {"--methods", "lines,area", "10", "10", "200", "50", "60", "180", "60", "180"},
     {"exact at vertex C\n\nlines outside disagrees\narea inside agrees\n"}},
};

std::string SingleSpaced(const std::string& text)
{
    std::string s;
    for (const char c : text)
        if (c != ' ' || s.empty() || s.back() != ' ')
            s += c;
    return s;
}

class CheckCommand : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommand, ShowsEachTestBesideTheExactAnswer)
{
    const CliRun run = Cli([&] {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
        return args;
    }());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : GetParam().lines)
        EXPECT_NE(SingleSpaced(run.out).find(line), std::string::npos) << "missing: " << line << "\nin:\n"
                                                                       << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckCommand, testing::ValuesIn(kChecks),
                         [](const testing::TestParamInfo<CheckCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(CheckExplain, ShowsTheValueThatDecidedTheSideTest)
{
    // Inside in extended precision only: d1 and d3 cancel to exactly 0 at vertex A.
    const CliRun run = Cli({"check", "--explain", "--hex", "--methods", "sides", "-191008055", "-11736639",
                            "-226886385", "170757250", "-29039486", "-232365365", "-191008055", "-11736639"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char* line : {"sides   inside                            agrees\n",
                             "  X1  -191008048  -0x1.6c51a6p+27  rounded from -191008055\n",
                             "  => d1 >= 0  true   0, exactly 0\n",
                             "  answer   inside, decided by d1 >= 0 (true), as the exact answer\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
    EXPECT_EQ(run.out.find("\narea "), std::string::npos) << "only the tests of --methods";
    EXPECT_EQ(Cli({"check", "--hex", "1", "2", "3", "4", "5", "6", "7", "8"}).status, 2)
        << "--hex needs --explain";
}

TEST(CheckExplain, PixelCaseReadsAsPinned)
{
    // Line for line, so that any change to what the explanation says is seen and reviewed.
    std::ifstream expected(TRILAB_TEST_DATA "/check-explain-pixel.txt");
    ASSERT_TRUE(expected) << "cannot read the pinned explanation";
    const CliRun run = Cli({"check", "--explain", "10", "10", "200", "50", "60", "180", "80", "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream actual(run.out);
    std::string want, got;
    for (int line = 1; std::getline(expected, want); ++line) {
        ASSERT_TRUE(std::getline(actual, got)) << "output ends before line " << line << ": " << want;
        ASSERT_EQ(got, want) << "line " << line;
    }
    EXPECT_FALSE(std::getline(actual, got)) << "output goes on: " << got;
}

TEST(AgreeCommand, ReproducibleAndEveryPointCountedOnce)
{
    const std::vector<std::string> args{"agree",  "--triangles", "60",       "--points", "25",
                                        "--seed", "11",          "--format", "json"};
    const CliRun first = Cli(args), second = Cli(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);

    const nlohmann::json j = nlohmann::json::parse(first.out);
    std::map<std::string, std::int64_t> perTest;
    for (const auto& row : j["results"]) {
        const std::int64_t points = row["points"];
        EXPECT_EQ(points, row["agree"].get<std::int64_t>() + row["disagree"].get<std::int64_t>() +
                              row["division_by_zero"].get<std::int64_t>() +
                              row["invalid_operation"].get<std::int64_t>());
        perTest[row["method"]] += points;
    }
    ASSERT_EQ(perTest.size(), analysis::AllMethods().size());
    for (const auto& [test, total] : perTest)
        EXPECT_EQ(total, 60 * 25) << test;

    const CliRun otherSeed =
        Cli({"agree", "--triangles", "60", "--points", "25", "--seed", "12", "--format", "json"});
    EXPECT_NE(otherSeed.out, first.out);
}

TEST(AgreeCommand, TheSameOutputForAnyNumberOfThreads)
{
    const std::vector<std::string> args{"agree",      "--triangles", "700", "--points", "30",  "--range",
                                        "2147483648", "--seed",      "5",   "--format", "csv", "--threads"};
    std::vector<std::string> one = args, two = args, five = args;
    one.push_back("1");
    two.push_back("2");
    five.push_back("5"); // more than this machine's cores
    const CliRun serial = Cli(one);
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_EQ(Cli(two).out, serial.out);
    EXPECT_EQ(Cli(five).out, serial.out);
    EXPECT_EQ(Cli(five).err, "");
}

// A seeded run is fixed: this is the README's example, line for line.
TEST(AgreeCommand, SeededRunIsPinned)
{
    const CliRun run = Cli({"agree", "--triangles", "1000", "--points", "100", "--range", "2147483648",
                            "--seed", "1", "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line :
         {"method,boundary,class,points,agree,disagree,division_by_zero,invalid_operation,library_error\n",
          "area,closed,interior,20000,16151,3849,0,0,0\n", "area,closed,exterior,35275,35275,0,0,0,0\n",
          "area,closed,edge,19462,10667,8795,0,0,0\n", "area,closed,vertex,25263,25263,0,0,0,0\n",
          "sides,closed,interior,20000,20000,0,0,0,0\n", "lines,closed,vertex,25263,0,20903,1365,2995,0\n",
          "exact,closed,edge,19462,19462,0,0,0,0\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(AgreeCommand, EveryProperTriangleYieldsInteriorPoints)
{
    // Two triangles in ten are degenerate and have no interior; the other eight are drawn an
    // interior point every fourth point, even when they are large and thin.
    for (const char* range : {"1000", "2147483648"}) {
        const CliRun run = Cli({"agree", "--triangles", "200", "--points", "40", "--range", range, "--seed",
                                "3", "--format", "json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json j = nlohmann::json::parse(run.out);
        for (const auto& row : j["results"])
            if (row["method"] == "sides" && row["class"] == "interior") {
                EXPECT_GE(row["points"].get<std::int64_t>(), 200 * 8 / 10 * 40 / 4 * 95 / 100) << range;
            }
    }
}

TEST(AgreeCommand, LargeCoordinatesShowTheAreaTestsRounding)
{
    const CliRun run =
        Cli({"agree", "--triangles", "50", "--points", "40", "--range", "2147483648", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::int64_t areaInteriorDisagree = 0, sidesInteriorDisagree = -1;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    for (const auto& row : j["results"]) {
        if (row["class"] != "interior")
            continue;
        if (row["method"] == "area")
            areaInteriorDisagree = row["disagree"];
        if (row["method"] == "sides")
            sidesInteriorDisagree = row["disagree"];
    }
    EXPECT_GT(areaInteriorDisagree, 0);
    EXPECT_EQ(sidesInteriorDisagree, 0);
}

TEST(BenchCommand, TimesEveryTestAndBothBaselinesAndReportsAnErrorCase)
{
    const CliRun run = Cli({"bench", "--checks", "2000", "--repetitions", "3", "--triangle", "10", "10",
                            "200", "10", "100", "150", "--point", "100", "50"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing on standard error but, on a busy machine, the note that the thread waited.
    EXPECT_TRUE(run.err.empty() || run.err.rfind("trilab-cli: warning: the timing thread had ", 0) == 0)
        << run.err;
    for (const char* row :
         {"\narea inside", "\nsides inside", "\nvector inside", "\nloop -", "\nexact inside"})
        EXPECT_NE(SingleSpaced(run.out).find(row), std::string::npos) << row << "\n" << run.out;
    EXPECT_NE(SingleSpaced(run.out).find("\nlines error: Floating point division by zero"), std::string::npos)
        << run.out;

    const CliRun csv = Cli({"bench", "--checks", "1000", "--repetitions", "2", "--triangle", "10", "10",
                            "200", "10", "100", "150", "--point", "100", "50", "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::istringstream lines(csv.out);
    std::string header, line;
    std::getline(lines, header);
    EXPECT_EQ(header, "method,boundary,verdict,median_ns,min_ns,max_ns,spread,window_ms,error,error_points,"
                      "ci95_low_ns,ci95_high_ns,ratio_to_loop,wall_median_ns,window_cpu_ms,cpu_share");
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        rows.push_back(line.substr(0, line.find(',')));
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 15) << line;
    }
    std::vector<std::string> expected{"area", "sides", "vector", "lines", "loop"};
    for (const analysis::Method& m : analysis::AllMethods())
        if (m.family != analysis::Family::Test)
            expected.push_back(std::string(m.name));
    EXPECT_EQ(rows, expected);
}

const std::vector<std::string> kModeRun{
    "bench",     "--triangle",        "10",     "10", "200",           "10", "100",      "150",
    "--methods", "sides,lines,exact", "--seed", "5",  "--repetitions", "2",  "--checks", "400"};

struct BenchModeCase {
    const char* name;
    std::vector<std::string> options; // beside kModeRun's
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

class BenchMode : public testing::TestWithParam<BenchModeCase> {};

TEST_P(BenchMode, SaysWhichPointOrderItTimed)
{
    const BenchModeCase& c = GetParam();
    std::vector<std::string> args = kModeRun;
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun table = Cli(args);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string first = table.out.substr(0, table.out.find('\n') + 1);
    EXPECT_NE(first.find(c.shown), std::string::npos) << first;
    EXPECT_EQ(first.find(c.movingPoint ? "repeated" : "a new one"), std::string::npos) << first;

    args.insert(args.end(), {"--format", "json"});
    const CliRun json = Cli(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["moving_point"], c.movingPoint);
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
    std::vector<std::string> repeated = kModeRun, moving = kModeRun;
    repeated.insert(repeated.end(), {"--random-points", "40", "--repeat-points", "--format", "json"});
    moving.insert(moving.end(), {"--random-points", "40", "--format", "json"});
    const CliRun a = Cli(repeated), b = Cli(moving);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const nlohmann::json x = nlohmann::json::parse(a.out), y = nlohmann::json::parse(b.out);
    EXPECT_EQ(y["points"], x["points"]);
    EXPECT_EQ(y["points"].size(), 40u);
    ASSERT_EQ(y["methods"].size(), x["methods"].size());
    for (std::size_t i = 0; i < x["methods"].size(); ++i) {
        const nlohmann::json &r = x["methods"][i], &m = y["methods"][i];
        EXPECT_EQ(m["method"], r["method"]);
        EXPECT_EQ(m.value("verdict", ""), r.value("verdict", "")) << m["method"];
        EXPECT_EQ(m.value("error", nlohmann::json()), r.value("error", nlohmann::json())) << m["method"];
        ASSERT_EQ(m.contains("samples_ns"), r.contains("samples_ns")) << m["method"];
        if (m.contains("samples_ns")) { // lines fails at every point: A-B is horizontal
            EXPECT_EQ(m["samples_ns"].size(), 2u) << m["method"];
        }
    }
}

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
    EXPECT_EQ(e["cpu_share"], j["cpu_share"]);
    EXPECT_EQ(e["x87"]["precision"], "64-bit");
    EXPECT_TRUE(j["warnings"].is_array());
    for (const auto& t : j["methods"]) {
        if (t.contains("error") && !t.contains("ns_per_check"))
            continue;
        const auto& ns = t["ns_per_check"];
        EXPECT_GT(ns["median"].get<double>(), 0.0) << t["method"];
        EXPECT_LE(ns["min"].get<double>(), ns["ci95_low"].get<double>()) << t["method"];
        EXPECT_LE(ns["ci95_low"].get<double>(), ns["median"].get<double>()) << t["method"];
        EXPECT_LE(ns["median"].get<double>(), ns["ci95_high"].get<double>()) << t["method"];
        EXPECT_LE(ns["ci95_high"].get<double>(), ns["max"].get<double>()) << t["method"];
        for (const char* field : {"spread", "window_ms", "window_cpu_ms"})
            EXPECT_TRUE(ns.contains(field) || t.contains(field)) << field;
        EXPECT_GT(t["wall_ns_per_check"]["median"].get<double>(), 0.0);
        // Every sample, so that a later run can be compared with this one.
        std::vector<double> samples = t["samples_ns"];
        ASSERT_EQ(samples.size(), 5u) << t["method"];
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
    std::uint16_t word;
    const char* precision;
    const char* rounding;
    const char* warning; // the start of the warning line, or "" for none
};

const X87Case kX87[] = {
    {"usual", 0x037f, "64-bit", "to nearest", ""},
    {"double_precision", 0x027f, "53-bit", "to nearest", "the x87 precision control was 53-bit, not 64-bit"},
    {"single_precision", 0x007f, "24-bit", "to nearest", "the x87 precision control was 24-bit, not 64-bit"},
    {"toward_zero", 0x0f7f, "64-bit", "toward zero",
     "the x87 rounding control was toward zero, not to nearest"},
};

class BenchX87 : public testing::TestWithParam<X87Case> {};

TEST_P(BenchX87, ReportsTheControlWordInForceAndWarnsWhenItIsNotTheUsualOne)
{
    const X87Case& c = GetParam();
    const std::vector<std::string> args{
        "bench",      "--checks", "1000", "--repetitions", "2",  "--methods", "area",
        "--triangle", "10",       "10",   "200",           "50", "60",        "180",
        "--point",    "80",       "80"};
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
    const std::uint16_t saved = analysis::ReadX87ControlWord();
    analysis::WriteX87ControlWord(c.word);
    const CliRun table = Cli(args);
    const CliRun json = Cli(jsonArgs);
    analysis::WriteX87ControlWord(saved);

    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    const nlohmann::json& x87 = j["environment"]["x87"];
    char word[8];
    std::snprintf(word, sizeof word, "0x%04x", c.word);
    EXPECT_EQ(x87["control_word"], word);
    EXPECT_EQ(x87["precision"], c.precision);
    EXPECT_EQ(x87["rounding"], c.rounding);
    EXPECT_NE(table.out.find(std::string("; x87 ") + c.precision + ", " + c.rounding + "\n"),
              std::string::npos)
        << table.out;
    const std::string warning = c.warning;
    const auto warned =
        std::find_if(j["warnings"].begin(), j["warnings"].end(),
                     [&](const nlohmann::json& w) { return w.get<std::string>().rfind("the x87", 0) == 0; });
    if (warning.empty()) {
        EXPECT_EQ(warned, j["warnings"].end()) << j["warnings"];
        EXPECT_EQ(table.err.find("x87"), std::string::npos) << table.err;
    } else {
        ASSERT_NE(warned, j["warnings"].end()) << j["warnings"];
        EXPECT_EQ(warned->get<std::string>().rfind(warning, 0), 0u) << *warned;
        EXPECT_NE(table.err.find("trilab-cli: warning: " + warning), std::string::npos) << table.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BenchX87, testing::ValuesIn(kX87),
                         [](const testing::TestParamInfo<X87Case>& row) {
                             return std::string(row.param.name);
                         });

class MapCommand : public testing::Test {
protected:
    std::string File(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir;
};

TEST_F(MapCommand, ColoursEachPanelByItsTestsAnswer)
{
    // A(10,10) B(200,10) C(100,150): A-B is horizontal, so the line-crossing test fails everywhere.
    const std::string file = File("map.png");
    const CliRun run = Cli({"map", "10", "10", "200", "10", "100", "150", "--origin", "0", "0", "--size",
                            "220", "160", "--zoom", "4", "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;

    analysis::MapOptions o;
    o.methods = analysis::TheFourTests();
    o.window = analysis::IntWindow{{10, 10, 200, 10, 100, 150}};
    o.width = 220;
    o.height = 160;
    o.zoom = 4;
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);

    // The centre and the corner of a point's 4x4 block.
    auto colourAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(drawing::PixelOf(layout, o, test, x, y) + QPoint(2, 2)));
    };
    auto cornerAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(drawing::PixelOf(layout, o, test, x, y)));
    };
    EXPECT_EQ(colourAt(0, 100, 50), drawing::colors::kInside);
    EXPECT_EQ(colourAt(0, 5, 150), drawing::colors::kOutside);
    EXPECT_EQ(colourAt(3, 100, 50), drawing::colors::kDivisionByZero);
    EXPECT_EQ(colourAt(3, 100, 10), drawing::colors::kInvalidOperation); // level with A-B
    EXPECT_EQ(colourAt(1, 100, 10), drawing::colors::kDisagrees);        // the side test calls A-B outside
    EXPECT_EQ(cornerAt(1, 100, 10), drawing::colors::kBoundary); // and A-B is framed as the exact boundary
    EXPECT_EQ(cornerAt(0, 100, 50), drawing::colors::kInside);   // an interior point is not
}

struct FarMap {
    const char* name;
    std::vector<std::string> args;
    bool lineDrawn;          // below 3 pixels a point the boundary is a line through the panels
    int width, height, zoom; // the window, to find the panels
};

// Vertices billions of points from the window, and a triangle at the plane's very edge: the
// boundary that crosses the window is drawn, nothing overflows (the sanitizer build runs these).
const FarMap kFarMaps[] = {
    {"vertex_beyond_int_pixels",
     {"map", "0", "0", "1073742822", "536871411", "0", "536871411", "--origin", "1000", "500", "--size",
      "100", "100", "--zoom", "2"},
     true,
     100,
     100,
     2},
    {"edge_from_far_away",
     {"map", "-2000000000", "0", "2000000000", "1000000000", "-2000000000", "1000000000", "--origin",
      "-1999999000", "100", "--size", "300", "300", "--zoom", "1"},
     true,
     300,
     300,
     1},
    {"at_the_edge_of_the_plane",
     {"map", "2147483647", "2147483647", "2147483640", "2147483647", "2147483647", "2147483640"},
     false,
     0,
     0,
     0},
};

class FarMaps : public MapCommand, public testing::WithParamInterface<FarMap> {};

TEST_P(FarMaps, DrawTheBoundaryThatCrossesTheWindow)
{
    const std::string file = File("far.png");
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"-o", file});
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    if (!GetParam().lineDrawn) {
        EXPECT_NE(run.out.find("to (2147483647,2147483647)"), std::string::npos) << run.out;
        return;
    }
    analysis::MapOptions o;
    o.methods = analysis::TheFourTests();
    o.width = GetParam().width;
    o.height = GetParam().height;
    o.zoom = GetParam().zoom;
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);
    const std::set<QRgb> fills{drawing::colors::kInside.rgb(), drawing::colors::kOutside.rgb(),
                               drawing::colors::kDivisionByZero.rgb(),
                               drawing::colors::kInvalidOperation.rgb(), drawing::colors::kDisagrees.rgb()};
    // The line is blended over the fills, so its pixels are none of them.
    for (std::size_t test = 0; test < 4; ++test) {
        const QRect panel(layout.panelOrigin[test], layout.panel);
        int line = 0;
        for (int y = panel.top(); y <= panel.bottom(); ++y)
            for (int x = panel.left(); x <= panel.right(); ++x)
                line += !fills.contains(image.pixel(x, y));
        EXPECT_GT(line, 50) << "panel " << test;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FarMaps, testing::ValuesIn(kFarMaps),
                         [](const testing::TestParamInfo<FarMap>& row) {
                             return std::string(row.param.name);
                         });

struct BadInput {
    const char* name;
    std::vector<std::string> args;
    std::string message; // the error line, after "trilab-cli: "
};

std::string Repeated(std::string_view text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// "1" and 100 000 combining accents: a message quotes its first 200 characters.
const std::string kHugeText = "1" + Repeated("\xcc\x81", 100'000);
const std::string kHugeTextExcerpt = "1" + Repeated("\xcc\x81", 199) + "…";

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
     "--compare: cannot read /dev/zero: not a regular file, a FIFO or a pipe; give the file a run was saved in"},
    {"study_compare_a_device",
     {"study", "--compare", "data/study-before.json", "/dev/null"},
     "--compare: cannot read /dev/null: not a regular file, a FIFO or a pipe; give the file a run was saved in"},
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

// Leading zeros are decimal, as in every count: no octal, no hex.
struct ZoomText {
    const char* name;
    const char* text;
    int zoom;
};

const ZoomText kZoomTexts[] = {
    {"plain", "4", 4},
    {"leading_zero_is_not_octal", "010", 10},
    {"leading_zero_before_an_eight", "08", 8},
    {"the_largest", "4096", 4096},
};

class ZoomTexts : public MapCommand, public testing::WithParamInterface<ZoomText> {};

TEST_P(ZoomTexts, AreReadAsDecimalCounts)
{
    const std::string file = File("zoom.png");
    const CliRun run = Cli({"map", "1", "2", "3", "4", "5", "6", "--size", "1", "1", "--methods", "area",
                            "--zoom", GetParam().text, "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string firstLine = run.out.substr(0, run.out.find('\n'));
    EXPECT_TRUE(firstLine.ends_with(", zoom " + std::to_string(GetParam().zoom))) << firstLine;
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomTexts, testing::ValuesIn(kZoomTexts),
                         [](const testing::TestParamInfo<ZoomText>& row) {
                             return std::string(row.param.name);
                         });

class BadInputs : public MapCommand, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, ExitTwoWithOneLineAndTheUsageHintAndNoFile)
{
    const std::string file = File("out.png");
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a == "@")
            a = file;
        else if (a.rfind("data/", 0) == 0)
            a = TRILAB_TEST_DATA + a.substr(4);
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(firstLine.rfind("trilab-cli: ", 0), 0u) << run.err;
    EXPECT_NE(firstLine.find(GetParam().message), std::string::npos) << run.err;
    const std::string command =
        args.empty() || std::string(GetParam().name).starts_with("unknown_command") ? "" : args[0] + " ";
    EXPECT_EQ(run.err.substr(firstLine.size() + 1), "Run 'trilab-cli " + command + "--help' for usage.\n");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputs, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(MapCommand, TheSamePictureForAnyNumberOfThreads)
{
    // A horizontal edge: the line-crossing test fails everywhere, and edges cross many rows.
    std::vector<QByteArray> pictures;
    for (const char* threads : {"1", "2", "3"}) {
        const std::string file = File((std::string("map-") + threads + ".png").c_str());
        const CliRun run = Cli({"map", "10", "10", "200", "10", "100", "150", "--origin", "-5", "0", "--size",
                                "230", "170", "--zoom", "2", "--threads", threads, "-o", file});
        ASSERT_EQ(run.status, 0) << run.err;
        QFile png(QString::fromStdString(file));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        pictures.push_back(png.readAll());
    }
    EXPECT_EQ(pictures[1], pictures[0]);
    EXPECT_EQ(pictures[2], pictures[0]);
}

TEST(MapCommandToStdout, RefusesATerminal)
{
    const CliRun run = Cli({"map", "1", "2", "30", "4", "5", "60", "-o", "-"}, true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "trilab-cli: -o -: standard output is a terminal; redirect it, or give a file");
    EXPECT_EQ(run.out, "");
}

TEST(Help, EveryCommandsHelpStartsWithHowToCallIt)
{
    for (const char* command : {"check", "bench", "map", "agree", "study", "report", "seams"}) {
        const CliRun run = Cli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        const std::string usage = run.out.substr(0, run.out.find('\n'));
        EXPECT_EQ(usage.rfind(std::string("Usage: trilab-cli ") + command + " [OPTIONS]", 0), 0u) << usage;
        EXPECT_EQ(usage.find("x)"), std::string::npos) << usage; // CLI11's "(6x)"
    }
    EXPECT_EQ(Cli({"--help"}).out.rfind("Usage: trilab-cli [OPTIONS] COMMAND\n", 0), 0u);
}

struct QuotedCase {
    const char* name;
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

class QuotedText : public testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedText, ShowsTheTextOnOneLine)
{
    EXPECT_EQ(cli::Quoted(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuotedText, testing::ValuesIn(kQuoted),
                         [](const testing::TestParamInfo<QuotedCase>& row) {
                             return std::string(row.param.name);
                         });

// The files a command writes, checked where a fixture shows the fault: each test runs the
// program or the shared OutputFile against a real folder.
class OutputFileTest : public MapCommand {
protected:
    static std::string Png() { return "\x89PNG\r\n\x1a\n"; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static cli::Streams Io(std::ostream& out, std::ostream& err) { return {out, err, false, false}; }
    CliRun Map(const std::string& output) const
    {
        return Cli({"map", "10", "10", "200", "50", "60", "180", "--size", "30", "20", "--origin", "0", "0",
                    "-o", output});
    }
};

TEST_F(OutputFileTest, WritesTheNameItWasGivenByteForByte)
{
    // Not UTF-8: a conversion to text would write "old\xef\xbf\xbd.png", the same for both.
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(Map(folder + "/old\xe9.png").status, 0);
    ASSERT_EQ(Map(folder + "/old\xe8.png").status, 0);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"old\xe8.png", "old\xe9.png"}));
    EXPECT_EQ(Read(folder + "/old\xe9.png").substr(0, 8), Png());

    ASSERT_TRUE(std::filesystem::create_directory(folder + "/d\xe9"));
    const CliRun inFolder = Map(folder + "/d\xe9/m.png");
    ASSERT_EQ(inFolder.status, 0) << inFolder.err;
    EXPECT_EQ(Read(folder + "/d\xe9/m.png").substr(0, 8), Png());
}

TEST_F(OutputFileTest, KeepsTheOwnerGroupAndModeOfTheFileItReplaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the file another owner";
    const std::string file = File("owned.png");
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), 1234, 5678), 0);
    ASSERT_EQ(::chmod(file.c_str(), 02640), 0); // setgid, which a change of owner would clear
    const CliRun run = Map(file);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u);
    EXPECT_EQ(st.st_gid, 5678u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(Read(file).substr(0, 8), Png());
}

TEST_F(OutputFileTest, LinksAndFoldersSwappedDuringTheWorkAreNotFollowed)
{
    // The path is resolved once, when the target is checked; the write goes to the entry found
    // then, in the folder opened then, whatever the names lead to by the time of the write.
    const std::string folder = dir.path().toStdString();
    std::filesystem::create_directories(folder + "/a");
    std::filesystem::create_directories(folder + "/elsewhere");
    std::ofstream(folder + "/a/first.png") << "first";
    std::ofstream(folder + "/a/second.png") << "second";
    std::filesystem::create_symlink("first.png", folder + "/a/link.png");
    std::ostringstream out, err;
    cli::OutputFile output(folder + "/a/link.png", Io(out, err));

    std::filesystem::remove(folder + "/a/link.png");
    std::filesystem::create_symlink("second.png", folder + "/a/link.png");
    std::filesystem::rename(folder + "/a", folder + "/a-moved");
    std::filesystem::create_directory_symlink("elsewhere", folder + "/a");
    output.Write(Png(), out);

    EXPECT_EQ(Read(folder + "/a-moved/first.png"), Png());
    EXPECT_EQ(Read(folder + "/a-moved/second.png"), "second");
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/a-moved/link.png"));
    EXPECT_EQ(Entries(folder + "/a-moved"),
              (std::vector<std::string>{"first.png", "link.png", "second.png"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/elsewhere"));
}

TEST_F(OutputFileTest, AnEntryThatStopsBeingARegularFileIsNeverReplaced)
{
    const std::string file = File("m.png");
    std::ofstream(file) << "old";
    std::ostringstream out, err;
    cli::OutputFile output(file, Io(out, err));
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    try {
        output.Write(Png(), out);
        ADD_FAILURE() << "a FIFO was replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write " + file + ": it is no longer a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(file));
    EXPECT_EQ(Entries(dir.path().toStdString()), std::vector<std::string>{"m.png"}) << "no temporary file";
}

TEST_F(OutputFileTest, ALinkLoopIsRefusedBeforeAnyWork)
{
    std::filesystem::create_symlink("b.png", File("a.png"));
    std::filesystem::create_symlink("a.png", File("b.png"));
    const CliRun run = Map(File("a.png"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "trilab-cli: cannot write " + File("a.png") + ": Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(File("a.png")));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv); // report's charts are graphics widgets
    cli::DrawMapsInThisProcess();
    cli::WriteReportsInThisProcess();
    return RUN_ALL_TESTS();
}

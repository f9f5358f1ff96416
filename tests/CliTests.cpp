#include "Cli.h"
#include "Command.h"
#include "analysis/Bench.h"
#include "analysis/Map.h"
#include "analysis/Png.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using geometry::Region;
using geometry::Shape;

struct ExactCase {
    const char* name;
    geometry::IntTriangle triangle;
    std::int32_t px, py;
    Shape shape;
    Region region;
};

constexpr geometry::IntTriangle kT1{10, 10, 200, 50, 60, 180};
constexpr geometry::IntTriangle kHuge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};

const ExactCase kExact[] = {
    {"interior", kT1, 80, 80, Shape::Proper, Region::Inside},
    {"exterior", kT1, 300, 300, Shape::Proper, Region::Outside},
    {"edge_AB", kT1, 105, 30, Shape::Proper, Region::EdgeAB},
    {"edge_BC", kT1, 186, 63, Shape::Proper, Region::EdgeBC},
    {"edge_CA", kT1, 45, 129, Shape::Proper, Region::EdgeCA},
    {"vertex_A", kT1, 10, 10, Shape::Proper, Region::VertexA},
    {"vertex_B", kT1, 200, 50, Shape::Proper, Region::VertexB},
    {"vertex_C", kT1, 60, 180, Shape::Proper, Region::VertexC},
    {"on_edge_line_beyond_vertex", kT1, 295, 70, Shape::Proper, Region::Outside},
    {"collinear_between", {0, 0, 100, 100, 200, 200}, 50, 50, Shape::Collinear, Region::EdgeAB},
    {"collinear_beyond", {0, 0, 100, 100, 200, 200}, 300, 300, Shape::Collinear, Region::Outside},
    {"collinear_off_line", {0, 0, 100, 100, 200, 200}, 10, 50, Shape::Collinear, Region::Outside},
    {"coincident_at_vertex", {5, 5, 5, 5, 5, 5}, 5, 5, Shape::Coincident, Region::VertexA},
    {"coincident_elsewhere", {5, 5, 5, 5, 5, 5}, 6, 5, Shape::Coincident, Region::Outside},
    {"two_coincident_on_edge", {0, 0, 0, 0, 10, 0}, 5, 0, Shape::Collinear, Region::EdgeBC},
    // The hypotenuse B-C is the line x + y = -1.
    {"huge_interior", kHuge, -1, -1, Shape::Proper, Region::Inside},
    {"huge_on_hypotenuse", kHuge, 0, -1, Shape::Proper, Region::EdgeBC},
    {"huge_just_outside", kHuge, 0, 0, Shape::Proper, Region::Outside},
};

class ExactClassification : public testing::TestWithParam<ExactCase> {};

TEST_P(ExactClassification, ShapeAndRegion)
{
    const ExactCase& c = GetParam();
    const geometry::ExactAnswer answer = geometry::ClassifyExactly(c.triangle, c.px, c.py);
    EXPECT_EQ(geometry::Describe(answer.shape), geometry::Describe(c.shape));
    EXPECT_EQ(geometry::Describe(answer.region), geometry::Describe(c.region));
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactClassification, testing::ValuesIn(kExact),
                         [](const testing::TestParamInfo<ExactCase>& row) {
                             return std::string(row.param.name);
                         });

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Cli(std::vector<std::string> args, bool outIsTerminal = false)
{
    args.insert(args.begin(), "trilab-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status =
        cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err, false, outIsTerminal});
    return {status, out.str(), err.str()};
}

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
    EXPECT_TRUE(run.err.empty() || run.err.rfind("trilab-cli: note: the timing thread had ", 0) == 0)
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
        if (t["method"] == "loop") {
            EXPECT_EQ(t["ratio_to_loop"]["median"].get<double>(), 1.0); // each sample over itself
        }
    }
}

struct SummaryCase {
    const char* name;
    std::vector<double> samples;
    double median, ciLow, ciHigh;
};

// The interval is the order statistics n/2 -+ 0.98 sqrt(n): ranks 6 and 16 of 20; with three
// samples it is the whole range.
const SummaryCase kSummaries[] = {
    {"twenty", {20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 10}, 10.5, 6, 16},
    {"three", {3, 1, 2}, 2, 1, 3},
    {"one", {7}, 7, 7, 7},
};

class BenchSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(BenchSummary, MedianAndItsConfidenceInterval)
{
    const analysis::Summary s = analysis::Summarize(GetParam().samples);
    EXPECT_DOUBLE_EQ(s.median, GetParam().median);
    EXPECT_DOUBLE_EQ(s.ciLow, GetParam().ciLow);
    EXPECT_DOUBLE_EQ(s.ciHigh, GetParam().ciHigh);
}

INSTANTIATE_TEST_SUITE_P(Cases, BenchSummary, testing::ValuesIn(kSummaries),
                         [](const testing::TestParamInfo<SummaryCase>& row) {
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
    o.triangle = {10, 10, 200, 10, 100, 150};
    o.width = 220;
    o.height = 160;
    o.zoom = 4;
    const analysis::MapLayout layout = analysis::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);

    // The centre and the corner of a point's 4x4 block.
    auto colourAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(analysis::PixelOf(layout, o, test, x, y) + QPoint(2, 2)));
    };
    auto cornerAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(analysis::PixelOf(layout, o, test, x, y)));
    };
    EXPECT_EQ(colourAt(0, 100, 50), analysis::colors::kInside);
    EXPECT_EQ(colourAt(0, 5, 150), analysis::colors::kOutside);
    EXPECT_EQ(colourAt(3, 100, 50), analysis::colors::kDivisionByZero);
    EXPECT_EQ(colourAt(3, 100, 10), analysis::colors::kInvalidOperation); // level with A-B
    EXPECT_EQ(colourAt(1, 100, 10), analysis::colors::kDisagrees);        // the side test calls A-B outside
    EXPECT_EQ(cornerAt(1, 100, 10), analysis::colors::kBoundary); // and A-B is framed as the exact boundary
    EXPECT_EQ(cornerAt(0, 100, 50), analysis::colors::kInside);   // an interior point is not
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
    const analysis::MapLayout layout = analysis::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);
    const std::set<QRgb> fills{analysis::colors::kInside.rgb(), analysis::colors::kOutside.rgb(),
                               analysis::colors::kDivisionByZero.rgb(),
                               analysis::colors::kInvalidOperation.rgb(), analysis::colors::kDisagrees.rgb()};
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
    const char* message; // the error line, after "trilab-cli: "
};

const BadInput kBadInputs[] = {
    {"map_non_integer",
     {"map", "1", "2", "3", "4", "5", "abc", "-o", "@"},
     "map: 'abc' is not a valid integer value"},
    {"map_missing_coordinate", {"map", "1", "2", "3", "4", "5", "-o", "@"}, "At least 6 required"},
    {"map_zero_size",
     {"map", "1", "2", "30", "4", "5", "60", "--size", "0", "5", "-o", "@"},
     "--size: width and height must be positive"},
    {"map_negative_zoom",
     {"map", "1", "2", "30", "4", "5", "60", "--zoom", "-2", "-o", "@"},
     "--zoom: must be positive"},
    {"map_too_large",
     {"map", "1", "2", "30", "4", "5", "60", "--size", "5000", "10", "-o", "@"},
     "choose a smaller window"},
    {"map_unwritable",
     {"map", "1", "2", "30", "4", "5", "60", "-o", "/nonexistent-dir/x.png"},
     "cannot write /nonexistent-dir/x.png"},
    {"map_empty_output", {"map", "1", "2", "30", "4", "5", "60", "-o", ""}, "-o: the output path is empty"},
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
    {"check_overflow",
     {"check", "1", "2", "3", "4", "5", "6", "7", "2147483648"},
     "'2147483648' is not a valid integer value"},
    {"check_unknown_option",
     {"check", "--format", "json", "1", "2", "3", "4", "5", "6", "7", "8"},
     "check: unknown option '--format'"},
    {"bench_zero_checks",
     {"bench", "--checks", "0"},
     "--checks must be a positive integer (at most 100000000)"},
    {"bench_empty_checks",
     {"bench", "--checks", ""},
     "--checks must be a positive integer (at most 100000000)"},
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
    {"bench_bad_format", {"bench", "--format", "xml"}, "--format: xml not in {table,csv,json}"},
    {"agree_zero_range",
     {"agree", "--range", "0"},
     "--range must be a positive integer (at most 2147483648)"},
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
    {"unknown_command", {"frob"}, "unknown command 'frob'; the commands are check, bench, map and agree"},
    {"no_command", {}, "a command is required: check, bench, map and agree"},
};

class BadInputs : public MapCommand, public testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, ExitTwoWithOneLineAndTheUsageHintAndNoFile)
{
    const std::string file = File("out.png");
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a == "@")
            a = file;
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(firstLine.rfind("trilab-cli: ", 0), 0u) << run.err;
    EXPECT_NE(firstLine.find(GetParam().message), std::string::npos) << run.err;
    const std::string command =
        args.empty() || GetParam().name == std::string("unknown_command") ? "" : args[0] + " ";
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

struct PngWindow {
    const char* name;
    geometry::IntTriangle triangle;
    std::int32_t originX, originY, width, height, zoom;
};

// Blocks of 3 and 4 pixels that straddle the encoder's bands, frames, marks and errors; a vertex
// a billion points away, whose edges cross the window as lines; and a one-pixel map.
const PngWindow kPngWindows[] = {
    {"horizontal_edge_zoom_4", {10, 10, 200, 10, 100, 150}, -5, 0, 230, 170, 4},
    {"clockwise_zoom_3", {10, 10, 60, 180, 200, 50}, 0, 0, 210, 190, 3},
    {"far_vertex_zoom_2", {0, 0, 1073742822, 536871411, 0, 536871411}, 1000, 500, 100, 100, 2},
    {"far_edge_zoom_1",
     {-2000000000, 0, 2000000000, 1000000000, -2000000000, 1000000000},
     -1999999000,
     100,
     300,
     300,
     1},
};

class MapPng : public testing::TestWithParam<PngWindow> {
protected:
    analysis::MapOptions Options(int threads) const
    {
        const PngWindow& w = GetParam();
        analysis::MapOptions o;
        o.methods = analysis::TheFourTests();
        o.triangle = w.triangle;
        o.originX = w.originX;
        o.originY = w.originY;
        o.width = w.width;
        o.height = w.height;
        o.zoom = w.zoom;
        o.threads = threads;
        return o;
    }
};

// The PNG, drawn and compressed band by band, decodes to the picture drawn whole, for any number
// of threads: text, lines and panels alike.
TEST_P(MapPng, DecodesToThePictureDrawnWhole)
{
    const QImage whole = analysis::RenderMap(Options(1));
    for (const int threads : {1, 2, 3}) {
        const QByteArray png = analysis::RenderMapPng(Options(threads));
        const QImage decoded = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(decoded.size(), whole.size()) << threads << " threads";
        EXPECT_TRUE(decoded == whole) << threads << " threads";
    }
}

// Every point's block in every panel holds its test's colour, framed where the exact boundary is
// and marked where the test disagrees with it, as the map has always drawn them; below 3 pixels a
// point, the boundary's line may cover a block with a colour of its own.
TEST_P(MapPng, EachPointsBlockHasItsAnswersColours)
{
    const analysis::MapOptions o = Options(2);
    const QImage image = QImage::fromData(analysis::RenderMapPng(o), "PNG");
    const analysis::MapLayout layout = analysis::LayoutFor(o);
    ASSERT_EQ(image.size(), layout.image);
    const std::set<QRgb> fills{analysis::colors::kInside.rgb(), analysis::colors::kOutside.rgb(),
                               analysis::colors::kDivisionByZero.rgb(),
                               analysis::colors::kInvalidOperation.rgb(), analysis::colors::kDisagrees.rgb()};
    const int k = o.zoom;
    int blocks = 0;
    for (std::size_t m = 0; m < o.methods.size(); ++m)
        for (std::int32_t y = o.originY; y < o.originY + o.height; ++y)
            for (std::int32_t x = o.originX; x < o.originX + o.width; ++x) {
                const geometry::ExactAnswer exact = geometry::ClassifyExactly(o.triangle, x, y);
                const analysis::Answer answer = analysis::Ask(*o.methods[m], o.triangle, {x, y});
                const bool wrong =
                    !analysis::IsError(answer) && !analysis::Agrees(answer, exact, o.methods[m]->boundary);
                const QRgb fill = [&] {
                    switch (answer) {
                    case analysis::Answer::Inside:
                        return analysis::colors::kInside.rgb();
                    case analysis::Answer::Outside:
                        return analysis::colors::kOutside.rgb();
                    case analysis::Answer::DivisionByZero:
                        return analysis::colors::kDivisionByZero.rgb();
                    case analysis::Answer::InvalidOperation:
                        return analysis::colors::kInvalidOperation.rgb();
                    case analysis::Answer::LibraryError:
                        break;
                    }
                    return analysis::colors::kLibraryError.rgb();
                }();
                const bool framed = k >= 3 && exact.InClosedTriangle() && exact.region != Region::Inside;
                const QPoint at = analysis::PixelOf(layout, o, m, x, y);
                const QRgb centre = image.pixel(at + QPoint(k / 2, k / 2)) | 0xff000000u;
                const QRgb corner = image.pixel(at) | 0xff000000u;
                const QRgb wantCentre = wrong ? analysis::colors::kDisagrees.rgb() : fill;
                const QRgb wantCorner = framed   ? analysis::colors::kBoundary.rgb()
                                        : k >= 3 ? fill
                                                 : wantCentre;
                if (k < 3 && !fills.contains(centre))
                    continue; // under the line
                ++blocks;
                ASSERT_EQ(centre, wantCentre) << "panel " << m << " point (" << x << "," << y << ")";
                ASSERT_EQ(corner, wantCorner) << "panel " << m << " point (" << x << "," << y << ")";
            }
    EXPECT_GT(blocks, static_cast<int>(o.methods.size()) * o.width * o.height * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Windows, MapPng, testing::ValuesIn(kPngWindows),
                         [](const testing::TestParamInfo<PngWindow>& row) {
                             return std::string(row.param.name);
                         });

struct PngColours {
    const char* name;
    int colours; // distinct colours in the picture
    bool indexed;
};

// A palette holds 256 colours; one more and the picture is written as RGB, drawn a second time.
const PngColours kPngColours[] = {
    {"one_colour", 1, true},
    {"a_full_palette", 256, true},
    {"one_more_than_a_palette", 257, false},
    {"thousands", 70000, false},
};

class EncodePng : public testing::TestWithParam<PngColours> {};

TEST_P(EncodePng, DecodesToThePictureWithTheSameBytesForAnyThreads)
{
    // 300 rows: several bands, the last one short. The colours appear first far down the picture.
    const QSize size(317, 300);
    const int colours = GetParam().colours;
    auto colourAt = [&](int x, int y) {
        const int i = (x * 7 + y * 131) % colours;
        return qRgb(i % 256, (i / 256) % 256, 255 - i / 65536);
    };
    QImage want(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            want.setPixel(x, y, colourAt(x, y));
    const analysis::BandPainter draw = [&](QImage& band, int top) {
        for (int y = 0; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                band.setPixel(x, y, colourAt(x, top + y));
    };
    const QByteArray png = analysis::EncodePng(size, draw, 1);
    EXPECT_EQ(analysis::EncodePng(size, draw, 3), png);
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format() == QImage::Format_Indexed8, GetParam().indexed) << decoded.format();
    EXPECT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) == want);
}

INSTANTIATE_TEST_SUITE_P(Colours, EncodePng, testing::ValuesIn(kPngColours),
                         [](const testing::TestParamInfo<PngColours>& row) {
                             return std::string(row.param.name);
                         });

TEST(MapCommandToStdout, RefusesATerminal)
{
    const CliRun run = Cli({"map", "1", "2", "30", "4", "5", "60", "-o", "-"}, true);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "trilab-cli: -o -: standard output is a terminal; redirect it, or give a file");
    EXPECT_EQ(run.out, "");
}

TEST(Help, EveryCommandHasIt)
{
    for (const char* command : {"check", "bench", "map", "agree"}) {
        const CliRun run = Cli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(command), std::string::npos) << run.out;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

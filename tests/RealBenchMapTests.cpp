// bench and map with real coordinates: what each method gets, input rounding reported, and the
// map's legend counts, on standard output too, equal to a count made point by point.

#include "CliRun.h"
#include "analysis/MapOptions.h"
#include "analysis/Methods.h"
#include "drawing/Map.h"
#include "geometry/ExactDouble.h"
#include "geometry/RealNumbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

double Hex(const nlohmann::json& text)
{
    const geometry::RealReading r = geometry::ReadReal(text.get<std::string>());
    EXPECT_TRUE(r.Ok() && r.exact) << text;
    return r.value;
}

// A row of bench's table, found by its method's name at the start of a line, its runs of
// spaces as one.
std::string TableRow(const std::string& table, const std::string& method)
{
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(method + " ", 0) == 0) {
            std::string single;
            for (const char c : line)
                if (c != ' ' || single.empty() || single.back() != ' ')
                    single += c;
            return single;
        }
    return {};
}

struct RealBenchCase {
    const char* name;
    std::vector<std::string> triangle, point;
    std::string readAs;       // a line the table shows under the triangle ("" for none)
    std::string areaNote;     // what area's row says of input rounding ("" for nothing)
    std::string exactVerdict; // exact's verdict, for the doubles
};

// Worked out by hand: 0.1 + 0.9 is 1 + 2^-55 as doubles (beyond the edge x + y = 1) and below 1
// as floats; 0x1p-2 is exact in both; 1e300 overflows float.
const RealBenchCase kRealBenchCases[] = {
    {"decimal_beyond_the_edge_that_float_moves_inside",
     {"0", "0", "1", "0", "0", "1"},
     {"0.1", "0.9"},
     "0.9 is read as 0.90000000000000002220446049250313080847263336181640625 (0x1.ccccccccccccdp-1)",
     "(input rounding: float moves the point from outside to inside)",
     "outside"},
    {"hex_floats_float_holds", {"0", "0", "1", "0", "0", "0x1p0"}, {"0x1p-2", "0x1p-2"}, "", "", "inside"},
    {"near_overflow_is_reported_not_a_crash",
     {"0", "0", "1e300", "0", "0", "1e300"},
     {"1e299", "1e299"},
     "1e299 is read as ",
     "(input rounding: float overflows a coordinate to infinity)",
     "inside"},
};

class RealBench : public testing::TestWithParam<RealBenchCase> {};

TEST_P(RealBench, TableShowsTheDoublesAndTheFloatRounding)
{
    const RealBenchCase& c = GetParam();
    std::vector<std::string> args{
        "bench",     "--checks", "500", "--repetitions", "2", "--methods", "area,lines,exact,double",
        "--triangle"};
    args.insert(args.end(), c.triangle.begin(), c.triangle.end());
    args.push_back("--point");
    args.insert(args.end(), c.point.begin(), c.point.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    if (c.readAs.empty())
        EXPECT_EQ(run.out.find(" is read as "), std::string::npos) << run.out;
    else
        EXPECT_NE(run.out.find("\n" + c.readAs), std::string::npos) << run.out;
    const std::string area = TableRow(run.out, "area");
    ASSERT_FALSE(area.empty()) << run.out;
    if (c.areaNote.empty())
        EXPECT_EQ(area.find("input rounding"), std::string::npos) << area;
    else
        EXPECT_NE(area.find(c.areaNote), std::string::npos) << area;
    const std::string exact = TableRow(run.out, "exact");
    EXPECT_EQ(exact.rfind("exact " + c.exactVerdict + " ", 0), 0u) << exact;
    EXPECT_EQ(exact.find("input rounding"), std::string::npos) << "only the float methods round";
}

INSTANTIATE_TEST_SUITE_P(Cases, RealBench, testing::ValuesIn(kRealBenchCases),
                         [](const testing::TestParamInfo<RealBenchCase>& row) {
                             return std::string(row.param.name);
                         });

// JSON and CSV say the same: the doubles in hex, each row's input rounding, and in CSV a column
// that only runs of doubles have.
TEST(RealBenchFormats, JsonAndCsvCarryTheDoublesAndTheRounding)
{
    const std::vector<std::string> common{"bench", "--checks",  "500",        "--repetitions",
                                          "2",     "--methods", "area,exact", "--triangle",
                                          "0",     "0",         "1",          "0",
                                          "0",     "1",         "--point",    "0.1",
                                          "0.9"};
    std::vector<std::string> json = common, csv = common;
    json.insert(json.end(), {"--format", "json"});
    csv.insert(csv.end(), {"--format", "csv"});
    const CliRun j = Cli(json), c = Cli(csv);
    ASSERT_EQ(j.status, 0) << j.err;
    ASSERT_EQ(c.status, 0) << c.err;
    const nlohmann::json parsed = nlohmann::json::parse(j.out);
    EXPECT_EQ(parsed["points_hex"][0][0], "0x1.999999999999ap-4");
    EXPECT_EQ(parsed["points"][0][0].get<double>(), 0.1);
    const nlohmann::json& area = parsed["methods"][0];
    ASSERT_EQ(area["method"], "area");
    EXPECT_EQ(area["input_rounding"]["points"], 1);
    EXPECT_EQ(area["verdict"], "inside");
    EXPECT_FALSE(parsed["methods"][2].contains("input_rounding"))
        << parsed["methods"][2]; // exact, after loop

    std::istringstream lines(c.out);
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    EXPECT_TRUE(header.ends_with(",cpu_share,input_rounding_points")) << header;
    EXPECT_TRUE(first.starts_with("area,") && first.ends_with(",1")) << first;
}

// bench counts input rounding by check's rule: float(1e-50) is 0, which takes a point of edge
// A-B to vertex A, along the boundary: not input rounding.
TEST(RealBenchFormats, AMoveAlongTheBoundaryIsNotInputRounding)
{
    const CliRun run =
        Cli({"bench", "--checks", "500", "--repetitions", "2", "--methods", "area", "--triangle", "0", "0",
             "1", "0", "0", "1", "--point", "1e-50", "0", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json parsed = nlohmann::json::parse(run.out);
    ASSERT_EQ(parsed["methods"][0]["method"], "area");
    EXPECT_FALSE(parsed["methods"][0].contains("input_rounding")) << parsed["methods"][0];
}

// Random points of a real triangle lie in its bounding box as doubles, and each method's count
// of inside is what it says at those very points.
TEST(RealBenchFormats, RandomPointsFillTheRealBoxAndTheCountsAreTheMethodsAnswers)
{
    const CliRun run = Cli({"bench",
                            "--checks",
                            "200",
                            "--repetitions",
                            "2",
                            "--methods",
                            "area,exact,double",
                            "--triangle",
                            "0.25",
                            "0.5",
                            "3.75",
                            "0.125",
                            "1.5",
                            "2.875",
                            "--random-points",
                            "60",
                            "--seed",
                            "9",
                            "--format",
                            "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    const geometry::RealTriangle t{0.25, 0.5, 3.75, 0.125, 1.5, 2.875};
    ASSERT_EQ(j["points_hex"].size(), 60u);
    std::vector<std::pair<double, double>> points;
    bool fractions = false;
    for (const nlohmann::json& p : j["points_hex"]) {
        const double x = Hex(p[0]), y = Hex(p[1]);
        EXPECT_TRUE(x >= 0.25 && x <= 3.75 && y >= 0.125 && y <= 2.875) << x << " " << y;
        fractions = fractions || x != std::floor(x) || y != std::floor(y);
        points.emplace_back(x, y);
    }
    EXPECT_TRUE(fractions) << "the points are drawn as doubles, not on the integer lattice";
    for (const nlohmann::json& row : j["methods"]) {
        const analysis::Method* m = analysis::FindMethod(row["method"].get<std::string>());
        if (!m)
            continue; // the loop
        std::int64_t inside = 0;
        for (const auto& [x, y] : points)
            inside += analysis::AskReal(*m, t, x, y) == analysis::Answer::Inside;
        EXPECT_EQ(row["inside"].get<std::int64_t>(), inside) << m->name;
    }
}

class RealMap : public testing::Test {
protected:
    std::string File(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir dir;
};

struct RealWindowCase {
    const char* name;
    geometry::RealTriangle triangle; // as typed, each the shortest decimal of its double
    double originX, originY, step;
};

// Each window holds the edge x + y = c, and double's cross products get some of its points
// wrong: rounded, in consecutive doubles (2^-53 apart at 0.5) beside an edge of decimals;
// overflowed to infinity near the largest double, where float overflows too; underflowed to
// zero among subnormals, which float makes all zero.
const RealWindowCase kRealWindows[] = {
    {"edge_through_consecutive_doubles", {-7.3, -7.3, 18.9, 18.9, -7.3, 18.9}, 0.5, 0.5, 0x1p-53},
    // An origin off the diagonal: rows start from its y, columns from its x.
    {"origin_with_x_and_y_apart", {-7.3, -7.3, 18.9, 18.9, -7.3, 18.9}, 0.5, 0.5 - 0x8p-53, 0x1p-53},
    {"near_overflow", {0, 0, 1e308, 0, 0, 1e308}, 1e307, 1e307, 1e306},
    {"subnormals", {0, 0, 1e-310, 0, 0, 1e-310}, 0, 0, 2e-312},
};

class RealMapWindows : public RealMap, public testing::WithParamInterface<RealWindowCase> {};

// The counts the legend and standard output give are those of each method asked at each point
// of the window as --help defines it, and the exact panel's colours are the exact answer's (4
// pixels a point, so that the boundary is a frame, not a line); nothing overflows into a crash.
TEST_P(RealMapWindows, CountsEqualADirectCountAtTheSamePoints)
{
    const RealWindowCase& c = GetParam();
    const std::string file = File("real.png");
    const std::vector<std::string> methods{"area", "lines", "exact", "double", "boost-covered-by"};
    std::vector<std::string> args{"map"};
    for (const double v : c.triangle)
        args.push_back(analysis::ShortestDecimal(v));
    args.insert(args.end(),
                {"--origin", analysis::ShortestDecimal(c.originX), analysis::ShortestDecimal(c.originY),
                 "--step", geometry::HexFloat(c.step), "--size", "64", "48", "--zoom", "4", "--methods",
                 "area,lines,exact,double,boost-covered-by", "--format", "json", "-o", file});
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["hex"]["step"], geometry::HexFloat(c.step));

    analysis::MapOptions o;
    o.window = analysis::RealWindow{c.triangle, c.originX, c.originY, c.step};
    o.width = 64;
    o.height = 48;
    o.zoom = 4;
    for (const std::string& name : methods)
        o.methods.push_back(analysis::FindMethod(name));
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);

    ASSERT_EQ(j["methods"].size(), methods.size());
    for (std::size_t m = 0; m < methods.size(); ++m) {
        const analysis::Method& method = *o.methods[m];
        std::array<std::int64_t, analysis::kAnswerKinds> answers{};
        std::int64_t disagrees = 0, inputRounding = 0;
        for (std::int32_t jy = 0; jy < o.height; ++jy)
            for (std::int32_t ix = 0; ix < o.width; ++ix) {
                const double x = std::fma(ix, c.step, c.originX), y = std::fma(jy, c.step, c.originY);
                const analysis::Answer answer = analysis::AskReal(method, c.triangle, x, y);
                const geometry::ExactAnswer exact = geometry::ClassifyExactly(c.triangle, x, y);
                ++answers[static_cast<std::size_t>(answer)];
                // Where float(x) moved the point, the answer is for another one: not a disagreement.
                const bool moved = !analysis::IsError(answer) && method.input == analysis::Input::Float &&
                                   analysis::IsInputRounding(c.triangle, x, y, exact.region);
                inputRounding += moved;
                disagrees += !analysis::IsError(answer) && !moved &&
                             !analysis::Agrees(answer, exact, method.boundary, c.triangle);
                if (moved) {
                    // Input rounding's mark, over the answer's colour at the centre of its block.
                    const QColor shown(image.pixel(drawing::PixelAt(layout, o, m, ix, jy) + QPoint(2, 2)));
                    ASSERT_EQ(shown, drawing::colors::kInputRounding) << methods[m] << " " << ix << "," << jy;
                }
                if (method.family == analysis::Family::Exact) {
                    // The centre of the point's block: inside the boundary's frame.
                    const QColor shown(image.pixel(drawing::PixelAt(layout, o, m, ix, jy) + QPoint(2, 2)));
                    ASSERT_EQ(shown,
                              exact.InClosedTriangle() ? drawing::colors::kInside : drawing::colors::kOutside)
                        << ix << "," << jy;
                }
            }
        const nlohmann::json& row = j["methods"][m];
        using analysis::Answer;
        EXPECT_EQ(row["method"], methods[m]);
        EXPECT_EQ(row["inside"].get<std::int64_t>(), answers[static_cast<std::size_t>(Answer::Inside)])
            << methods[m];
        EXPECT_EQ(row["outside"].get<std::int64_t>(), answers[static_cast<std::size_t>(Answer::Outside)])
            << methods[m];
        EXPECT_EQ(row["division_by_zero"].get<std::int64_t>(),
                  answers[static_cast<std::size_t>(Answer::DivisionByZero)])
            << methods[m];
        EXPECT_EQ(row["invalid_operation"].get<std::int64_t>(),
                  answers[static_cast<std::size_t>(Answer::InvalidOperation)])
            << methods[m];
        EXPECT_EQ(row["disagrees"].get<std::int64_t>(), disagrees) << methods[m];
        EXPECT_EQ(row["input_rounding"].get<std::int64_t>(), inputRounding) << methods[m];
        EXPECT_EQ(row["points"].get<std::int64_t>(), 64 * 48) << methods[m];
        if (methods[m] == "exact") {
            EXPECT_EQ(disagrees, 0);
            EXPECT_GT(answers[static_cast<std::size_t>(Answer::Inside)], 0)
                << "the window shows the triangle";
            EXPECT_GT(answers[static_cast<std::size_t>(Answer::Outside)], 0) << "and its edge";
        }
        if (methods[m] == "double") {
            EXPECT_GT(disagrees, 0) << "the window shows what it was drawn for";
        }
    }
}

// Both paths of the exact answer's batch draw the same picture with the same counts, and those
// are the counts of each method and of the exact answer asked one point at a time. The window
// is no whole number of vectors wide, so that each row ends on a path's tail.
TEST_P(RealMapWindows, BothBatchPathsCountWhatOnePointAtATimeGives)
{
    const RealWindowCase& c = GetParam();
    analysis::MapOptions o;
    o.window = analysis::RealWindow{c.triangle, c.originX, c.originY, c.step};
    o.width = 67;
    o.height = 21;
    o.zoom = 4;
    for (const char* name : {"area", "exact", "double"})
        o.methods.push_back(analysis::FindMethod(name));
    drawing::MapCounts fastest, scalar;
    const QImage drawnFastest = drawing::RenderMap(o, &fastest);
    o.batch = geometry::BatchPath::Scalar;
    const QImage drawnScalar = drawing::RenderMap(o, &scalar);
    EXPECT_TRUE(drawnFastest == drawnScalar);
    EXPECT_EQ(fastest, scalar);

    ASSERT_EQ(fastest.panels.size(), o.methods.size());
    for (std::size_t m = 0; m < o.methods.size(); ++m) {
        const analysis::Method& method = *o.methods[m];
        ASSERT_EQ(method.boundary, analysis::Boundary::Closed) << method.name;
        drawing::MapPanelCounts expected;
        for (std::int32_t jy = 0; jy < o.height; ++jy)
            for (std::int32_t ix = 0; ix < o.width; ++ix) {
                const double x = std::get<analysis::RealWindow>(o.window).RealX(ix),
                             y = std::get<analysis::RealWindow>(o.window).RealY(jy);
                const analysis::Answer answer = analysis::AskReal(method, c.triangle, x, y);
                const geometry::ExactAnswer exact = geometry::ClassifyExactly(c.triangle, x, y);
                expected.answers.Add(answer);
                if (analysis::IsError(answer))
                    continue;
                if (method.input == analysis::Input::Float &&
                    analysis::IsInputRounding(c.triangle, x, y, exact.region))
                    ++expected.inputRounding;
                else if ((answer == analysis::Answer::Inside) != exact.InClosedTriangle())
                    ++expected.disagrees;
            }
        EXPECT_EQ(fastest.panels[m], expected) << method.name;
    }
    const drawing::MapPanelCounts& exactPanel = fastest.panels[1];
    EXPECT_GT(exactPanel.answers[analysis::Answer::Inside], 0) << "the window shows the triangle";
    EXPECT_GT(exactPanel.answers[analysis::Answer::Outside], 0) << "and its edge";
}

INSTANTIATE_TEST_SUITE_P(Cases, RealMapWindows, testing::ValuesIn(kRealWindows),
                         [](const testing::TestParamInfo<RealWindowCase>& row) {
                             return std::string(row.param.name);
                         });

// The counts on standard output, in each format, are the legend's; the table keeps map's line
// on the picture first, as it always was.
TEST_F(RealMap, LegendCountsOnStandardOutputInEachFormat)
{
    const std::string file = File("m.png");
    const std::vector<std::string> common{"map", "10",       "10", "200", "10",     "100",
                                          "150", "--origin", "0",  "0",   "--size", "220",
                                          "160", "--zoom",   "2",  "-o",  file};
    analysis::MapOptions o;
    o.methods = analysis::TheFourTests();
    o.window = analysis::IntWindow{{10, 10, 200, 10, 100, 150}};
    o.width = 220;
    o.height = 160;
    o.zoom = 2;
    drawing::MapCounts expected;
    drawing::RenderMap(o, &expected);
    using analysis::Answer;

    std::vector<std::string> table = common, csv = common, json = common;
    csv.insert(csv.end(), {"--format", "csv"});
    json.insert(json.end(), {"--format", "json"});
    const CliRun t = Cli(table), c = Cli(csv), j = Cli(json);
    ASSERT_EQ(t.status, 0) << t.err;
    ASSERT_EQ(c.status, 0) << c.err;
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(t.err + c.err + j.err, "");

    std::istringstream tableLines(t.out);
    std::string line;
    std::getline(tableLines, line);
    EXPECT_EQ(line, file + ": 916x866 pixels, points (0,0) to (219,159), zoom 2");
    std::getline(tableLines, line);
    EXPECT_EQ(line.substr(0, line.find(' ')), "method");

    std::istringstream csvLines(c.out);
    std::getline(csvLines, line);
    EXPECT_EQ(line, "method,inside,outside,division_by_zero,invalid_operation,library_error,input_rounding,"
                    "disagrees,points,"
                    "boundary");
    const nlohmann::json parsed = nlohmann::json::parse(j.out);
    ASSERT_EQ(parsed["methods"].size(), 4u);
    EXPECT_EQ(parsed["step"], 1);
    for (std::size_t m = 0; m < 4; ++m) {
        const drawing::MapPanelCounts& e = expected.panels[m];
        const std::string name(o.methods[m]->name);
        std::ostringstream csvRow;
        csvRow << name << "," << e.answers[Answer::Inside] << "," << e.answers[Answer::Outside] << ","
               << e.answers[Answer::DivisionByZero] << "," << e.answers[Answer::InvalidOperation] << ","
               << e.answers[Answer::LibraryError] << "," << e.inputRounding << "," << e.disagrees << ","
               << e.Points() << ",closed";
        std::getline(csvLines, line);
        EXPECT_EQ(line, csvRow.str());
        std::getline(tableLines, line);
        std::istringstream cells(line);
        std::string method;
        std::int64_t inside = -1, outside = -1, division = -1, invalid = -1, library = -1, rounding = -1,
                     disagrees = -1;
        cells >> method >> inside >> outside >> division >> invalid >> library >> rounding >> disagrees;
        EXPECT_EQ(method, name);
        EXPECT_EQ(inside, e.answers[Answer::Inside]) << name;
        EXPECT_EQ(division, e.answers[Answer::DivisionByZero]) << name;
        EXPECT_EQ(rounding, e.inputRounding) << name;
        EXPECT_EQ(disagrees, e.disagrees) << name;
        const nlohmann::json& row = parsed["methods"][m];
        EXPECT_EQ(row["method"], name);
        EXPECT_EQ(row["inside"].get<std::int64_t>(), e.answers[Answer::Inside]) << name;
        EXPECT_EQ(row["invalid_operation"].get<std::int64_t>(), e.answers[Answer::InvalidOperation]) << name;
        EXPECT_EQ(row["disagrees"].get<std::int64_t>(), e.disagrees) << name;
        EXPECT_EQ(row["input_rounding"].get<std::int64_t>(), e.inputRounding) << name;
    }
    EXPECT_FALSE(std::getline(csvLines, line)) << line;
}

struct WindowTextCase {
    const char* name;
    analysis::MapWindow window;
    std::int32_t width, height;
    std::string triangle, text; // MapTriangleText, MapWindowText
};

// The pictures' and the tables' words for a window: its first and last points, and the step of
// a window of doubles, even a step of 1, so that the text tells which kind it is.
const WindowTextCase kWindowTexts[] = {
    {"integer_plane", analysis::IntWindow{{10, 10, 200, 50, 60, 180}, 0, 0}, 210, 190,
     "A(10,10) B(200,50) C(60,180)", "(0,0) to (209,189)"},
    {"integer_plane_at_its_corner", analysis::IntWindow{{0, 0, 5, 0, 0, 5}, -2147483647 - 1, 2147483600}, 3,
     48, "A(0,0) B(5,0) C(0,5)", "(-2147483648,2147483600) to (-2147483646,2147483647)"},
    {"doubles_one_apart", analysis::RealWindow{{10, 10, 200, 50, 60, 180}, 0, 0, 1}, 210, 190,
     "A(10,10) B(200,50) C(60,180)", "(0,0) to (209,189), step 1"},
    {"doubles_around_a_half", analysis::RealWindow{{0.5, 0.5, 0.75, 0.5, 0.5, 0.75}, 0.5, 0.5, 0x1p-53}, 256,
     256, "A(0.5,0.5) B(0.75,0.5) C(0.5,0.75)",
     "(0.5,0.5) to (0.5000000000000283,0.5000000000000283), step 1.1102230246251565e-16"},
    {"decimals", analysis::RealWindow{{0.1, 0.1, 0.9, 0.2, 0.3, 0.8}, 0.1, 0.1, 0.25}, 3, 2,
     "A(0.1,0.1) B(0.9,0.2) C(0.3,0.8)", "(0.1,0.1) to (0.6,0.35), step 0.25"},
};

class MapWindowTexts : public testing::TestWithParam<WindowTextCase> {};

TEST_P(MapWindowTexts, NameTheTriangleAndTheWindowOfEitherKind)
{
    const WindowTextCase& c = GetParam();
    analysis::MapOptions o;
    o.window = c.window;
    o.width = c.width;
    o.height = c.height;
    EXPECT_EQ(analysis::MapTriangleText(o), c.triangle);
    EXPECT_EQ(analysis::MapWindowText(o), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapWindowTexts, testing::ValuesIn(kWindowTexts),
                         [](const testing::TestParamInfo<WindowTextCase>& row) {
                             return std::string(row.param.name);
                         });

struct SamePointsCase {
    const char* name;
    geometry::IntTriangle triangle;
    std::int32_t originX, originY;
};

// Where the lines test divides by zero and fails, a sliver, and a window that starts off the origin.
const SamePointsCase kSamePoints[] = {
    {"level_edge", {10, 10, 200, 10, 100, 150}, 0, 0},
    {"sliver", {-3, 5, 37, 6, 17, 8}, -6, -4},
    {"off_the_origin", {1000, -900, 1030, -880, 1004, -860}, 990, -905},
};

class MapSamePoints : public testing::TestWithParam<SamePointsCase> {};

// The integer plane's row forms and a window of doubles one apart over the same integers ask
// every method at the same points: the counts of each panel agree.
TEST_P(MapSamePoints, DoublesOneApartCountAsTheIntegerPlane)
{
    const SamePointsCase& c = GetParam();
    analysis::MapOptions o;
    o.width = 47;
    o.height = 45;
    o.threads = 1;
    for (const analysis::Method& m : analysis::AllMethods())
        o.methods.push_back(&m);
    o.window = analysis::IntWindow{c.triangle, c.originX, c.originY};
    drawing::MapCounts plane, doubles;
    drawing::RenderMap(o, &plane);
    geometry::RealTriangle t{};
    std::copy(c.triangle.begin(), c.triangle.end(), t.begin());
    o.window = analysis::RealWindow{t, static_cast<double>(c.originX), static_cast<double>(c.originY), 1};
    drawing::RenderMap(o, &doubles);
    ASSERT_EQ(plane.panels.size(), o.methods.size());
    EXPECT_EQ(plane, doubles);
    std::int64_t inside = 0;
    for (const drawing::MapPanelCounts& p : plane.panels)
        inside += p.answers[analysis::Answer::Inside];
    EXPECT_GT(inside, 0) << "the window shows the triangle";
}

INSTANTIATE_TEST_SUITE_P(Cases, MapSamePoints, testing::ValuesIn(kSamePoints),
                         [](const testing::TestParamInfo<SamePointsCase>& row) {
                             return std::string(row.param.name);
                         });

// A window whose steps would not be distinct doubles, or would leave the doubles, is refused
// before anything is drawn; a step of 1 and integer numbers keep the integer plane.
TEST_F(RealMap, StepOneWithIntegersIsTheIntegerMap)
{
    const std::string a = File("a.png"), b = File("b.png");
    const CliRun plain = Cli(
        {"map", "10", "10", "200", "50", "60", "180", "--origin", "0", "0", "--size", "50", "40", "-o", a});
    const CliRun stepped = Cli({"map", "10", "10", "200", "50", "60", "180", "--origin", "0", "0", "--size",
                                "50", "40", "--step", "1.0", "-o", b});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(stepped.status, 0) << stepped.err;
    EXPECT_EQ(QImage(QString::fromStdString(a)), QImage(QString::fromStdString(b)));
    EXPECT_NE(stepped.out.find("points (0,0) to (49,39), zoom"), std::string::npos) << stepped.out;
}

} // namespace

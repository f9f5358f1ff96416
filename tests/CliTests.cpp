#include "Cli.h"
#include "Map.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <climits>
#include <filesystem>
#include <map>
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

CliRun Cli(std::vector<std::string> args)
{
    args.insert(args.begin(), "trilab-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err, false});
    return {status, out.str(), err.str()};
}

struct CheckCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines; // each must appear in the output
};

const CheckCase kChecks[] = {
    {"interior", {"10", "10", "200", "50", "60", "180", "80", "80"}, {"exact    inside\n", "lines   inside"}},
    {"edge_AB",
     {"10", "10", "200", "50", "60", "180", "105", "30"},
     {"exact    on edge A-B\n", "sides   outside                           disagrees\n"}},
    {"vertex_C",
     {"10", "10", "200", "50", "60", "180", "60", "180"},
     {"exact    at vertex C\n", "lines   outside                           disagrees\n"}},
    {"outside",
     {"10", "10", "200", "50", "60", "180", "300", "300"},
     {"exact    outside\n", "area    outside"}},
    {"degenerate",
     {"0", "0", "100", "100", "200", "200", "10", "50"},
     {"exact    outside (the triangle is degenerate: collinear vertices)\n",
      "vector  Floating point division by zero   error\n"}},
    {"hex_and_negative",
     {"$A", "x0A", "200", "50", "60", "180", "-5", "-5"},
     {"A(10,10)", "exact    outside"}},
};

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
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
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
        perTest[row["test"]] += points;
    }
    ASSERT_EQ(perTest.size(), 4u);
    for (const auto& [test, total] : perTest)
        EXPECT_EQ(total, 60 * 25) << test;

    const CliRun otherSeed =
        Cli({"agree", "--triangles", "60", "--points", "25", "--seed", "12", "--format", "json"});
    EXPECT_NE(otherSeed.out, first.out);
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
        if (row["test"] == "area")
            areaInteriorDisagree = row["disagree"];
        if (row["test"] == "sides")
            sidesInteriorDisagree = row["disagree"];
    }
    EXPECT_GT(areaInteriorDisagree, 0);
    EXPECT_EQ(sidesInteriorDisagree, 0);
}

TEST(BenchCommand, TimesEveryTestAndReportsAnErrorCase)
{
    const CliRun run = Cli({"bench", "--checks", "2000", "--repetitions", "2", "--triangle", "10", "10",
                            "200", "10", "100", "150", "--point", "100", "50"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* test : {"area    inside", "sides   inside", "vector  inside"})
        EXPECT_NE(run.out.find(test), std::string::npos) << test << "\n" << run.out;
    EXPECT_NE(run.out.find("lines   error: Floating point division by zero"), std::string::npos) << run.out;

    const CliRun json = Cli({"bench", "--checks", "1000", "--repetitions", "1", "--random-points", "3",
                             "--seed", "4", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["tests"].size(), 4u);
    EXPECT_EQ(j["points"].size(), 3u);
    for (const auto& t : j["tests"]) {
        if (!t.contains("error")) {
            EXPECT_GT(t["ns_per_check"]["median"].get<double>(), 0.0) << t["test"];
        }
    }
}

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

    cli::MapOptions o;
    o.triangle = {10, 10, 200, 10, 100, 150};
    o.width = 220;
    o.height = 160;
    o.zoom = 4;
    const cli::MapLayout layout = cli::LayoutFor(o);
    const QImage image(QString::fromStdString(file));
    ASSERT_EQ(image.size(), layout.image);

    // The centre and the corner of a point's 4x4 block.
    auto colourAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(cli::PixelOf(layout, o, test, x, y) + QPoint(2, 2)));
    };
    auto cornerAt = [&](std::size_t test, int x, int y) {
        return QColor(image.pixel(cli::PixelOf(layout, o, test, x, y)));
    };
    EXPECT_EQ(colourAt(0, 100, 50), cli::colors::kInside);
    EXPECT_EQ(colourAt(0, 5, 150), cli::colors::kOutside);
    EXPECT_EQ(colourAt(3, 100, 50), cli::colors::kDivisionByZero);
    EXPECT_EQ(colourAt(3, 100, 10), cli::colors::kInvalidOperation); // level with A-B
    EXPECT_EQ(colourAt(1, 100, 10), cli::colors::kDisagrees);        // the side test calls A-B outside
    EXPECT_EQ(cornerAt(1, 100, 10), cli::colors::kBoundary); // and A-B is framed as the exact boundary
    EXPECT_EQ(cornerAt(0, 100, 50), cli::colors::kInside);   // an interior point is not
}

struct BadInput {
    const char* name;
    std::vector<std::string> args;
};

const BadInput kBadInputs[] = {
    {"map_non_integer", {"map", "1", "2", "3", "4", "5", "abc", "-o", "@"}},
    {"map_missing_coordinate", {"map", "1", "2", "3", "4", "5", "-o", "@"}},
    {"map_zero_size", {"map", "1", "2", "30", "4", "5", "60", "--size", "0", "5", "-o", "@"}},
    {"map_negative_zoom", {"map", "1", "2", "30", "4", "5", "60", "--zoom", "-2", "-o", "@"}},
    {"map_too_large", {"map", "1", "2", "30", "4", "5", "60", "--size", "5000", "10", "-o", "@"}},
    {"map_unwritable", {"map", "1", "2", "30", "4", "5", "60", "-o", "/nonexistent-dir/x.png"}},
    {"map_unknown_option", {"map", "1", "2", "30", "4", "5", "60", "--colour", "red", "-o", "@"}},
    {"check_too_few", {"check", "1", "2", "3"}},
    {"check_overflow", {"check", "1", "2", "3", "4", "5", "6", "7", "2147483648"}},
    {"bench_zero_checks", {"bench", "--checks", "0"}},
    {"bench_point_and_random_points", {"bench", "--point", "1", "2", "--random-points", "3"}},
    {"bench_bad_format", {"bench", "--format", "xml"}},
    {"agree_zero_range", {"agree", "--range", "0"}},
    {"no_command", {}},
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
    EXPECT_EQ(run.err.rfind("trilab-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("--help' for usage."), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "no temporary file left behind";
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputs, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& row) {
                             return std::string(row.param.name);
                         });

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

// trilab-cli map --mesh: each point coloured by how many of the mesh's triangles claim it, and the
// counts it prints are those claims, counted directly.

#include "CliRun.h"
#include "analysis/Mesh.h"
#include "drawing/Map.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_support::Cli;

// Runs the map command on triangle meshes and checks both outputs, the JSON counts and the PNG,
// against claims worked out another way: from the picture's own pixels, from integer geometry, or
// by asking the methods point by point. The command picks the window itself, so the tests read
// origin, size, step and zoom back from the JSON before they look at a point. Input that must be
// refused is run through the same command line, with exit status 2 and an empty standard output
// expected. Meshes and pictures go under the test's temporary folder, and a mesh has to be written
// before the command is started on it.
const std::string kSample = std::string(TRILAB_EXAMPLES) + "/square.obj";

// Nothing makes the path unique beyond the fixed prefix, so tests that may run side by side need
// different names, or one overwrites the other's file.
std::string Temp(const std::string& name)
{
    return testing::TempDir() + "/mesh-map-" + name;
}

// The stream is a temporary, destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is handed to the command.
std::string Write(const std::string& name, const std::string& text)
{
    const std::string path = Temp(name);
    std::ofstream(path) << text;
    return path;
}

// Asks for JSON on standard output while the picture goes to the file the caller names with -o. A
// wrong status or a stray message is recorded without stopping the test; output that is not JSON
// makes parse throw, which ends it.
nlohmann::json MapJson(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"map", "--format", "json"};
    all.insert(all.end(), args.begin(), args.end());
    const testing_support::CliRun run = Cli(all);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return nlohmann::json::parse(run.out);
}

// The result refers into j, so j has to outlive it: callers keep the JSON in a local and do not
// pass the call's temporary.
const nlohmann::json& Row(const nlohmann::json& j, const std::string& method)
{
    for (const nlohmann::json& row : j["methods"])
        if (row["method"] == method)
            return row;
    ADD_FAILURE() << "no row for " << method;
    return j;
}

// Counts the coloured points in the picture and compares them with the JSON, so a wrong colour and
// a wrong count can't hide each other. Panels follow the order of --methods: 0 is exact, 1 is
// topleft, 2 is sides.
TEST(MeshMap, TheTopLeftPanelHasNoCrackAndNoOverlapOnTheSample)
{
    const std::string png = Temp("sample.png");
    const nlohmann::json j = MapJson({"--mesh", kSample, "--methods", "exact,topleft,sides", "-o", png});
    EXPECT_EQ(Row(j, "topleft")["cracks"], 0);
    EXPECT_EQ(Row(j, "topleft")["overlaps"], 0);
    // The closed test overlaps and the open-edged one cracks, so the colours are there to be seen.
    EXPECT_GT(Row(j, "exact")["overlaps"], 0);
    EXPECT_GT(Row(j, "sides")["cracks"], 0);

    // The layout is computed again from the values the command reported. Methods, size and zoom
    // must match the run, or PixelAt would look in the wrong place; the size check below catches a
    // layout that differs in its total size.
    analysis::MapOptions o;
    o.methods = {analysis::FindMethod("exact"), analysis::FindMethod("topleft"),
                 analysis::FindMethod("sides")};
    o.window = analysis::IntWindow{.originX = j["origin"][0], .originY = j["origin"][1]};
    o.width = j["size"][0];
    o.height = j["size"][1];
    o.zoom = j["zoom"];
    const drawing::MapLayout layout = drawing::LayoutFor(o);
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), layout.image);
    // One pixel is read per point, not a whole zoomed block, so these sums can be compared
    // directly with counts of points.
    int crackPixels = 0, overlapPixels = 0;
    // x and y are offsets into the window, starting at 0, not mesh coordinates.
    for (std::int32_t y = 0; y < o.height; ++y)
        for (std::int32_t x = 0; x < o.width; ++x) {
            const auto colourAt = [&](std::size_t panel) {
                return QColor(image.pixel(drawing::PixelAt(layout, o, panel, x, y)));
            };
            EXPECT_NE(colourAt(1), drawing::colors::kCrack) << x << " " << y;
            EXPECT_NE(colourAt(1), drawing::colors::kOverlap) << x << " " << y;
            overlapPixels += colourAt(0) == drawing::colors::kOverlap;
            crackPixels += colourAt(2) == drawing::colors::kCrack;
        }
    EXPECT_EQ(overlapPixels, Row(j, "exact")["overlaps"]);
    EXPECT_EQ(crackPixels, Row(j, "sides")["cracks"]);
}

// Whether p is on the closed segment a-b, in 64-bit integers.
bool OnSegment(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t px,
               std::int64_t py)
{
    // Equal cross products put p on the line through a and b, and the box keeps it between them.
    // For (6,4)-(0,0), the point (3,2) gives 12 == 12 and is in the box; (9,6) gives -12 == -12
    // but 9 > 6, so it is off the segment. Integers keep the comparison exact.
    return (bx - ax) * (py - ay) == (by - ay) * (px - ax) && std::min(ax, bx) <= px &&
           px <= std::max(ax, bx) && std::min(ay, by) <= py && py <= std::max(ay, by);
}

TEST(MeshMap, AClosedMethodOverlapsExactlyOnTheSharedEdgesLatticePoints)
{
    // A fan of four around (6,4) with slanted shared edges, and a fifth triangle on one outer edge.
    const std::string mesh = Write("fan.obj", "v 6 4\nv 0 0\nv 12 1\nv 13 9\nv 1 10\nv 9 -6\n"
                                              "f 1 2 3\nf 1 3 4\nf 1 4 5\nf 1 5 2\nf 2 6 3\n");
    // The four spokes from (6,4), then the outer edge that the fifth triangle shares. Eight
    // lattice points lie on them: the centre, the four outer ends (0,0), (12,1), (13,9) and
    // (1,10), and (3,2), (8,3) and (10,2) along the slanted spokes. (9,-6) is a corner of one
    // triangle only, so it is not among them.
    const std::vector<std::array<int, 4>> shared = {
        {6, 4, 0, 0}, {6, 4, 12, 1}, {6, 4, 13, 9}, {6, 4, 1, 10}, {0, 0, 12, 1}};
    const nlohmann::json j = MapJson({"--mesh", mesh, "--methods", "exact", "-o", Temp("fan.png")});
    // The loops below move by whole coordinates and use x - x0 as the window offset, which is
    // right only when neighbouring points are 1 apart.
    ASSERT_EQ(j["step"], 1);
    std::int64_t onShared = 0;
    const std::int64_t x0 = j["origin"][0], y0 = j["origin"][1], w = j["size"][0], h = j["size"][1];
    analysis::MapOptions o;
    o.methods = {analysis::FindMethod("exact")};
    o.window = analysis::IntWindow{.originX = static_cast<std::int32_t>(x0),
                                   .originY = static_cast<std::int32_t>(y0)};
    o.width = static_cast<std::int32_t>(w);
    o.height = static_cast<std::int32_t>(h);
    // The same five triangles as the file's faces, in the same order, with the 1-based indices
    // replaced by coordinates: "f 1 5 2" becomes (6,4), (1,10), (0,0).
    o.mesh = {{6, 4, 0, 0, 12, 1},
              {6, 4, 12, 1, 13, 9},
              {6, 4, 13, 9, 1, 10},
              {6, 4, 1, 10, 0, 0},
              {0, 0, 9, -6, 12, 1}};
    for (std::int64_t y = y0; y < y0 + h; ++y)
        for (std::int64_t x = x0; x < x0 + w; ++x) {
            bool on = false;
            for (const auto& e : shared)
                on = on || OnSegment(e[0], e[1], e[2], e[3], x, y);
            onShared += on;
            const drawing::MeshClaims claims = drawing::MeshClaimsAt(o, static_cast<std::int32_t>(x - x0),
                                                                     static_cast<std::int32_t>(y - y0));
            // Checked both ways: a point on a shared edge needs two claims or more, and a point
            // elsewhere must not have them.
            EXPECT_EQ(claims.claims.at(0) >= 2, on) << x << " " << y;
        }
    EXPECT_GT(onShared, 5); // the vertices, and lattice points along the slanted edges
    EXPECT_EQ(Row(j, "exact")["overlaps"], onShared);
    EXPECT_EQ(Row(j, "exact")["cracks"], 0);
}

// Reads the sample separately from the command and asks each reported method about each point of
// the reported window, so the printed counts are compared with a plain loop.
TEST(MeshMap, TheCountsAreTheClaimsCountedDirectly)
{
    const nlohmann::json j = MapJson({"--mesh", kSample, "--methods", "all", "-o", Temp("all.png")});
    std::ifstream in(kSample);
    std::stringstream text;
    text << in.rdbuf();
    const analysis::Mesh mesh =
        analysis::CheckMesh(analysis::ReadMeshFile(text.str(), analysis::MeshFormat::Obj, kSample), kSample);
    std::vector<geometry::IntTriangle> triangles;
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
        triangles.push_back(mesh.IntTriangleOf(t));
    const std::int32_t x0 = j["origin"][0], y0 = j["origin"][1], w = j["size"][0], h = j["size"][1];
    // The rows come from the command's answer, so whatever "all" stands for is covered without a
    // list here that would have to be kept up to date.
    for (const nlohmann::json& row : j["methods"]) {
        const analysis::Method& method = *analysis::FindMethod(row["method"].get<std::string>());
        std::int64_t once = 0, cracks = 0, overlaps = 0, outside = 0;
        for (std::int32_t y = y0; y < y0 + h; ++y)
            for (std::int32_t x = x0; x < x0 + w; ++x) {
                const int claims = analysis::ClaimCount(method, triangles, analysis::IntPoint{x, y});
                // The sample is the square from (0,0) to (40,40): its inside is off its sides.
                const bool inside = 0 < x && x < 40 && 0 < y && y < 40;
                // Each point falls in exactly one of the four sums. With no claim it is a crack
                // strictly inside the square and outside otherwise: an unclaimed (0,20) on the
                // outline is therefore counted as outside.
                once += claims == 1;
                overlaps += claims >= 2;
                cracks += claims == 0 && inside;
                outside += claims == 0 && !inside;
            }
        EXPECT_EQ(row["once"], once) << method.name;
        EXPECT_EQ(row["cracks"], cracks) << method.name;
        EXPECT_EQ(row["overlaps"], overlaps) << method.name;
        EXPECT_EQ(row["outside"], outside) << method.name;
        // Widened before the multiplication, so the product is formed in 64 bits.
        EXPECT_EQ(row["points"], std::int64_t{w} * h) << method.name;
    }
}

TEST(MeshMap, AMeshOfDoublesGetsAPowerOfTwoStep)
{
    const std::string mesh = Write("real.obj", "v 0 0\nv 0.5 0\nv 0.5 0.25\nv 0 0.25\nf 1 2 3\nf 1 3 4\n");
    const nlohmann::json j = MapJson({"--mesh", mesh, "--methods", "topleft", "-o", Temp("real.png")});
    const double step = j["step"];
    int exponent = 0;
    // frexp returns a fraction from 0.5 up to but not including 1, and exactly 0.5 only for a
    // power of two: 0.0078125 is 0.5 x 2^-6.
    EXPECT_EQ(std::frexp(step, &exponent), 0.5) << step;
    // The mesh is 0.5 wide, so a step below 0.01 puts more than 50 steps across it.
    EXPECT_LT(step, 0.01);
    EXPECT_EQ(Row(j, "topleft")["cracks"], 0);
    EXPECT_EQ(Row(j, "topleft")["overlaps"], 0);
    EXPECT_GT(Row(j, "topleft")["once"], 0);
}

TEST(MeshMap, ABadMeshGetsTheReadersErrorWithFileLineAndColumn)
{
    // The face is the fourth line and its 9 is the seventh character, which gives the 4:7 expected
    // below.
    const std::string mesh = Write("bad.obj", "v 0 0\nv 1 0\nv 0 1\nf 1 2 9\n");
    const testing_support::CliRun run = Cli({"map", "--mesh", mesh, "-o", Temp("bad.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(mesh + ":4:7: vertex 9 is not one of the 3 read so far\n"), std::string::npos)
        << run.err;
}

TEST(MeshMap, APipeIsRefusedSinceTheHelperReadsTheMeshAgain)
{
    const std::string path = Temp("fifo.obj");
    // A pipe left by an earlier run would make mkfifo fail, since it does not replace an existing
    // path.
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Nobody opens the writing end, so an ordinary blocking open for reading would hang here; the
    // command has to notice the pipe before that.
    const testing_support::CliRun run = Cli({"map", "--mesh", path, "-o", Temp("fifo.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("map: " + path + " is a pipe, which cannot be read twice"), std::string::npos)
        << run.err;
    std::remove(path.c_str());
}

// A command line to refuse and a part of the error it must give; the name becomes the end of the
// test's name.
struct BadMap {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

class MeshMapRefuses : public testing::TestWithParam<BadMap> {};

TEST_P(MeshMapRefuses, InOneLineWithUsage)
{
    const testing_support::CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Counting line ends catches extra output that the search for the message would let through.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err; // the error and the usage
}

// Copies kSample, so it has to stay below it: globals of one source file are initialised in the
// order they are defined. The "@" is passed to the command as it stands.
const BadMap kBadMaps[] = {
    {"a_missing_file",
     {"map", "--mesh", "/nonexistent/m.obj", "-o", "@"},
     "map: cannot read /nonexistent/m.obj"},
    {"a_triangle_and_a_mesh",
     {"map", "0", "0", "10", "0", "0", "10", "--mesh", kSample, "-o", "@"},
     "map: give the triangle's six coordinates or --mesh, not both"},
    {"neither",
     {"map", "-o", "@"},
     "map: give the triangle's six coordinates X1 Y1 X2 Y2 X3 Y3, or --mesh FILE"},
};

// googletest accepts only letters, digits and underscores in these names, and no two may be equal.
INSTANTIATE_TEST_SUITE_P(Runs, MeshMapRefuses, testing::ValuesIn(kBadMaps),
                         [](const testing::TestParamInfo<BadMap>& row) { return row.param.name; });

} // namespace

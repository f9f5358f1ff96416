// Meshes from files: hostile files refused with their line and column, the readers' round trips,
// and on hand-made meshes each rule's cracks and overlaps, and top-left's one claim per point.

#include "analysis/Mesh.h"
#include "analysis/Random64.h"
#include "analysis/Threads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace {

using analysis::MeshFormat;

// Feeds mesh text in three formats through the reader and the checker, then counts how many
// triangles claim points placed on shared edges, at inner vertices and inside triangles. Bad text
// must end in an error that names its place, and good text must give the same doubles and
// triangles back. The seam tests build square grids as OBJ text, so their meshes pass through the
// same reading and checking as a user's file. Expected counts come from the grid's simple
// geometry, and the results must not change with the number of threads or the size of the chunks.
struct HostileCase {
    const char* name;
    // Handed to the reader as it is, so a case can pair a text with the format whose error it
    // wants.
    MeshFormat format;
    // A std::string and not a C string, since one case holds a zero byte in the middle.
    std::string text;
    std::string message; // what the error says, after "m:"
};

const std::string kSquare = "v 0 0\nv 4 0\nv 4 4\nv 0 4\n";

// Makes 101 words, the "v" included. Word n begins at column 2n - 1, so the 65th, the first beyond
// 64, is at column 129, where the error is expected.
const std::string kHundredWords = [] {
    std::string line = "v";
    for (int i = 0; i < 100; ++i)
        line += " 0";
    return line + "\n";
}();

// Messages are searched for as substrings, so several stop early. A relative index counts back
// from the last vertex: with four read, -4 is the first and -5 has none. In the merged case vertex
// 5 repeats the coordinates of vertex 2, so "f 1 5 3" is "f 1 2 3" again. In the folded case the
// shared edge does run in opposite directions, yet (3,1) lies on the same side of it as (4,0). The
// zero byte needs an explicit length, as a plain literal would end there; 12 leaves out the last
// newline.
const HostileCase kHostile[] = {
    {"index_beyond_the_vertices", MeshFormat::Obj, kSquare + "f 1 2 5\n",
     "m:5:7: vertex 5 is not one of the 4"},
    {"index_zero", MeshFormat::Obj, kSquare + "f 0 1 2\n", "m:5:3: vertex 0 is not one of the 4"},
    {"relative_index_before_the_first", MeshFormat::Obj, kSquare + "f -1 -2 -5\n",
     "m:5:9: vertex -5 is not one"},
    {"off_index_beyond", MeshFormat::Off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
     "m:6:7: '3' is not a vertex index, 0 to 2"},
    {"nan_coordinate", MeshFormat::Obj, "v 0 nan\n", "m:1:5: 'nan' is not finite"},
    {"infinite_z", MeshFormat::Obj, "v 0 0 -inf\n", "m:1:7: '-inf' is not finite"},
    {"beyond_the_largest_double", MeshFormat::Off, "OFF\n1 0 0\n1e999 0 0\n",
     "m:3:1: '1e999' is out of range"},
    {"wkt_nan", MeshFormat::Wkt, "TIN (((0 0, 1 0, NaN 1, 0 0)))", "m:1:18: 'NaN' is not finite"},
    {"not_a_number", MeshFormat::Obj, "v 0 1,5\n", "m:1:5: '1,5' is not a number"},
    {"huge_vertex_count", MeshFormat::Off, "OFF\n99999999999 1 0\n",
     "m:2:1: 99999999999 vertices is more than"},
    {"count_beyond_64_bits", MeshFormat::Off, "OFF\n3 99999999999999999999 0\n",
     "m:2:3: '99999999999999999999' is not a count"},
    {"fewer_faces_than_stated", MeshFormat::Off, "OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
     "the header states 3 vertices and 2 faces"},
    {"more_faces_than_stated", MeshFormat::Off, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n3 0 2 1\n",
     "m:7:1: more than the 3 vertices and 1 faces the header states"},
    {"a_line_of_a_hundred_words", MeshFormat::Obj, kHundredWords, "m:1:129: more than 64 words on a line"},
    {"obj_face_of_four", MeshFormat::Obj, kSquare + "f 1 2 3 4\n",
     "m:5:1: a face of 4 vertices: only triangles"},
    {"off_face_of_four", MeshFormat::Off, "OFF\n4 1 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n4 0 1 2 3\n",
     "m:7:1: a face of 4 vertices: only triangles"},
    {"wkt_square", MeshFormat::Wkt, "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 1, 0 0)))",
     "m:1:37: a ring of more than four points"},
    {"wkt_point_of_five_numbers", MeshFormat::Wkt, "TIN (((0 0, 1 0 0 0 0 0 0 0, 0 1, 0 0)))",
     "m:1:13: a point is 2 to 4 numbers (x y, z and m dropped), not more"},
    {"wkt_ring_not_closed", MeshFormat::Wkt, "TIN (((0 0, 1 0, 0 1, 1 1)))",
     "m:1:7: the ring does not close"},
    {"wkt_hole", MeshFormat::Wkt, "POLYGON ((0 0, 9 0, 0 9, 0 0), (1 1, 2 1, 1 2, 1 1))",
     "m:1:30: a triangle has one ring, not holes"},
    {"wkt_trailing", MeshFormat::Wkt, "TIN (((0 0, 1 0, 0 1, 0 0))) x", "m:1:30: 'x' after the end"},
    {"wkt_ends_early", MeshFormat::Wkt, "TIN (((0 0, 1 0, 0 1, 0 0)),", "the geometry ends early"},
    {"a_line_string", MeshFormat::Wkt, "LINESTRING (0 0, 1 1)", "m:1:1: 'LINESTRING': a TIN, MULTIPOLYGON"},
    {"crlf_error_column", MeshFormat::Obj, "v 0 0\r\nv 1 0\r\nv x 1\r\n", "m:3:3: 'x' is not a number"},
    {"bom_then_error", MeshFormat::Obj, "\xEF\xBB\xBFv 0 0\nw\n", "m:2:1: 'w' is not a statement"},
    {"a_control_character", MeshFormat::Obj, std::string("v 0 0\nv 1\0 0\n", 12),
     "m:2:4: a control character"},
    {"empty_file", MeshFormat::Obj, "", "m:1: no triangle in the file"},
    {"empty_off", MeshFormat::Off, "", "m:1: empty"},
    {"empty_wkt", MeshFormat::Wkt, "\n\n", "m:1: empty"},
    {"only_comments", MeshFormat::Obj, "# nothing\n", "m:1: no triangle"},
    {"non_manifold", MeshFormat::Obj, kSquare + "v 2 -4\nf 1 2 3\nf 2 1 4\nf 1 2 5\n",
     "m:8: the edge (0, 0)-(4, 0) is in a third triangle (those of line 6 and line 7 have it)"},
    {"repeated", MeshFormat::Obj, kSquare + "f 1 2 3\nf 2 3 1\n", "m:6: the triangle of line 5 again"},
    {"repeated_as_merged_vertices", MeshFormat::Obj, kSquare + "v 4 0\nf 1 2 3\nf 1 5 3\n",
     "m:7: the triangle of line 6 again"},
    {"repeated_in_wkt", MeshFormat::Wkt,
     "TIN (((0 0, 1 0, 0 1, 0 0)),\n((1 0, 1 1, 0 1, 1 0)), ((0 1, 0 0, 1 0, 0 1)))",
     "m:2:26: the triangle of line 1, column 7 again"},
    {"degenerate_on_a_line", MeshFormat::Obj, kSquare + "v 2 2\nf 1 3 5\n",
     "m:6: a degenerate triangle: its corners (0, 0), (4, 4) and (2, 2) are on one line"},
    {"degenerate_repeated_corner", MeshFormat::Obj, kSquare + "f 1 2 1\n", "m:5: a degenerate triangle: two"},
    {"same_direction", MeshFormat::Obj, kSquare + "f 1 2 3\nf 1 3 4\nf 3 4 2\n",
     "runs the same way as in the triangle of line"},
    {"folded_over_its_edge", MeshFormat::Obj, kSquare + "v 3 1\nf 1 2 3\nf 1 3 5\n",
     "m:7: the triangle turns the other way from the triangle of line 6, on the same side"},
    {"inconsistent_orientation", MeshFormat::Obj, kSquare + "f 1 2 3\nf 1 4 3\n",
     "m:6: the edge (0, 0)-(4, 4) runs the same way"},
};

class HostileMesh : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileMesh, IsRefusedWithItsPlace)
{
    const HostileCase& c = GetParam();
    try {
        // Both calls are inside the try, because a case passes whichever of the two refuses it.
        // The name "m" is what the expected places begin with.
        analysis::CheckMesh(analysis::ReadMeshFile(c.text, c.format, "m"), "m");
        ADD_FAILURE() << "read without an error";
    } catch (const analysis::MeshError& e) {
        // Only a MeshError counts as a refusal; an exception of another type leaves the handler
        // and fails the test.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, HostileMesh, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& row) { return row.param.name; });

// The second text is the same square with a byte order mark, CRLF ends, comments, third
// coordinates on some vertices, and statements that add no geometry. "vt" must not count as a
// vertex, or the relative indices would shift: with four vertices -2 is the third and -1 the
// fourth, so its faces are 1 2 3 and 1 3 4 again.
TEST(MeshReading, CrlfBomCommentsAndFaceFormsReadAsPlainText)
{
    const analysis::MeshFile plain =
        analysis::ReadMeshFile(kSquare + "f 1 2 3\nf 1 3 4\n", MeshFormat::Obj, "m");
    const analysis::MeshFile dressed = analysis::ReadMeshFile(
        "\xEF\xBB\xBF# a square\r\nv 0 0 7\r\nv 4 0 7\r\nvt 0 0\r\nv 4 4\r\nv 0 4 # last\r\n"
        "g square\r\nf 1/1 2/1/1 -2//1\r\nf 1 -2 -1\r\n",
        MeshFormat::Obj, "m");
    EXPECT_EQ(dressed.vertices, plain.vertices);
    EXPECT_EQ(dressed.triangles, plain.triangles);
    // Lines are those of the file, counting the comment, "vt" and "g" lines, so the faces are on 8
    // and 9.
    EXPECT_EQ(dressed.lines, (std::vector<std::int64_t>{8, 9}));
}

TEST(MeshReading, NumbersAreTheNearestDoubles)
{
    const analysis::MeshFile m = analysis::ReadMeshFile(
        "TIN Z (((0.1 0x1.8p1 5, 1e-310 -0 5, 3 4 5, 0.1 0x1.8p1 5)))", MeshFormat::Wkt, "m");
    // The ring has four points, but the last only closes it and adds no vertex.
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.vertices[0].x, 0.1);
    // The hex float 0x1.8p1 is 1.5 x 2, exactly 3.
    EXPECT_EQ(m.vertices[0].y, 3.0);
    // Below the smallest normal double, so a reader that flushes such numbers to zero, or takes
    // them for out of range, fails here.
    EXPECT_EQ(m.vertices[1].x, 1e-310);
    // -0.0 == 0.0 holds, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(m.vertices[1].y));
}

// Coordinates that a short decimal does not hold: each written as a hex float, read back the same.
analysis::MeshFile Awkward()
{
    // Includes a subnormal, a negative zero, the double just above 1 and the largest finite
    // double. The triangles use corners 0 and 2 in opposite directions. This goes to the writer
    // and reader without CheckMesh, so only the numbers and the corner order matter.
    analysis::MeshFile m;
    m.vertices = {
        {0.1, 1.0 / 3}, {1e-310, -0.0}, {std::nextafter(1.0, 2.0), 7}, {-2.5e20, 0x1.fffffffffffffp1023}};
    m.triangles = {{0, 1, 2}, {2, 3, 0}};
    m.lines = {0, 0};
    return m;
}

class MeshRoundTrip : public testing::TestWithParam<MeshFormat> {};

// Writes the mesh in one format and reads it back in the same one, so a writer and a reader that
// disagree show up as a changed corner.
TEST_P(MeshRoundTrip, GivesTheSameTriangles)
{
    const analysis::MeshFile m = Awkward();
    const analysis::MeshFile back =
        analysis::ReadMeshFile(analysis::WriteMeshFile(m, GetParam()), GetParam(), "m");
    ASSERT_EQ(back.triangles.size(), m.triangles.size());
    // Compared corner by corner through the indices, not vertex table against vertex table: WKT
    // repeats coordinates in its rings and has no vertex numbers, so the numbering may come back
    // different.
    for (std::size_t t = 0; t < m.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const analysis::RealPoint a = m.vertices[static_cast<std::size_t>(m.triangles[t][k])];
            const analysis::RealPoint b = back.vertices[static_cast<std::size_t>(back.triangles[t][k])];
            EXPECT_EQ(a, b) << t << " " << k;
            // Equality treats the two zeros as the same, so the sign is checked separately.
            EXPECT_EQ(std::signbit(a.y), std::signbit(b.y));
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshRoundTrip,
                         testing::Values(MeshFormat::Obj, MeshFormat::Off, MeshFormat::Wkt),
                         [](const testing::TestParamInfo<MeshFormat>& row) {
                             // The format's description becomes part of the test's name, so it
                             // must keep to letters, digits and underscores and differ between
                             // formats.
                             return std::string(analysis::Describe(row.param));
                         });

// A square of n x n cells of `size`, each cut along a diagonal, scaled by `scale`; the triangles
// turn counter-clockwise with y up, or clockwise where `reverse` holds.
analysis::Mesh Square(int n, int size, double scale = 1, bool reverse = false)
{
    std::string obj;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Two doubles at 17 significant digits take at most 24 characters each, so the line
            // fits with room to spare.
            char line[80];
            // 17 significant digits are enough to read any double back unchanged. The product i *
            // size is formed in integers first, so vertices of one column get the same x to the
            // last bit.
            std::snprintf(line, sizeof line, "v %.17g %.17g\n", i * size * scale, j * size * scale);
            obj += line;
        }
    // OBJ numbers vertices from 1, and a row holds n + 1 of them: for n = 4, the vertex (1,2) is 2
    // x 5 + 1 + 1 = 12.
    const auto v = [&](int i, int j) { return std::to_string(j * (n + 1) + i + 1); };
    // The cut runs from (i,j) to (i+1,j+1). The first triangle passes it downwards and the second
    // upwards, as CheckMesh demands of a shared edge; swapping b and c in both turns them over
    // together and keeps that true.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            for (const auto& [a, b, c] : {std::array{v(i, j), v(i + 1, j), v(i + 1, j + 1)},
                                          std::array{v(i, j), v(i + 1, j + 1), v(i, j + 1)}})
                obj += "f " + a + " " + (reverse ? c : b) + " " + (reverse ? b : c) + "\n";
    return analysis::CheckMesh(analysis::ReadMeshFile(obj, MeshFormat::Obj, "square"), "square");
}

// Asks a single method, so the counts have one entry, and at(0) throws instead of reading past the
// end if there is none. Tests that give no number of points get 3000, which their expected totals
// rely on.
analysis::SeamCounts CountOne(const analysis::Mesh& mesh, const char* method, std::int64_t points = 3000)
{
    const std::vector<const analysis::Method*> methods{analysis::FindMethod(method)};
    return analysis::CountMeshSeams(mesh, methods, 7, points, 0).counts.at(0);
}

// A method that claims every point: on two triangles far apart, which one cell of the index
// holds, each point is claimed once, by its own triangle, since the other's asked box does not
// reach it. Counting the whole cell would call every point an overlap.
TEST(MeshSeams, ATriangleIsAskedOnlyWithinItsBox)
{
    // The check ignores its eight numbers and returns true, so whatever keeps a claim count down
    // to one must come from the counting and not from the method.
    const analysis::Method everywhere{.name = "everywhere",
                                      .caption = "everywhere",
                                      .family = analysis::Family::Peer,
                                      .input = analysis::Input::Double,
                                      .mayThrow = true,
                                      .boundary = analysis::Boundary::Closed,
                                      .check =
                                          analysis::DoubleCheck{[](double, double, double, double, double,
                                                                   double, double, double) { return true; }}};
    // A hand-built method is checked for consistency before use; with a fault in it the counts
    // below would mean nothing.
    ASSERT_EQ(analysis::MethodFault(everywhere), "");
    // Holds the address of the local above, which therefore has to outlive the counting.
    const std::vector<const analysis::Method*> methods{&everywhere};
    // The boxes are [0,10] x [0,10] and [1000,1010] x [1000,1010]. A point such as (3,3) is in the
    // first alone, so it gets one claim although the check would say yes for both.
    const analysis::Mesh mesh = analysis::CheckMesh(
        analysis::ReadMeshFile("v 0 0\nv 10 0\nv 0 10\nv 1000 1000\nv 1010 1000\nv 1000 1010\n"
                               "f 1 2 3\nf 4 5 6\n",
                               MeshFormat::Obj, "far"),
        "far");
    const analysis::SeamCounts c = analysis::CountMeshSeams(mesh, methods, 7, 500, 0).counts.at(0);
    EXPECT_GT(c.points, 0);
    // The check for a positive number of points comes first, since 0 == 0 would pass with nothing
    // counted.
    EXPECT_EQ(c.watertight, c.points);
    EXPECT_EQ(c.overlaps, 0);
}

// A grid of 4 x 4 cells has 2 x 16 = 32 triangles and 3 x 3 = 9 vertices off the outline. Edges on
// the outline belong to one triangle and are not shared.
TEST(MeshCheck, FindsTheSharedEdgesAndTheVerticesInside)
{
    const analysis::Mesh m = Square(4, 10);
    EXPECT_EQ(m.triangles.size(), 32u);
    EXPECT_EQ(m.shared.size(), 40u); // 3 x 4 horizontal, 3 x 4 vertical, 16 diagonals
    EXPECT_EQ(m.inner.size(), 9u);
    EXPECT_TRUE(m.integers);
    // Scaled by 0.1 the coordinates include 0.1, so the mesh no longer counts as integer.
    EXPECT_FALSE(Square(2, 1, 0.1).integers);
}

// Two thirds of the points are on a shared edge or at a vertex inside; the rest inside a triangle.
TEST(MeshSeams, ClosedOverlapsOpenCracksTopLeftIsWatertight)
{
    // One mesh turns counter-clockwise, one clockwise, and one has coordinates that are not
    // integers, so the results can't depend on the direction or on integer input.
    for (const analysis::Mesh& mesh : {Square(4, 10), Square(4, 10, 1, true), Square(3, 7, 0.1)}) {
        const analysis::SeamCounts exact = CountOne(mesh, "exact");
        EXPECT_EQ(exact.points, 3000);
        EXPECT_EQ(exact.cracks, 0);
        // The 2000 points on seams. The closed test claims a point within a shared edge twice, and
        // a vertex inside six times, as six triangles meet there in this grid; either way it is
        // one overlap.
        EXPECT_EQ(exact.overlaps, 2000);
        const analysis::SeamCounts open = CountOne(mesh, "boost-within");
        // The same 2000 points, seen from the other side: a test that leaves out its edges claims
        // none of them.
        EXPECT_EQ(open.cracks, 2000);
        EXPECT_EQ(open.overlaps, 0);
        const analysis::SeamCounts topLeft = CountOne(mesh, "topleft");
        EXPECT_TRUE(topLeft.Watertight()) << topLeft.cracks << " cracks, " << topLeft.overlaps << " overlaps";
    }
}

// A square of n x n cells with every vertex inside moved at random by up to a quarter of a
// cell, in decimals of `places` places: the cells stay convex, the orientation consistent.
analysis::Mesh Jittered(std::uint64_t seed, int n, int places)
{
    // The mesh follows from the seed, so a failing one can be built again from the number in the
    // message.
    analysis::Random64 random(seed);
    const double scale = std::pow(10.0, places);
    std::string obj;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // Vertices on the outline stay put, so the union remains the same square.
            const bool inside = i > 0 && j > 0 && i < n && j < n;
            const auto at = [&](int k) {
                // Counts in units of the last decimal place. With places = 2 the scale is 100 and
                // the shift at most 25 units, so a vertex at 3 lands between 2.75 and 3.25. With
                // places = 0 the quarter rounds down to 0 and the grid stays regular.
                const std::int64_t units = k * static_cast<std::int64_t>(scale) +
                                           (inside ? random.Between(-static_cast<std::int64_t>(scale) / 4,
                                                                    static_cast<std::int64_t>(scale) / 4)
                                                   : 0);
                // A single division of whole units gives the double nearest to the intended
                // decimal, where adding up fractions would gather rounding errors.
                return analysis::ShortestDecimal(static_cast<double>(units) / scale);
            };
            obj += "v " + at(i) + " " + at(j) + "\n";
        }
    const auto v = [&](int i, int j) { return std::to_string(j * (n + 1) + i + 1); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            obj += "f " + v(i, j) + " " + v(i + 1, j) + " " + v(i + 1, j + 1) + "\nf " + v(i, j) + " " +
                   v(i + 1, j + 1) + " " + v(i, j + 1) + "\n";
    return analysis::CheckMesh(analysis::ReadMeshFile(obj, MeshFormat::Obj, "jittered"), "jittered");
}

// The slanted edges here have slopes the regular grids lack. The seed also picks 0 to 3 decimal
// places, so every fourth mesh is the unmoved grid.
TEST(MeshSeams, TopLeftIsWatertightOnRandomMeshes)
{
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const analysis::Mesh mesh = Jittered(seed, 6, static_cast<int>(seed % 4));
        const analysis::SeamCounts topLeft = CountOne(mesh, "topleft", 2000);
        EXPECT_TRUE(topLeft.Watertight())
            << "seed " << seed << ": " << topLeft.cracks << " cracks, " << topLeft.overlaps << " overlaps";
        // Overlaps are not checked for the closed test, because points on seams are expected to
        // give them; a gap is what it must not have.
        EXPECT_EQ(CountOne(mesh, "exact", 2000).cracks, 0) << "seed " << seed;
    }
}

TEST(MeshSeams, PointsAreOnTheirEdgesExactly)
{
    const analysis::Mesh mesh = Square(3, 7, 0.1);
    // Steps by three to look at the points meant for shared edges, 100 of them; the indices
    // between are for the other kinds of point.
    for (std::uint64_t i = 0; i < 300; i += 3) {
        const analysis::RealPoint p = analysis::MeshPoint(mesh, 5, i);
        int on = 0;
        for (const auto& e : mesh.shared) {
            const analysis::RealPoint a = mesh.vertices[static_cast<std::size_t>(e.a)];
            const analysis::RealPoint b = mesh.vertices[static_cast<std::size_t>(e.b)];
            // Zero orientation puts p on the edge's line and the box keeps it between the ends. No
            // tolerance is allowed: a point one rounding step off the edge would belong to one
            // side, and a seam count would no longer test the seam.
            on += geometry::OrientationSign(a.x, a.y, b.x, b.y, p.x, p.y) == 0 && std::min(a.x, b.x) <= p.x &&
                  p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
        }
        // At least one and not exactly one, since a point that falls on an end lies on several
        // edges.
        EXPECT_GE(on, 1) << i;
    }
}

// Runs every method on 800 triangles with one thread and with four, and expects the same counts
// and the same examples in the same order.
TEST(MeshSeams, TheSameForAnyNumberOfThreads)
{
    const analysis::Mesh mesh = Square(20, 3, 0.1);
    std::vector<const analysis::Method*> methods;
    for (const analysis::Method& m : analysis::AllMethods())
        methods.push_back(&m);
    const auto run = [&](int threads) {
        return analysis::WithThreads(threads,
                                     [&] { return analysis::CountMeshSeams(mesh, methods, 3, 20'000, 2); });
    };
    const analysis::MeshSeams one = run(1), four = run(4);
    EXPECT_EQ(one.counts, four.counts);
    // Stops the test on different lengths, as the loop indexes both lists by the first one's size.
    ASSERT_EQ(one.examples.size(), four.examples.size());
    for (std::size_t i = 0; i < one.examples.size(); ++i) {
        EXPECT_EQ(one.examples[i].point, four.examples[i].point);
        EXPECT_EQ(one.examples[i].triangles, four.examples[i].triangles);
    }
}

// A user's points on the square [0, 24]^2 of 6 x 6 cells: integers and halves from -2 to 26, so
// that some are outside, some on the outline, on shared edges and at vertices inside.
std::vector<analysis::MeshInputPoint> LatticeAround()
{
    // Gives 57 x 57 = 3249 points, numbered from 1 like lines of a file. Halves are exact in
    // binary, so points meant for an edge are on it. The flag holds when both coordinates are
    // whole: i = 3, j = 4 is (1.5, 2) and is not flagged.
    std::vector<analysis::MeshInputPoint> points;
    std::uint64_t line = 0;
    for (int j = -4; j <= 52; ++j)
        for (int i = -4; i <= 52; ++i)
            points.push_back({{i / 2.0, j / 2.0}, i % 2 == 0 && j % 2 == 0, ++line});
    return points;
}

// Feeds one asker piece by piece in the order of the points and takes the result after the last
// piece. The chunk must be at least 1, or the loop would not advance.
analysis::MeshInputSeams AskInChunks(const analysis::Mesh& mesh,
                                     std::span<const analysis::Method* const> methods,
                                     std::span<const analysis::MeshInputPoint> points, std::size_t chunk,
                                     int threads)
{
    analysis::MeshAsker asker(mesh, methods, 3);
    analysis::WithThreads(threads, [&] {
        for (std::size_t i = 0; i < points.size(); i += chunk)
            asker.Add(points.subspan(i, std::min(chunk, points.size() - i)));
        return 0;
    });
    return asker.Result();
}

// Off the union and on its outline are where the square's own box says, whatever the method
// and whether the point is asked with integers or doubles.
TEST(MeshInput, OutsideAndOutlineAreTheSquaresOwn)
{
    const analysis::Mesh mesh = Square(6, 4);
    const std::vector<const analysis::Method*> methods{analysis::FindMethod("boost-within")};
    const std::vector<analysis::MeshInputPoint> points = LatticeAround();
    std::int64_t outside = 0, outline = 0, integers = 0, seams = 0;
    for (const analysis::MeshInputPoint& p : points) {
        // Both tests are exact, as the coordinates are halves and the square's sides are whole
        // numbers.
        const bool in = 0 <= p.at.x && p.at.x <= 24 && 0 <= p.at.y && p.at.y <= 24;
        const bool edge = in && (p.at.x == 0 || p.at.x == 24 || p.at.y == 0 || p.at.y == 24);
        // Folds the point into its 4 x 4 cell, where a zero is a grid line and x = y the cut.
        // (9.5, 5.5) folds to (1.5, 1.5) and is on a seam; (9, 6) folds to (1, 2) and is inside a
        // triangle. Negative coordinates would fold to negative remainders, but those points are
        // not used as seams.
        const double x = std::fmod(p.at.x, 4), y = std::fmod(p.at.y, 4); // a cell's diagonal: x = y
        outside += !in;
        outline += edge;
        // Counts whole-number points strictly inside only, so those outside or on the outline are
        // left out.
        integers += in && !edge && p.integers;
        seams += in && !edge && (x == 0 || y == 0 || x == y);
    }
    const analysis::MeshInputSeams r = AskInChunks(mesh, methods, points, points.size(), 1);
    EXPECT_EQ(r.read, static_cast<std::int64_t>(points.size()));
    EXPECT_EQ(r.outside, outside);
    EXPECT_EQ(r.outline, outline);
    EXPECT_EQ(r.integers, integers);
    // What remains is asked of the methods: 3249 - 848 outside - 192 on the outline = 2209 points.
    EXPECT_EQ(r.seams.counts.at(0).points, r.read - outside - outline);
    // The open method cracks on every shared edge and vertex inside, and on nothing else: not on
    // the outline, where it rightly claims nothing.
    EXPECT_EQ(r.seams.counts.at(0).cracks, seams);
    EXPECT_EQ(r.seams.counts.at(0).overlaps, 0);
}

TEST(MeshInput, TheSameWhateverTheChunksAndThreads)
{
    const analysis::Mesh mesh = Square(6, 4);
    std::vector<const analysis::Method*> methods;
    for (const analysis::Method& m : analysis::AllMethods())
        methods.push_back(&m);
    const std::vector<analysis::MeshInputPoint> points = LatticeAround();
    const analysis::MeshInputSeams whole = AskInChunks(mesh, methods, points, points.size(), 1);
    // With no examples the comparison of examples below would pass without checking anything.
    ASSERT_FALSE(whole.seams.examples.empty());
    // One point at a time, an uneven size whose last piece is short, and everything at once with
    // more threads. Chunk borders must not change which examples are kept.
    for (const auto& [chunk, threads] :
         {std::pair{std::size_t{1}, 2}, std::pair{std::size_t{97}, 4}, std::pair{points.size(), 3}}) {
        const analysis::MeshInputSeams r = AskInChunks(mesh, methods, points, chunk, threads);
        EXPECT_EQ(r.seams.counts, whole.seams.counts) << chunk;
        EXPECT_EQ(std::tie(r.read, r.outside, r.outline, r.integers),
                  std::tie(whole.read, whole.outside, whole.outline, whole.integers));
        ASSERT_EQ(r.seams.examples.size(), whole.seams.examples.size()) << chunk;
        for (std::size_t i = 0; i < r.seams.examples.size(); ++i) {
            const analysis::SeamExample &a = r.seams.examples[i], &b = whole.seams.examples[i];
            // The line is compared too, so an example must still name the same input point when
            // the points arrive in pieces.
            EXPECT_EQ(std::tie(a.method, a.point, a.line, a.claims, a.triangles, a.integers),
                      std::tie(b.method, b.point, b.line, b.claims, b.triangles, b.integers));
        }
    }
}

} // namespace

// The classes of seams claim what their cases are: consistently oriented meshes, pairs and
// closed fans, with points exactly on a shared edge, a few steps or ulps beside it inside one
// triangle, and at the shared vertex. Each claim is checked here with the exact answer.

#include "analysis/InputClasses.h"
#include "analysis/SeamClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

using geometry::Region;

constexpr std::uint64_t kSeed = 5;
// The closing check expects exactly half the cases to be fans, 1500 of 3000, so a new count must
// still split evenly under IsFan.
constexpr std::uint64_t kCases = 3000;

// A corner has its own Region values, so a point at the end of an edge does not pass here.
bool OnEdge(Region r)
{
    return r == Region::EdgeAB || r == Region::EdgeBC || r == Region::EdgeCA;
}

bool AtVertex(Region r)
{
    return r == Region::VertexA || r == Region::VertexB || r == Region::VertexC;
}

// A triangle is flat, x before y, so vertex 2 is read from elements 4 and 5. The pair comes back
// as an array so that == compares both coordinates exactly.
template <typename Triangle>
auto Vertex(const Triangle& t, std::size_t i)
{
    return std::array{t[2 * i], t[2 * i + 1]};
}

// Every directed edge at most once, and an edge two triangles share traversed both ways: the
// mesh is consistently oriented. Returns the number of shared edges.
template <typename Mesh>
int SharedEdges(const Mesh& mesh)
{
    // Counts over ordered pairs of triangles, so each shared edge is met once from either side and
    // the sum is halved: a pair with one common edge counts 2 and returns 1.
    int shared = 0;
    const auto triangles = mesh.Triangles();
    for (std::size_t a = 0; a < triangles.size(); ++a)
        for (std::size_t b = 0; b < triangles.size(); ++b)
            for (std::size_t i = 0; i < 3; ++i)
                for (std::size_t j = 0; j < 3; ++j) {
                    // The modulo closes the outline: from vertex 2 the edge runs back to vertex 0.
                    const auto u = Vertex(triangles[a], i), v = Vertex(triangles[a], (i + 1) % 3);
                    const auto p = Vertex(triangles[b], j), q = Vertex(triangles[b], (j + 1) % 3);
                    if (a != b) {
                        // EXPECT, since an ASSERT needs a function returning void. The test on a
                        // != b above keeps a triangle's edges from matching themselves.
                        EXPECT_FALSE(u == p && v == q) << "an edge traversed the same way twice";
                        shared += u == q && v == p;
                    }
                }
    return shared / 2;
}

// Signed steps from a to b, negative when b is smaller. Integers are subtracted; floating values
// are walked one nextafter at a time.
template <typename Value>
int UlpsApart(Value a, Value b)
{
    if constexpr (std::is_integral_v<Value>) {
        return static_cast<int>(b - a);
    } else {
        int n = 0;
        // The walk gives up at five steps, so distant values cost little: up to 4 the size is
        // exact, while 5 means five or more.
        for (Value v = a; v != b && std::abs(n) <= 4; n += a < b ? 1 : -1)
            v = std::nextafter(v, b);
        return n;
    }
}

// Mesh appears in no parameter, so callers must name it. A failed ASSERT leaves only this
// function, skipping the remaining cases and the fan count, and the calling test goes on.
template <typename Mesh, typename Generate, typename GenerateCase>
void ExpectClassClaims(Generate generate, GenerateCase generateCase)
{
    int fans = 0;
    for (std::uint64_t index = 0; index < kCases; ++index) {
        const Mesh mesh = generate(kSeed, index);
        SCOPED_TRACE("case " + std::to_string(index));
        ASSERT_EQ(mesh, generate(kSeed, index)) << "the same seed and index give the same case";
        // The single-triangle form of a case must be the mesh's first triangle with the same
        // points.
        const auto c = generateCase(kSeed, index);
        ASSERT_EQ(c.triangle, mesh.triangles[0]);
        ASSERT_EQ(c.points, mesh.points);

        const auto triangles = mesh.Triangles();
        const bool fan = analysis::IsFan(index);
        fans += fan;
        if (fan) {
            ASSERT_GE(triangles.size(), analysis::kFanMin);
            ASSERT_LE(triangles.size(), analysis::kFanMax);
            // A closed ring of n triangles has n spokes: five triangles share 5 edges, where an
            // open strip of five would share 4.
            EXPECT_EQ(SharedEdges(mesh), static_cast<int>(triangles.size()))
                << "a closed fan shares every spoke";
        } else {
            ASSERT_EQ(triangles.size(), 2u);
            EXPECT_EQ(SharedEdges(mesh), 1);
        }
        const auto& t0 = triangles[0];
        const int orientation = geometry::OrientationSign(t0[0], t0[1], t0[2], t0[3], t0[4], t0[5]);
        // Zero would mean a degenerate triangle. Either winding is accepted, as long as the other
        // triangles have the same one.
        ASSERT_NE(orientation, 0);
        for (const auto& t : triangles)
            ASSERT_EQ(geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]), orientation);

        // Point 7, and point 0 of a pair, exactly on the edge the first two triangles share.
        const auto on = mesh.points[7];
        // In a fan point 0 is the shared vertex, so it is left out here and checked below.
        for (std::size_t j : fan ? std::vector<std::size_t>{7} : std::vector<std::size_t>{0, 7})
            for (std::size_t k = 0; k < 2; ++k)
                EXPECT_TRUE(OnEdge(
                    geometry::ClassifyExactly(triangles[k], mesh.points[j].x, mesh.points[j].y).region))
                    << "point " << j << " triangle " << k;
        if (fan) {
            for (const auto& t : triangles)
                EXPECT_TRUE(AtVertex(geometry::ClassifyExactly(t, mesh.points[0].x, mesh.points[0].y).region))
                    << "the shared vertex is every triangle's";
        }
        // Points 1 to 6: the steps from point 7 along one axis, inside exactly one triangle.
        for (std::size_t j = 1; j < 7; ++j) {
            const auto p = mesh.points[j];
            const int dx = UlpsApart(on.x, p.x), dy = UlpsApart(on.y, p.y);
            // One coordinate must equal point 7's exactly, and the other must differ by the signed
            // step listed under the point's own number.
            EXPECT_TRUE((dx == 0 && dy == analysis::kSeamSteps[j]) ||
                        (dy == 0 && dx == analysis::kSeamSteps[j]))
                << "point " << j << " is " << dx << "," << dy << " from point 7";
            // Inside counts strict containment, closed also edges and corners. Both must be 1: a
            // point on the shared edge would give 0 and 2.
            int inside = 0, closed = 0;
            for (const auto& t : triangles) {
                const Region r = geometry::ClassifyExactly(t, p.x, p.y).region;
                inside += r == Region::Inside;
                closed += r != Region::Outside;
            }
            EXPECT_EQ(inside, 1) << "point " << j;
            EXPECT_EQ(closed, 1) << "point " << j << " on no edge";
        }
    }
    EXPECT_EQ(fans, static_cast<int>(kCases / 2));
}

TEST(SeamClass, IntegerCasesAreWhatTheClassClaims)
{
    ExpectClassClaims<analysis::IntSeam>(&analysis::seam_classes::Seam, &analysis::seam_classes::SeamCase);
    for (std::uint64_t index = 0; index < 200; ++index) {
        const analysis::IntSeam mesh = analysis::seam_classes::Seam(kSeed, index);
        for (const auto& t : mesh.Triangles())
            for (std::size_t v = 0; v < 3; ++v) {
                // The bounds are half open, so a coordinate equal to the width or height fails.
                EXPECT_TRUE(0 <= t[2 * v] && t[2 * v] < analysis::kPixelWidth);
                EXPECT_TRUE(0 <= t[2 * v + 1] && t[2 * v + 1] < analysis::kPixelHeight);
            }
    }
}

TEST(SeamClass, RealCasesAreWhatTheClassClaims)
{
    ExpectClassClaims<analysis::RealSeam>(&analysis::seam_classes::SeamReal,
                                          &analysis::seam_classes::SeamRealCase);
    // Half of them decimals, half a few ulps apart: not integers, whichever.
    int integers = 0;
    // This counts coordinates, not meshes, and only of each first triangle, so a few whole values
    // are tolerated.
    for (std::uint64_t index = 0; index < 200; ++index) {
        const analysis::RealSeam mesh = analysis::seam_classes::SeamReal(kSeed, index);
        for (double v : mesh.triangles[0])
            integers += v == std::floor(v);
    }
    EXPECT_LT(integers, 200);
}

TEST(SeamClass, ListedWithTheirMeshes)
{
    for (const char* name : {"seam", "seam-real"}) {
        const analysis::InputClass* c = analysis::FindInputClass(name);
        // Stops before the dereference below if the name is not found.
        ASSERT_NE(c, nullptr) << name;
        EXPECT_FALSE(std::holds_alternative<std::monostate>(c->seams)) << name;
    }
    // The contrast: a class without seam meshes holds monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(analysis::FindInputClass("pixel")->seams));
}

} // namespace

// The top-left rule: its ties on hand-made triangles, and on random meshes of integers and of
// doubles the property it exists for, that every point of a mesh's interior is in exactly one
// triangle, which rules that settle ties otherwise do not have.

#include "geometry/ExactClass.h"
#include "geometry/ExactDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using geometry::IntTriangle;
using geometry::RealTriangle;

struct TieCase {
    const char* name;
    IntTriangle triangle;
    std::int32_t px, py;
    bool inside;
};

// y grows downwards: A(0,0) B(8,0) C(0,8) has its top edge A-B, its left edge C-A and its
// right edge B-C; A(0,8) B(8,8) C(8,0) has a bottom edge A-B and a right edge B-C.
const TieCase kTies[] = {
    {"TopEdge", {0, 0, 8, 0, 0, 8}, 4, 0, true},
    {"TopEdgeOtherWinding", {0, 0, 0, 8, 8, 0}, 4, 0, true},
    {"LeftEdge", {0, 0, 8, 0, 0, 8}, 0, 4, true},
    {"RightEdge", {0, 0, 8, 0, 0, 8}, 4, 4, false},
    {"RightEdgeOtherWinding", {0, 0, 0, 8, 8, 0}, 4, 4, false},
    {"BottomEdge", {0, 8, 8, 8, 8, 0}, 4, 8, false},
    {"BottomEdgeOtherWinding", {0, 8, 8, 0, 8, 8}, 4, 8, false},
    {"VerticalRightEdge", {0, 8, 8, 8, 8, 0}, 8, 4, false},
    {"TopLeftVertex", {0, 0, 8, 0, 0, 8}, 0, 0, true},
    {"TopRightVertex", {0, 0, 8, 0, 0, 8}, 8, 0, false},
    {"BottomVertex", {0, 0, 8, 0, 0, 8}, 0, 8, false},
    {"Inside", {0, 0, 8, 0, 0, 8}, 2, 2, true},
    {"Outside", {0, 0, 8, 0, 0, 8}, 9, 9, false},
    {"CollinearOnItsLine", {0, 0, 4, 4, 8, 8}, 2, 2, false},
    {"CoincidentAtItsPoint", {3, 3, 3, 3, 3, 3}, 3, 3, false},
    // Beyond a span of 2^31 the integers take their wide path.
    {"WideTopEdge", {INT32_MIN, -8, INT32_MAX, -8, 0, INT32_MAX}, 0, -8, true},
    {"WideBottomEdge", {INT32_MIN, 8, 0, INT32_MIN, INT32_MAX, 8}, 0, 8, false},
};

class TopLeftTies : public testing::TestWithParam<TieCase> {};

TEST_P(TopLeftTies, IntegersAndDoublesAlike)
{
    const TieCase& c = GetParam();
    const IntTriangle& t = c.triangle;
    EXPECT_EQ(geometry::InTopLeftTriangle(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py), c.inside);
    EXPECT_EQ(geometry::InTopLeftTriangleOnPath(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py,
                                                geometry::BatchPath::Scalar),
              c.inside)
        << "SSE2";
    auto d = [](std::int32_t v) { return static_cast<double>(v); };
    EXPECT_EQ(
        geometry::InTopLeftTriangle(d(t[0]), d(t[1]), d(t[2]), d(t[3]), d(t[4]), d(t[5]), d(c.px), d(c.py)),
        c.inside);
    EXPECT_EQ(geometry::InTopLeftTriangleOnPath(d(t[0]), d(t[1]), d(t[2]), d(t[3]), d(t[4]), d(t[5]), d(c.px),
                                                d(c.py), geometry::BatchPath::Scalar),
              c.inside)
        << "SSE2";
}

INSTANTIATE_TEST_SUITE_P(Cases, TopLeftTies, testing::ValuesIn(kTies),
                         [](const testing::TestParamInfo<TieCase>& row) {
                             return std::string(row.param.name);
                         });

// A mesh of a jittered grid: every cell split by a random diagonal into two triangles, all
// traversed the same way round (or all the other way), and the inner box, which the jitter
// keeps within the union, away from its outer boundary.
template <typename Value>
struct Mesh {
    std::vector<std::array<Value, 6>> triangles;
    std::vector<std::array<Value, 2>> vertices;
    Value innerLow, innerHigh;
};

constexpr int kCells = 6;

// origin + cells * spacing + shift * jitter, the integers' sum taken in 64 bits: the meshes
// across the 32-bit plane pass 2^31 on the way.
template <typename Value>
Value Offset(Value origin, int cells, Value spacing, int shift, Value jitter)
{
    if constexpr (std::is_integral_v<Value>)
        return static_cast<Value>(std::int64_t{origin} + std::int64_t{cells} * spacing +
                                  std::int64_t{shift} * jitter);
    else
        return origin + static_cast<Value>(cells) * spacing + static_cast<Value>(shift) * jitter;
}

template <typename Value>
Mesh<Value> GridMesh(std::mt19937_64& random, Value origin, Value spacing, Value jitter, bool horizontalRows)
{
    Mesh<Value> mesh;
    std::uniform_int_distribution<int> shift(-2, 2);
    auto at = [&](int i, int j) { return mesh.vertices[static_cast<std::size_t>(j * (kCells + 1) + i)]; };
    for (int j = 0; j <= kCells; ++j) {
        const int rowShift = shift(random); // the same for the whole row: its edges horizontal
        for (int i = 0; i <= kCells; ++i) {
            const int dx = shift(random), dy = horizontalRows ? rowShift : shift(random);
            const Value x = Offset(origin, i, spacing, dx, jitter),
                        y = Offset(origin, j, spacing, dy, jitter);
            mesh.vertices.push_back({x, y});
        }
    }
    const bool reversed = random() & 1u;
    auto add = [&](std::array<Value, 2> a, std::array<Value, 2> b, std::array<Value, 2> c) {
        if (reversed)
            std::swap(b, c);
        mesh.triangles.push_back({a[0], a[1], b[0], b[1], c[0], c[1]});
    };
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i) {
            const auto p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
            if (random() & 1u) {
                add(p00, p10, p11);
                add(p00, p11, p01);
            } else {
                add(p00, p10, p01);
                add(p10, p11, p01);
            }
        }
    mesh.innerLow = Offset(origin, 1, spacing, 0, jitter);
    mesh.innerHigh = Offset(origin, kCells - 1, spacing, 0, jitter);
    return mesh;
}

template <typename Value>
using Rule = std::function<bool(const std::array<Value, 6>&, Value, Value)>;

// The points of the inner box that are not claimed exactly once.
template <typename Value>
int Misclaimed(const Mesh<Value>& mesh, const std::vector<std::array<Value, 2>>& points,
               const Rule<Value>& rule)
{
    int bad = 0;
    for (const auto& p : points) {
        if (!(mesh.innerLow <= p[0] && p[0] <= mesh.innerHigh && mesh.innerLow <= p[1] &&
              p[1] <= mesh.innerHigh))
            continue;
        int claims = 0;
        for (const auto& t : mesh.triangles)
            claims += rule(t, p[0], p[1]);
        bad += claims != 1;
    }
    return bad;
}

bool TopLeftInt(const IntTriangle& t, std::int32_t x, std::int32_t y)
{
    return geometry::InTopLeftTriangle(t[0], t[1], t[2], t[3], t[4], t[5], x, y);
}

// The exact signs with a tie (a point on edge U->V of a triangle whose inside has the sign
// `inside`) decided by `claims`: the top-left rule, and the mutations the property must catch.
template <typename Value>
using Tie = std::function<bool(Value ux, Value uy, Value vx, Value vy, int inside)>;

template <typename Value>
Rule<Value> WithTies(Tie<Value> claims)
{
    return [claims](const std::array<Value, 6>& t, Value x, Value y) {
        const RealTriangle d{static_cast<double>(t[0]), static_cast<double>(t[1]), static_cast<double>(t[2]),
                             static_cast<double>(t[3]), static_cast<double>(t[4]), static_cast<double>(t[5])};
        const std::array<int, 3> side =
            geometry::EdgeSides(d, static_cast<double>(x), static_cast<double>(y));
        const int inside = -geometry::OrientationSign(d[0], d[1], d[2], d[3], d[4], d[5]);
        if (inside == 0)
            return false;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t j = (i + 1) % 3;
            if (side[i] == -inside ||
                (side[i] == 0 && !claims(t[2 * i], t[2 * i + 1], t[2 * j], t[2 * j + 1], inside)))
                return false;
        }
        return true;
    };
}

template <typename Value>
bool TopLeftTie(Value ux, Value uy, Value vx, Value vy, int inside)
{
    return geometry::TieSign(ux, uy, vx, vy) == inside;
}

// The mutated rules, each with the fault it must show on some mesh: ties both ways overlap,
// neither way crack, and a horizontal edge claimed from both sides overlaps there.
template <typename Value>
void ExpectMutationsFail(const std::vector<Mesh<Value>>& meshes,
                         const std::vector<std::vector<std::array<Value, 2>>>& points)
{
    const std::pair<const char*, Tie<Value>> mutations[] = {
        {"ties both ways", [](Value, Value, Value, Value, int) { return true; }},
        {"ties neither way", [](Value, Value, Value, Value, int) { return false; }},
        {"horizontal ties both ways",
         [](Value ux, Value uy, Value vx, Value vy, int inside) {
             return uy == vy || TopLeftTie(ux, uy, vx, vy, inside);
         }},
    };
    for (const auto& [name, tie] : mutations) {
        int bad = 0;
        for (std::size_t m = 0; m < meshes.size(); ++m)
            bad += Misclaimed<Value>(meshes[m], points[m], WithTies<Value>(tie));
        EXPECT_GT(bad, 0) << name << " passed for the property";
    }
}

// Every lattice point of the mesh's inner box.
std::vector<std::array<std::int32_t, 2>> LatticePoints(const Mesh<std::int32_t>& mesh)
{
    std::vector<std::array<std::int32_t, 2>> points;
    for (std::int32_t y = mesh.innerLow; y <= mesh.innerHigh; ++y)
        for (std::int32_t x = mesh.innerLow; x <= mesh.innerHigh; ++x)
            points.push_back({x, y});
    return points;
}

TEST(TopLeftMesh, IntegerMeshesClaimEveryInnerPointOnce)
{
    std::mt19937_64 random(11);
    std::vector<Mesh<std::int32_t>> meshes;
    std::vector<std::vector<std::array<std::int32_t, 2>>> allPoints;
    for (int m = 0; m < 40; ++m) {
        // Spacing 12 and jitter up to 2 keep each cell convex; at 2^30 the differences still fit
        // in 32 bits, and the last meshes span the 32-bit plane, beyond 2^31: the wide path.
        const bool wide = m >= 30;
        const std::int32_t origin = m < 20 ? 0 : !wide ? (1 << 30) : INT32_MIN + 16;
        const std::int32_t spacing = wide ? 700'000'000 : 12;
        const Mesh<std::int32_t> mesh = GridMesh<std::int32_t>(random, origin, spacing, 1, m % 2 == 0);
        std::vector<std::array<std::int32_t, 2>> points;
        if (!wide)
            points = LatticePoints(mesh);
        for (const auto& v : mesh.vertices) // the shared vertices, and the points around them
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx)
                    points.push_back({v[0] + dx, v[1] + dy});
        ASSERT_EQ(Misclaimed<std::int32_t>(mesh, points, &TopLeftInt), 0) << "mesh " << m;
        ASSERT_EQ(Misclaimed<std::int32_t>(mesh, points, WithTies<std::int32_t>(&TopLeftTie<std::int32_t>)),
                  0)
            << "the rule spelt out, mesh " << m;
        meshes.push_back(mesh);
        allPoints.push_back(std::move(points));
    }
    ExpectMutationsFail(meshes, allPoints);
}

bool TopLeftReal(const RealTriangle& t, double x, double y)
{
    return geometry::InTopLeftTriangle(t[0], t[1], t[2], t[3], t[4], t[5], x, y);
}

// Meshes of decimals and of coordinates a few ulps apart, with the points the rule must settle:
// the vertices and the points exactly on the edges (found exactly: the rounded midpoint where
// it is on the line), each also 1 ulp off in each direction, and points at random.
TEST(TopLeftMesh, DoubleMeshesClaimEveryInnerPointOnce)
{
    std::mt19937_64 random(12);
    std::vector<Mesh<double>> meshes;
    std::vector<std::vector<std::array<double, 2>>> allPoints;
    int onEdges = 0;
    for (int m = 0; m < 40; ++m) {
        const double origin = m < 15 ? 0.1 : m < 30 ? 1e6 + 0.3 : 1.0;
        const double spacing = m < 30 ? 0.7 : 64 * std::ldexp(1.0, -52);
        const double jitter = m < 30 ? 0.013 : std::ldexp(1.0, -52);
        const Mesh<double> mesh = GridMesh<double>(random, origin, spacing, jitter, m % 2 == 0);
        std::vector<std::array<double, 2>> points;
        auto around = [&](double x, double y) {
            for (double px : {std::nextafter(x, -INFINITY), x, std::nextafter(x, INFINITY)})
                for (double py : {std::nextafter(y, -INFINITY), y, std::nextafter(y, INFINITY)})
                    points.push_back({px, py});
        };
        for (const auto& v : mesh.vertices)
            around(v[0], v[1]);
        for (const auto& t : mesh.triangles)
            for (std::size_t i = 0; i < 3; ++i) {
                const std::size_t j = (i + 1) % 3;
                const double x = (t[2 * i] + t[2 * j]) / 2, y = (t[2 * i + 1] + t[2 * j + 1]) / 2;
                if (geometry::OrientationSign(t[2 * i], t[2 * i + 1], t[2 * j], t[2 * j + 1], x, y) == 0) {
                    around(x, y);
                    ++onEdges;
                }
            }
        std::uniform_real_distribution<double> inner(mesh.innerLow, mesh.innerHigh);
        for (int k = 0; k < 200; ++k)
            points.push_back({inner(random), inner(random)});
        ASSERT_EQ(Misclaimed<double>(mesh, points, &TopLeftReal), 0) << "mesh " << m;
        ASSERT_EQ(Misclaimed<double>(mesh, points, WithTies<double>(&TopLeftTie<double>)), 0)
            << "the rule spelt out, mesh " << m;
        meshes.push_back(mesh);
        allPoints.push_back(std::move(points));
    }
    EXPECT_GT(onEdges, 1000) << "too few points exactly on an edge to test the ties";
    ExpectMutationsFail(meshes, allPoints);
}

} // namespace

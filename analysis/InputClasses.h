#pragma once

// Named classes of input for the tests: each a seeded generator of cases (a triangle and a few
// points), of 32-bit integers or of doubles, drawn on the fly. Case i of a seed draws from stream i of that
// seed only, so a run split among threads in any way sees the very same cases, and no case list is ever
// stored.

#include "IntPoint.h"
#include "geometry/ExactClass.h"
#include "geometry/ExactDouble.h"
#include "measurement/DrawingArea.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace analysis {

/// Points asked about each triangle of a case.
inline constexpr std::size_t kPointsPerCase = 8;

struct Case {
    geometry::IntTriangle triangle{};
    std::array<IntPoint, kPointsPerCase> points{};
    std::size_t count = kPointsPerCase; // the points asked about: fewer only in a user's class

    friend bool operator==(const Case&, const Case&) = default;
};

/// A case of doubles: what real data gives, where the integers of the window are a special case.
struct RealCase {
    geometry::RealTriangle triangle{};
    std::array<RealPoint, kPointsPerCase> points{};
    std::size_t count = kPointsPerCase; // as Case's

    friend bool operator==(const RealCase&, const RealCase&) = default;
};

/// Case `index` of `seed`: the same pair always gives the same case.
using CaseGenerator = Case (*)(std::uint64_t seed, std::uint64_t index);
using RealCaseGenerator = RealCase (*)(std::uint64_t seed, std::uint64_t index);

/// The most triangles a seam case has: a fan of 8 around a vertex.
inline constexpr std::size_t kMaxSeamTriangles = 8;

/// A seam case: a few triangles of a consistently oriented mesh, each edge two of them share
/// traversed in opposite directions, and points of the mesh's interior (none on its outer
/// boundary). Its first triangle and its points are the class's Case.
template <typename Triangle, typename Point>
struct SeamMesh {
    std::array<Triangle, kMaxSeamTriangles> triangles{};
    std::size_t count = 0; // triangles used
    std::array<Point, kPointsPerCase> points{};

    std::span<const Triangle> Triangles() const { return {triangles.data(), count}; }
    friend bool operator==(const SeamMesh&, const SeamMesh&) = default;
};
using IntSeam = SeamMesh<geometry::IntTriangle, IntPoint>;
using RealSeam = SeamMesh<geometry::RealTriangle, RealPoint>;
using SeamGenerator = IntSeam (*)(std::uint64_t seed, std::uint64_t index);
using RealSeamGenerator = RealSeam (*)(std::uint64_t seed, std::uint64_t index);

/// A user's cases, held in memory: case `index` is the index-th, whatever the seed.
template <typename CaseType>
struct LoadedCases {
    const std::vector<CaseType>* cases = nullptr;
    CaseType operator()(std::uint64_t, std::uint64_t index) const { return (*cases)[index]; }
};

struct InputClass {
    std::string_view name;
    std::string_view description; // one line
    std::variant<CaseGenerator, RealCaseGenerator, LoadedCases<Case>, LoadedCases<RealCase>> generate;
    // The whole mesh of each case, for the classes of seams: cracks and overlaps are counted on it.
    std::variant<std::monostate, SeamGenerator, RealSeamGenerator> seams{};
    std::int64_t cases = 0; // a user's class: its number of cases; 0: as many as the study asks

    bool IsReal() const
    {
        return std::holds_alternative<RealCaseGenerator>(generate) ||
               std::holds_alternative<LoadedCases<RealCase>>(generate);
    }
};

/// The classes, in the order a report lists them: the integer classes, then those of doubles.
std::span<const InputClass> InputClasses();

/// The class called `name`, or nullptr.
const InputClass* FindInputClass(std::string_view name);

/// The window's drawing area: `pixel` coordinates are in 0..kPixelWidth-1 and 0..kPixelHeight-1.
inline constexpr std::int32_t kPixelWidth = measurement::kDrawingAreaWidth;
inline constexpr std::int32_t kPixelHeight = measurement::kDrawingAreaHeight;

/// `large` vertices are within this many units of a corner of the 32-bit plane on each axis.
inline constexpr std::int64_t kCornerReach = std::int64_t{1} << 20;

/// `near-edge`: case `index` puts its points by the edge starting at vertex NearEdgeEdge(index)
/// (0: A->B, 1: B->C, 2: C->A), point j where (P - U) x (V - U) = kNearEdgeMultiples[j] * g,
/// g = gcd(Vx - Ux, Vy - Uy): on the edge's line for 0, else on the lattice row that many
/// rows beside it (no lattice point lies strictly between two rows). Each point's projection on
/// the line falls within the edge.
inline constexpr std::array<int, kPointsPerCase> kNearEdgeMultiples{0, 1, -1, 2, -2, 3, -3, 0};
inline constexpr int NearEdgeEdge(std::uint64_t index)
{
    return static_cast<int>(index % 3);
}

/// `sliver`: a proper triangle whose twice area is at most this many times the gcd of some
/// edge's steps, that is, a vertex at most this many lattice rows from the opposite edge's line.
inline constexpr int kSliverRows = 3;

/// The lattice rows from an edge's line to the opposite vertex, for the edge with the most
/// lattice points: |(B - A) x (C - A)| / max(gcd of each edge's steps). A sliver has 1..3;
/// a degenerate triangle 0 (coincident vertices have no edge, and give 0 too).
__int128 SliverRows(const geometry::IntTriangle& triangle);

/// The classes of doubles.
/// `ulp-edge`: point j of a case lies kUlpEdgeSteps[j] ulps (in y, or in x for a steep edge) from
/// a double on the edge starting at vertex NearEdgeEdge(index), between its ends.
inline constexpr std::array<int, kPointsPerCase> kUlpEdgeSteps{0, 1, -1, 2, -2, 3, -3, 0};
/// `decimal`: case `index` has DecimalDigits(index) digits after the point; its points are, in
/// turn, the decimal midpoints of edges A-B, B-C, C-A, decimals on those edges at tenths of their
/// length, and two decimals within the triangle's bounding box.
inline constexpr int DecimalDigits(std::uint64_t index)
{
    return 1 + static_cast<int>(index % 7);
}
/// `exponents`: every vertex coordinate is in [2^-kExponentSpread, 2^kExponentSpread) in
/// magnitude, with a random exponent; even points are blends of the vertices, odd points drawn
/// as the vertices are.
inline constexpr int kExponentSpread = 60;
/// `flat`: one vertex is 1 to this many ulps (along one axis) off the line through the others.
inline constexpr int kFlatUlps = 3;
/// `extreme`: even cases are subnormal (every coordinate below 2^-1022 in magnitude), odd cases
/// near overflow (every vertex coordinate at least 2^kNearOverflowExponent in magnitude, every
/// point within the vertices' bounding box).
inline constexpr int kNearOverflowExponent = 1000;

/// `seam` and `seam-real`: even cases are a pair of triangles sharing an edge, odd cases a closed
/// fan of kFanMin to kFanMax triangles around a vertex. Point 7 is on a shared edge (the first
/// triangle's, with the next triangle), points 1 to 6 are kSeamSteps[j] lattice steps (integers)
/// or ulps (doubles) from it, in y or for a steep edge in x; point 0 is on the same edge in a
/// pair, the shared vertex in a fan. `seam-real` maps the integer shapes to decimals (1 to 4
/// places) in even pairs of cases and to coordinates one ulp apart in odd ones, and finds its
/// points on an edge exactly.
inline constexpr std::array<int, kPointsPerCase> kSeamSteps{0, 1, -1, 2, -2, 3, -3, 0};
inline constexpr std::size_t kFanMin = 3, kFanMax = 8;
inline constexpr bool IsFan(std::uint64_t index)
{
    return index % 2 == 1;
}

} // namespace analysis

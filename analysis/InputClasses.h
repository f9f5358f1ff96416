#pragma once

// Named classes of input for the tests: each a seeded generator of cases (a triangle and a few
// points), drawn on the fly. Case i of a seed draws from stream i of that seed only, so a run
// split among threads in any way sees the very same cases, and no case list is ever stored.

#include "IntPoint.h"
#include "geometry/ExactClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace analysis {

/// Points asked about each triangle of a case.
inline constexpr std::size_t kPointsPerCase = 8;

struct Case {
    geometry::IntTriangle triangle{};
    std::array<IntPoint, kPointsPerCase> points{};

    friend bool operator==(const Case&, const Case&) = default;
};

/// Case `index` of `seed`: the same pair always gives the same case.
using CaseGenerator = Case (*)(std::uint64_t seed, std::uint64_t index);

struct InputClass {
    std::string_view name;
    std::string_view description; // one line
    CaseGenerator generate;
};

/// The classes, in the order a report lists them.
std::span<const InputClass> InputClasses();

/// The class called `name`, or nullptr.
const InputClass* FindInputClass(std::string_view name);

/// The window's drawing area: `pixel` coordinates are in 0..kPixelWidth-1 and 0..kPixelHeight-1.
inline constexpr std::int32_t kPixelWidth = 686, kPixelHeight = 491;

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

} // namespace analysis

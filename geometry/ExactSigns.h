#pragma once

// The steps that the one-point and the batch forms of the exact classification share. Internal
// to geometry.

#include "ExactClass.h"

#include <cstdint>

namespace geometry::exact {

// Coordinates in [-2^30, 2^30) have differences below 2^31 and edge cross products below 2^63
// in magnitude: 64-bit arithmetic is exact for them. Biased by 2^30 they are below 2^31, so one
// test of the OR of all of them decides.
inline std::uint32_t Biased(std::int32_t v)
{
    return static_cast<std::uint32_t>(v) + (std::uint32_t{1} << 30);
}

template <typename... Coordinates>
bool Narrow(Coordinates... v)
{
    return ((Biased(v) | ...) >> 31) == 0;
}

/// (P - U) x (V - U): positive on one side of the line through U and V, zero on it. The
/// differences of 32-bit coordinates fit in 64 bits; the products are taken in Wide, which
/// for __int128 is one 64 x 64 -> 128-bit multiply each.
template <typename Wide>
Wide Cross(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy, std::int64_t px,
           std::int64_t py)
{
    return Wide{px - ux} * Wide{vy - uy} - Wide{py - uy} * Wide{vx - ux};
}

/// The sum of the three edges' cross products at any point: twice the signed area, zero for a
/// degenerate triangle. It fits in 64 bits where the products do, their partial sums may not.
inline std::int64_t SumOfSides(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b) +
                                     static_cast<std::uint64_t>(c));
}

inline __int128 SumOfSides(__int128 a, __int128 b, __int128 c)
{
    return a + b + c;
}

/// Bit i set where edge i's cross product is positive.
template <typename Wide>
unsigned PositiveBits(Wide side0, Wide side1, Wide side2)
{
    return unsigned{side0 > 0} | unsigned{side1 > 0} << 1 | unsigned{side2 > 0} << 2;
}

/// Bit i set where edge i's cross product is negative.
template <typename Wide>
unsigned NegativeBits(Wide side0, Wide side1, Wide side2)
{
    return unsigned{side0 < 0} | unsigned{side1 < 0} << 1 | unsigned{side2 < 0} << 2;
}

/// Edge i runs from vertex i to the next. A point of a proper triangle is outside where it has
/// both signs; else on the edges whose product is zero: inside on none, at their common vertex
/// on two (three cannot be zero: they add up to twice the area).
inline constexpr Region kProperRegion[8] = {Region::Inside,  Region::EdgeAB, Region::EdgeBC,
                                            Region::VertexB, Region::EdgeCA, Region::VertexA,
                                            Region::VertexC, Region::Outside};

inline Region ProperRegion(unsigned positive, unsigned negative)
{
    return positive && negative ? Region::Outside : kProperRegion[~(positive | negative) & 7u];
}

} // namespace geometry::exact

#pragma once

// From the signs of a proper triangle's three edge cross products to the region: shared by the
// one-point and the batch forms of the exact classification. Internal to geometry.

#include "ExactClass.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace geometry::exact {

/// A proper triangle's point by the edges whose cross products are zero there (bit i: edge i,
/// which runs from vertex i to the next): inside on none, on the edge on one, at the two edges'
/// common vertex on two. All three cannot be zero (they add up to twice the area): index 7
/// stands for outside.
inline constexpr Region kProperRegion[8] = {Region::Inside,  Region::EdgeAB, Region::EdgeBC,
                                            Region::VertexB, Region::EdgeCA, Region::VertexA,
                                            Region::VertexC, Region::Outside};

/// Outside where the products have both signs (bits as above), else by those that are zero.
inline Region ProperRegion(unsigned positive, unsigned negative)
{
    return positive && negative ? Region::Outside : kProperRegion[~(positive | negative) & 7u];
}

/// A proper triangle's inside, or where `outside` its outside, as a product of 64-bit words:
/// GCC compiled the select, and a product too while it could see the factor was 0 or 1, to a
/// branch, which random points mispredicted; the empty asm hides the factor's range.
inline ExactAnswer ProperInsideOrOutside(bool outside)
{
    static_assert(sizeof(ExactAnswer) == 8 && offsetof(ExactAnswer, shape) == 0 &&
                  offsetof(ExactAnswer, region) == 4 && std::endian::native == std::endian::little);
    static_assert(static_cast<int>(Shape::Proper) == 0 && static_cast<int>(Region::Inside) == 0);
    std::uint64_t factor = outside;
    asm("" : "+r"(factor));
    return std::bit_cast<ExactAnswer>(factor *
                                      (std::uint64_t{static_cast<std::uint32_t>(Region::Outside)} << 32));
}

/// Whether (px, py) lies within the box of U and V: on the line of collinear vertices, or at
/// coincident ones, where all three products are zero, that is within their extent.
template <typename Coordinate>
bool WithinSegment(Coordinate ux, Coordinate uy, Coordinate vx, Coordinate vy, Coordinate px, Coordinate py)
{
    return std::min(ux, vx) <= px && px <= std::max(ux, vx) && std::min(uy, vy) <= py &&
           py <= std::max(uy, vy);
}

/// A triangle of collinear or coincident vertices (vx, vy) at (x, y), given which of its edges'
/// products are zero there (`onLine(i)`, edge i from vertex i to the next): no interior, and an
/// edge whose ends coincide is a vertex. For integers and for doubles alike.
template <typename Coordinate, typename OnLine>
ExactAnswer DegenerateAnswer(const Coordinate (&vx)[3], const Coordinate (&vy)[3], Coordinate x, Coordinate y,
                             OnLine onLine)
{
    constexpr Region kVertex[3] = {Region::VertexA, Region::VertexB, Region::VertexC};
    constexpr Region kEdge[3] = {Region::EdgeAB, Region::EdgeBC, Region::EdgeCA};
    ExactAnswer answer;
    answer.shape = vx[0] == vx[1] && vx[1] == vx[2] && vy[0] == vy[1] && vy[1] == vy[2] ? Shape::Coincident
                                                                                        : Shape::Collinear;
    for (int i = 0; i < 3; ++i)
        if (x == vx[i] && y == vy[i]) {
            answer.region = kVertex[i];
            return answer;
        }
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const bool pointEdge = vx[i] == vx[j] && vy[i] == vy[j];
        if (onLine(i) && !pointEdge && WithinSegment(vx[i], vy[i], vx[j], vy[j], x, y)) {
            answer.region = kEdge[i];
            return answer;
        }
    }
    answer.region = Region::Outside;
    return answer;
}

} // namespace geometry::exact

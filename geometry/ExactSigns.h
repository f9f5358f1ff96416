#pragma once

// From the signs of a proper triangle's three edge cross products to the region: shared by the
// one-point and the batch forms of the exact classification. Internal to geometry.

#include "ExactClass.h"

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

} // namespace geometry::exact

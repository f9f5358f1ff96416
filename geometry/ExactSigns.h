#pragma once

// From the signs of a proper triangle's three edge cross products to the region: shared by the
// one-point and the batch forms of the exact classification. Internal to geometry.

#include "ExactClass.h"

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

} // namespace geometry::exact

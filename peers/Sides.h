#pragma once

// How the exact orientation methods turn the point's side of each edge into a closed answer.

namespace peers {

/// Closed inside from the point's exact side of edges AB, BC, CA (positive left, negative right,
/// zero on the line). The three signed areas add up to the triangle's, so without a sign
/// conflict a nonzero one means a proper triangle holding the point. All zero means the point
/// is on every edge's line, which only a degenerate triangle allows: `onHull` then decides
/// whether it is on the segment or point the vertices span.
template <typename OnHull>
bool ClosedFromSides(int ab, int bc, int ca, OnHull onHull)
{
    const bool negative = ab < 0 || bc < 0 || ca < 0;
    const bool positive = ab > 0 || bc > 0 || ca > 0;
    if (negative && positive)
        return false;
    if (negative || positive)
        return true;
    return onHull();
}

} // namespace peers

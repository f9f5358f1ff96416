#include "ExactClass.h"

#include <algorithm>

namespace geometry {

namespace {

using Wide = __int128; // 32-bit coordinates: differences need 33 bits, cross products 66

// (P - U) x (V - U): zero on the line through U and V.
Wide Cross(Wide ux, Wide uy, Wide vx, Wide vy, Wide px, Wide py)
{
    return (px - ux) * (vy - uy) - (py - uy) * (vx - ux);
}

// On the closed segment U-V, given that P is on its line.
bool WithinSegment(Wide ux, Wide uy, Wide vx, Wide vy, Wide px, Wide py)
{
    return std::min(ux, vx) <= px && px <= std::max(ux, vx) && std::min(uy, vy) <= py &&
           py <= std::max(uy, vy);
}

} // namespace

ExactAnswer ClassifyExactly(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const Wide ax = t[0], ay = t[1], bx = t[2], by = t[3], cx = t[4], cy = t[5];
    const Wide x = px, y = py;

    ExactAnswer answer;
    const bool coincident = ax == bx && bx == cx && ay == by && by == cy;
    if (coincident)
        answer.shape = Shape::Coincident;
    else if (Cross(ax, ay, bx, by, cx, cy) == 0)
        answer.shape = Shape::Collinear;

    if (x == ax && y == ay) {
        answer.region = Region::VertexA;
        return answer;
    }
    if (x == bx && y == by) {
        answer.region = Region::VertexB;
        return answer;
    }
    if (x == cx && y == cy) {
        answer.region = Region::VertexC;
        return answer;
    }

    const Wide d1 = Cross(ax, ay, bx, by, x, y);
    const Wide d2 = Cross(bx, by, cx, cy, x, y);
    const Wide d3 = Cross(cx, cy, ax, ay, x, y);
    if (d1 == 0 && WithinSegment(ax, ay, bx, by, x, y) && !(ax == bx && ay == by))
        answer.region = Region::EdgeAB;
    else if (d2 == 0 && WithinSegment(bx, by, cx, cy, x, y) && !(bx == cx && by == cy))
        answer.region = Region::EdgeBC;
    else if (d3 == 0 && WithinSegment(cx, cy, ax, ay, x, y) && !(cx == ax && cy == ay))
        answer.region = Region::EdgeCA;
    else if (answer.shape == Shape::Proper && ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)))
        answer.region = Region::Inside;
    else
        answer.region = Region::Outside;
    return answer;
}

std::string_view Describe(Region region)
{
    switch (region) {
    case Region::Inside:
        return "inside";
    case Region::EdgeAB:
        return "on edge A-B";
    case Region::EdgeBC:
        return "on edge B-C";
    case Region::EdgeCA:
        return "on edge C-A";
    case Region::VertexA:
        return "at vertex A";
    case Region::VertexB:
        return "at vertex B";
    case Region::VertexC:
        return "at vertex C";
    case Region::Outside:
        return "outside";
    }
    return "?";
}

std::string_view Describe(Shape shape)
{
    switch (shape) {
    case Shape::Proper:
        return "proper";
    case Shape::Collinear:
        return "collinear";
    case Shape::Coincident:
        return "coincident";
    }
    return "?";
}

} // namespace geometry

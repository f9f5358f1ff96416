#include "ExactClass.h"

#include "ExactSigns.h"

#include <algorithm>

namespace geometry {

namespace {

using exact::Cross;

// On the closed segment U-V, given that P is on its line.
template <typename Wide>
bool WithinSegment(Wide ux, Wide uy, Wide vx, Wide vy, Wide px, Wide py)
{
    return std::min(ux, vx) <= px && px <= std::max(ux, vx) && std::min(uy, vy) <= py &&
           py <= std::max(uy, vy);
}

// Collinear or coincident vertices: no interior, and an edge whose ends coincide is a vertex.
template <typename Wide>
ExactAnswer ClassifyDegenerate(const IntTriangle& t, std::int32_t px, std::int32_t py, const Wide (&side)[3])
{
    const Wide vx[3] = {t[0], t[2], t[4]}, vy[3] = {t[1], t[3], t[5]};
    const Wide x = px, y = py;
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
        if (side[i] == 0 && !pointEdge && WithinSegment(vx[i], vy[i], vx[j], vy[j], x, y)) {
            answer.region = kEdge[i];
            return answer;
        }
    }
    answer.region = Region::Outside;
    return answer;
}

// The three edges' signs first; the vertices are compared only for a degenerate triangle.
template <typename Wide>
ExactAnswer Classify(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const Wide ax = t[0], ay = t[1], bx = t[2], by = t[3], cx = t[4], cy = t[5], x = px, y = py;
    const Wide side[3] = {Cross(ax, ay, bx, by, x, y), Cross(bx, by, cx, cy, x, y),
                          Cross(cx, cy, ax, ay, x, y)};
    if (exact::SumOfSides(side[0], side[1], side[2]) == 0)
        return ClassifyDegenerate(t, px, py, side);
    return {Shape::Proper, exact::ProperRegion(exact::PositiveBits(side[0], side[1], side[2]),
                                               exact::NegativeBits(side[0], side[1], side[2]))};
}

template <typename Wide>
bool InClosed(Wide ax, Wide ay, Wide bx, Wide by, Wide cx, Wide cy, Wide x, Wide y)
{
    const Wide side0 = Cross(ax, ay, bx, by, x, y), side1 = Cross(bx, by, cx, cy, x, y),
               side2 = Cross(cx, cy, ax, ay, x, y);
    const bool positive = side0 > 0 || side1 > 0 || side2 > 0, negative = side0 < 0 || side1 < 0 || side2 < 0;
    if (positive != negative) // one sign and zeros: a proper triangle (the three add up to its area)
        return true;
    if (positive) // both signs: outside, whatever the shape
        return false;
    // All zero: on the line of collinear vertices, or at coincident ones; within their extent.
    return std::min({ax, bx, cx}) <= x && x <= std::max({ax, bx, cx}) && std::min({ay, by, cy}) <= y &&
           y <= std::max({ay, by, cy});
}

} // namespace

ExactAnswer ClassifyExactly(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    // Beyond 2^30, 32-bit coordinates need 33-bit differences and 66-bit cross products.
    if (exact::Narrow(t[0], t[1], t[2], t[3], t[4], t[5], px, py))
        return Classify<std::int64_t>(t, px, py);
    return Classify<__int128>(t, px, py);
}

bool InClosedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                      std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (exact::Narrow(X1, Y1, X2, Y2, X3, Y3, PX, PY))
        return InClosed<std::int64_t>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InClosed<__int128>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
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

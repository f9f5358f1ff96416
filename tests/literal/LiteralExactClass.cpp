#include "LiteralExactClass.h"

#include <algorithm>

namespace literal {

namespace {

using geometry::ExactAnswer;
using geometry::IntTriangle;
using geometry::Region;
using geometry::Shape;

// (P - U) x (V - U): zero on the line through U and V.
template <typename Wide>
Wide Cross(Wide ux, Wide uy, Wide vx, Wide vy, Wide px, Wide py)
{
    return (px - ux) * (vy - uy) - (py - uy) * (vx - ux);
}

// On the closed segment U-V, given that P is on its line.
template <typename Wide>
bool WithinSegment(Wide ux, Wide uy, Wide vx, Wide vy, Wide px, Wide py)
{
    return std::min(ux, vx) <= px && px <= std::max(ux, vx) && std::min(uy, vy) <= py &&
           py <= std::max(uy, vy);
}

template <typename Wide>
ExactAnswer Classify(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const Wide vx[3] = {t[0], t[2], t[4]}, vy[3] = {t[1], t[3], t[5]};
    const Wide x = px, y = py;
    constexpr Region kVertex[3] = {Region::VertexA, Region::VertexB, Region::VertexC};
    constexpr Region kEdge[3] = {Region::EdgeAB, Region::EdgeBC, Region::EdgeCA}; // edge i runs from vertex i

    ExactAnswer answer;
    if (vx[0] == vx[1] && vx[1] == vx[2] && vy[0] == vy[1] && vy[1] == vy[2])
        answer.shape = Shape::Coincident;
    else if (Cross(vx[0], vy[0], vx[1], vy[1], vx[2], vy[2]) == 0)
        answer.shape = Shape::Collinear;

    for (int i = 0; i < 3; ++i)
        if (x == vx[i] && y == vy[i]) {
            answer.region = kVertex[i];
            return answer;
        }

    Wide side[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        side[i] = Cross(vx[i], vy[i], vx[j], vy[j], x, y);
        const bool pointEdge = vx[i] == vx[j] && vy[i] == vy[j];
        if (side[i] == 0 && !pointEdge && WithinSegment(vx[i], vy[i], vx[j], vy[j], x, y)) {
            answer.region = kEdge[i];
            return answer;
        }
    }
    const bool strictlyInside =
        (side[0] > 0 && side[1] > 0 && side[2] > 0) || (side[0] < 0 && side[1] < 0 && side[2] < 0);
    answer.region = answer.shape == Shape::Proper && strictlyInside ? Region::Inside : Region::Outside;
    return answer;
}

} // namespace

ExactAnswer ClassifyExactly(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    // Below 2^30 the differences need 31 bits and the cross products 63: 64-bit arithmetic is
    // exact there. Beyond, 32-bit coordinates need 33 and 66 bits.
    constexpr std::int32_t kNarrow = 1 << 30;
    auto narrow = [](std::int32_t v) { return -kNarrow < v && v < kNarrow; };
    if (std::all_of(t.begin(), t.end(), narrow) && narrow(px) && narrow(py))
        return Classify<std::int64_t>(t, px, py);
    return Classify<__int128>(t, px, py);
}

} // namespace literal

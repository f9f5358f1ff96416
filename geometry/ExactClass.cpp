#include "ExactClass.h"

#include "ExactSigns.h"

#include <algorithm>
#include <limits>

namespace geometry {

namespace {

// Coordinates that span less than 2^31 on each axis have differences that fit in 32 bits, so
// each product of two is below 2^62 and each edge's cross product, and twice the area, below
// 2^63 in magnitude: 64-bit arithmetic is exact for them. That holds for any window of the
// plane below 2^31 wide, the non-negative 31-bit coordinates among them. Pairwise max and min
// compile to conditional moves; std::max({...}) compiled to branches that random triangles
// mispredict.
bool SpanFits(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    const std::int64_t high = std::max(std::max(a, b), std::max(c, d));
    const std::int64_t low = std::min(std::min(a, b), std::min(c, d));
    return high - low <= std::numeric_limits<std::int32_t>::max();
}

bool Narrow(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
            std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return SpanFits(X1, X2, X3, PX) & SpanFits(Y1, Y2, Y3, PY); // one branch for both axes
}

// The sum of the three edges' cross products at any point: twice the signed area, zero for a
// degenerate triangle. It fits in 64 bits where the products do, their partial sums may not.
std::int64_t SumOfSides(std::int64_t a, std::int64_t b, std::int64_t c)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b) +
                                     static_cast<std::uint64_t>(c));
}

__int128 SumOfSides(__int128 a, __int128 b, __int128 c)
{
    return a + b + c;
}

// On the closed segment U-V, given that P is on its line.
bool WithinSegment(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy, std::int64_t px,
                   std::int64_t py)
{
    return std::min(ux, vx) <= px && px <= std::max(ux, vx) && std::min(uy, vy) <= py &&
           py <= std::max(uy, vy);
}

// The edges' cross products, signed so that the inside is positive: their sum, twice the
// area, is then positive too (zero for a degenerate triangle).
template <typename Wide>
struct Sides {
    Wide ab, bc, ca, area;
};

// With the vertices taken relative to P, edge U-V's product (P - U) x (V - U) is
// U'y V'x - U'x V'y: six differences and six products for the three edges.
template <typename Wide>
Sides<Wide> OrientedSides(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by, std::int64_t cx,
                          std::int64_t cy, std::int64_t x, std::int64_t y)
{
    ax -= x, bx -= x, cx -= x, ay -= y, by -= y, cy -= y;
    const Wide ab = Wide{ay} * bx - Wide{ax} * by, bc = Wide{by} * cx - Wide{bx} * cy,
               ca = Wide{cy} * ax - Wide{cx} * ay;
    const Wide area = SumOfSides(ab, bc, ca);
    // No product is the most negative value (they stay below 2^63, or 2^67, in magnitude).
    const Wide flip = area < 0 ? Wide{-1} : Wide{0};
    return {(ab ^ flip) - flip, (bc ^ flip) - flip, (ca ^ flip) - flip, area};
}

// Collinear or coincident vertices: no interior, and an edge whose ends coincide is a vertex.
// Out of line: rare, and the common path keeps its registers.
template <typename Wide>
[[gnu::noinline, gnu::cold]] ExactAnswer ClassifyDegenerate(const IntTriangle& t, std::int32_t px,
                                                            std::int32_t py, Sides<Wide> sides)
{
    const std::int64_t vx[3] = {t[0], t[2], t[4]}, vy[3] = {t[1], t[3], t[5]}, x = px, y = py;
    const Wide side[3] = {sides.ab, sides.bc, sides.ca};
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

// On the line of collinear vertices or at coincident ones (all three products zero): within
// their extent. Elsewhere a degenerate triangle's products have both signs.
[[gnu::noinline, gnu::cold]] bool InDegenerate(std::int32_t ax, std::int32_t ay, std::int32_t bx,
                                               std::int32_t by, std::int32_t cx, std::int32_t cy,
                                               std::int32_t x, std::int32_t y, bool allZero)
{
    return allZero && std::min({ax, bx, cx}) <= x && x <= std::max({ax, bx, cx}) &&
           std::min({ay, by, cy}) <= y && y <= std::max({ay, by, cy});
}

// A proper triangle's point is outside where a product is negative, inside where all are
// positive, and otherwise on the edges whose products are zero.
template <typename Wide>
ExactAnswer Classify(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const Sides<Wide> s = OrientedSides<Wide>(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
    if (s.area == 0)
        return ClassifyDegenerate(t, px, py, s);
    if ((s.ab | s.bc | s.ca) < 0)
        return {Shape::Proper, Region::Outside};
    if (((s.ab - 1) | (s.bc - 1) | (s.ca - 1)) >= 0)
        return {Shape::Proper, Region::Inside};
    return {Shape::Proper,
            exact::kProperRegion[unsigned{s.ab == 0} | unsigned{s.bc == 0} << 1 | unsigned{s.ca == 0} << 2]};
}

template <typename Wide>
bool InClosed(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
              std::int32_t cy, std::int32_t x, std::int32_t y)
{
    const Sides<Wide> s = OrientedSides<Wide>(ax, ay, bx, by, cx, cy, x, y);
    if (s.area == 0)
        return InDegenerate(ax, ay, bx, by, cx, cy, x, y, (s.ab | s.bc | s.ca) == 0);
    return (s.ab | s.bc | s.ca) >= 0;
}

// 1 where edge U->V is not a top or a left edge, 0 where it is: a point on it is in the
// triangle where the edge's tie has the sign of the inside (the unflipped area's). The tie is
// the sign of dy, or of -dx where dy is zero: that of dy 2^32 - dx, as |dx| < 2^32, which
// fits where the products do. Without branches, so that a point on an edge and one beside it
// take the same path.
template <typename Wide>
Wide NotTopLeft(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy, Wide area)
{
    const Wide tie = Wide{vy - uy} * (Wide{1} << 32) - (vx - ux);
    return Wide{(tie ^ area) < 0};
}

// The closed test with each edge that is not top or left moved in by one: the sides are
// integers, so side - 1 >= 0 there is side > 0.
template <typename Wide>
bool InTopLeft(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by, std::int32_t cx,
               std::int32_t cy, std::int32_t x, std::int32_t y)
{
    const Sides<Wide> s = OrientedSides<Wide>(ax, ay, bx, by, cx, cy, x, y);
    return s.area != 0 &&
           ((s.ab - NotTopLeft(ax, ay, bx, by, s.area)) | (s.bc - NotTopLeft(bx, by, cx, cy, s.area)) |
            (s.ca - NotTopLeft(cx, cy, ax, ay, s.area))) >= 0;
}

// Wider than 2^31, doubles first. The vertices relative to P are 33-bit integers, exact in a
// double, and rounding is monotone: the rounded difference of two rounded products has the
// exact difference's sign or is zero (not so for a fused multiply-add, which the geometry
// target forbids). Only where one is zero (on an edge, or next to one where the products
// round alike) are 128-bit products taken.
struct FilteredSigns {
    unsigned positive = 0, negative = 0; // bit i: edge i's product
    bool certain = true;
};

double Difference(std::int32_t a, std::int32_t b)
{
    return static_cast<double>(std::int64_t{a} - b);
}

// The sign of uy*vx - ux*vy, unless the doubles give zero.
void AddSign(FilteredSigns& s, unsigned edge, double ux, double uy, double vx, double vy)
{
    const double side = uy * vx - ux * vy;
    s.certain = s.certain && side != 0;
    s.positive |= unsigned{side > 0} << edge;
    s.negative |= unsigned{side < 0} << edge;
}

FilteredSigns SignsInDoubles(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by,
                             std::int32_t cx, std::int32_t cy, std::int32_t x, std::int32_t y)
{
    const double rax = Difference(ax, x), ray = Difference(ay, y), rbx = Difference(bx, x),
                 rby = Difference(by, y), rcx = Difference(cx, x), rcy = Difference(cy, y);
    FilteredSigns s;
    AddSign(s, 0, rax, ray, rbx, rby);
    AddSign(s, 1, rbx, rby, rcx, rcy);
    AddSign(s, 2, rcx, rcy, rax, ray);
    return s;
}

// The 128-bit products, out of line: the doubles' path then saves no registers.
[[gnu::noinline]] ExactAnswer ClassifyIn128(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    return Classify<__int128>(t, px, py);
}

[[gnu::noinline]] bool InClosedIn128(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                     std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return InClosed<__int128>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

// Where the three signs are certain and alike the point is inside (a proper triangle's); where
// they differ it is outside, and the triangle is proper where its area in doubles is not zero.
[[gnu::noinline]] ExactAnswer ClassifyWide(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const FilteredSigns s = SignsInDoubles(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
    if (s.certain && !(s.positive && s.negative))
        return {Shape::Proper, Region::Inside};
    if (s.certain) {
        FilteredSigns area;
        AddSign(area, 0, Difference(t[2], t[0]), Difference(t[3], t[1]), Difference(t[4], t[0]),
                Difference(t[5], t[1]));
        if (area.certain)
            return {Shape::Proper, Region::Outside};
    }
    return ClassifyIn128(t, px, py);
}

[[gnu::noinline]] bool InClosedWide(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                    std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    const FilteredSigns s = SignsInDoubles(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    if (s.certain) // both signs: outside, whatever the shape; one sign: a proper triangle's inside
        return !(s.positive && s.negative);
    return InClosedIn128(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::noinline]] bool InTopLeftIn128(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                      std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return InTopLeft<__int128>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::noinline]] bool InTopLeftWide(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                     std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    const FilteredSigns s = SignsInDoubles(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    if (s.certain) // no product zero: no tie to decide
        return !(s.positive && s.negative);
    return InTopLeftIn128(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

// The 64-bit path out of line too, so that the public functions only choose: a
// register-hungry path inlined there would make every call save registers, whichever it takes.
[[gnu::noinline]] ExactAnswer ClassifyNarrow(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    return Classify<std::int64_t>(t, px, py);
}

[[gnu::noinline]] bool InClosedNarrow(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                      std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return InClosed<std::int64_t>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::noinline]] bool InTopLeftNarrow(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                       std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return InTopLeft<std::int64_t>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

} // namespace

// Within a span of 2^31 the differences need 32 bits and the products 63; beyond, 33 and 66.
ExactAnswer ClassifyExactly(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    if (Narrow(t[0], t[1], t[2], t[3], t[4], t[5], px, py))
        return ClassifyNarrow(t, px, py);
    return ClassifyWide(t, px, py);
}

bool InClosedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                      std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (Narrow(X1, Y1, X2, Y2, X3, Y3, PX, PY))
        return InClosedNarrow(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InClosedWide(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InTopLeftTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                       std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (Narrow(X1, Y1, X2, Y2, X3, Y3, PX, PY))
        return InTopLeftNarrow(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InTopLeftWide(X1, Y1, X2, Y2, X3, Y3, PX, PY);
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

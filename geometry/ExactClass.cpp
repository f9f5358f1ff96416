#include "ExactClass.h"

#include "ExactSigns.h"

#include <immintrin.h>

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
    const std::int64_t vx[3] = {t[0], t[2], t[4]}, vy[3] = {t[1], t[3], t[5]};
    const Wide side[3] = {sides.ab, sides.bc, sides.ca};
    return exact::DegenerateAnswer(vx, vy, std::int64_t{px}, std::int64_t{py},
                                   [&](int i) { return side[i] == 0; });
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

// The stage behind the doubles (below), where they cannot tell: exact integers. Within a span
// of 2^31 the differences need 32 bits and the products 63; beyond, 33 and 66. Out of line,
// so that the doubles' path saves no registers.
[[gnu::noinline]] ExactAnswer ClassifyExact(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    if (Narrow(t[0], t[1], t[2], t[3], t[4], t[5], px, py))
        return Classify<std::int64_t>(t, px, py);
    return Classify<__int128>(t, px, py);
}

[[gnu::noinline]] bool InClosedExact(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                     std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (Narrow(X1, Y1, X2, Y2, X3, Y3, PX, PY))
        return InClosed<std::int64_t>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InClosed<__int128>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::noinline]] bool InTopLeftExact(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                      std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (Narrow(X1, Y1, X2, Y2, X3, Y3, PX, PY))
        return InTopLeft<std::int64_t>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InTopLeft<__int128>(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

// The first stage of every one-point form, for any 32-bit input and without a branch: the
// edges' cross products in doubles, two at a time. The vertices relative to P are 33-bit
// integers, exact in a double, and so are edge vectors (33 bits too); each product is rounded
// once and the difference of two once more, and rounding is monotone, so each result has the
// exact value's sign or is zero (not so with a fused multiply-add, which the geometry target
// forbids). Where none is zero the signs are certain; where one is (on an edge or a line, or
// next to one where two products round alike) the integers above decide. No span check in
// front: random triangles split about evenly between the 64- and 128-bit paths, and the branch
// between them mispredicted.
struct RoundedSides {
    int mixed; // nonzero where the three sides' signs differ
    int zero;  // nonzero where a side, or the area where asked, is zero in doubles
};

inline __m128d PairOfDoubles(std::int32_t x, std::int32_t y)
{
    return _mm_set_pd(y, x);
}

// Each side is hi - lo of two products u * swap(v): uy vx - ux vy. The signs are compared as
// sign bits, ab's and bc's with ca's; a zero that is negative (-0) is caught as a zero.
template <bool kWithArea>
inline RoundedSides SidesInDoubles(__m128d a, __m128d b, __m128d c, __m128d p)
{
    a = _mm_sub_pd(a, p), b = _mm_sub_pd(b, p), c = _mm_sub_pd(c, p);
    const auto swap = [](__m128d v) { return _mm_shuffle_pd(v, v, 1); };
    const __m128d mab = _mm_mul_pd(a, swap(b)), mbc = _mm_mul_pd(b, swap(c)), mca = _mm_mul_pd(c, swap(a));
    // The area's sign says nothing here, only whether it is certainly not zero; without it,
    // ca's lane twice.
    const __m128d area = kWithArea ? _mm_mul_pd(_mm_sub_pd(b, a), swap(_mm_sub_pd(c, a))) : mca;
    const __m128d abbc = _mm_sub_pd(_mm_unpackhi_pd(mab, mbc), _mm_unpacklo_pd(mab, mbc));
    const __m128d caArea = _mm_sub_pd(_mm_unpackhi_pd(mca, area), _mm_unpacklo_pd(mca, area));
    const __m128d zero = _mm_setzero_pd();
    const __m128d zeros = _mm_or_pd(_mm_cmpeq_pd(abbc, zero), _mm_cmpeq_pd(caArea, zero));
    return {_mm_movemask_pd(_mm_xor_pd(abbc, _mm_unpacklo_pd(caArea, caArea))), _mm_movemask_pd(zeros)};
}

template <bool kWithArea>
inline RoundedSides SidesInDoubles(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                   std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return SidesInDoubles<kWithArea>(PairOfDoubles(X1, Y1), PairOfDoubles(X2, Y2), PairOfDoubles(X3, Y3),
                                     PairOfDoubles(PX, PY));
}

// The same with AVX2, the four lanes in one vector: edges A-B, B-C, C-A with the vertices
// relative to P, then (B - A) x (C - A) or C-A's again, each x yn - y xn (the pairs' sign,
// reversed).
template <bool kWithArea>
[[gnu::target("avx2"), gnu::always_inline]] inline RoundedSides SidesInLanes(__m128d va, __m128d vb,
                                                                             __m128d vc, __m128d p)
{
    const __m128d a = _mm_sub_pd(va, p), b = _mm_sub_pd(vb, p), c = _mm_sub_pd(vc, p);
    const __m128d u = kWithArea ? _mm_sub_pd(vb, va) : c, v = kWithArea ? _mm_sub_pd(vc, va) : a;
    const __m256d x = _mm256_set_m128d(_mm_unpacklo_pd(c, u), _mm_unpacklo_pd(a, b)),
                  y = _mm256_set_m128d(_mm_unpackhi_pd(c, u), _mm_unpackhi_pd(a, b)),
                  xn = _mm256_set_m128d(_mm_unpacklo_pd(a, v), _mm_unpacklo_pd(b, c)),
                  yn = _mm256_set_m128d(_mm_unpackhi_pd(a, v), _mm_unpackhi_pd(b, c));
    const __m256d side = _mm256_sub_pd(_mm256_mul_pd(x, yn), _mm256_mul_pd(y, xn));
    const int zero = _mm256_movemask_pd(_mm256_cmp_pd(side, _mm256_setzero_pd(), _CMP_EQ_OQ));
    // The three edges' sign bits all set or all clear: (bits + 1) & 6 is zero.
    return {(_mm256_movemask_pd(side) + 1) & 6, zero};
}

// Each one-point form from its first stage, on either path: certain and alike, a proper
// triangle's inside (the sides add up to twice its area); certain, mixed, with the area
// certainly not zero, a proper triangle's outside.
[[gnu::always_inline]] inline ExactAnswer ClassifyFrom(RoundedSides s, const IntTriangle& t, std::int32_t px,
                                                       std::int32_t py)
{
    if (s.zero != 0) [[unlikely]]
        return ClassifyExact(t, px, py);
    return exact::ProperInsideOrOutside(s.mixed != 0);
}

// Certain signs: outside where they are mixed, whatever the shape; alike, a proper triangle's
// inside, and no side is zero, so no tie for the top-left rule to decide.
[[gnu::always_inline]] inline bool InClosedFrom(RoundedSides s, std::int32_t X1, std::int32_t Y1,
                                                std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                                                std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (s.zero != 0) [[unlikely]]
        return InClosedExact(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return s.mixed == 0;
}

[[gnu::always_inline]] inline bool InTopLeftFrom(RoundedSides s, std::int32_t X1, std::int32_t Y1,
                                                 std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                                                 std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (s.zero != 0) [[unlikely]]
        return InTopLeftExact(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return s.mixed == 0;
}

// A triangle's vertices as pairs of doubles, read as they lie in memory.
inline __m128d Vertex(const IntTriangle& t, std::size_t i)
{
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(t.data() + 2 * i)));
}

ExactAnswer ClassifySse2(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    return ClassifyFrom(SidesInDoubles<true>(Vertex(t, 0), Vertex(t, 1), Vertex(t, 2), PairOfDoubles(px, py)),
                        t, px, py);
}

[[gnu::noinline]] bool InClosedSse2(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                    std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return InClosedFrom(SidesInDoubles<false>(X1, Y1, X2, Y2, X3, Y3, PX, PY), X1, Y1, X2, Y2, X3, Y3, PX,
                        PY);
}

[[gnu::noinline]] bool InTopLeftSse2(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                     std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return InTopLeftFrom(SidesInDoubles<false>(X1, Y1, X2, Y2, X3, Y3, PX, PY), X1, Y1, X2, Y2, X3, Y3, PX,
                         PY);
}

[[gnu::target("avx2"), gnu::noinline]] ExactAnswer ClassifyAvx2(const IntTriangle& t, std::int32_t px,
                                                                std::int32_t py)
{
    return ClassifyFrom(SidesInLanes<true>(Vertex(t, 0), Vertex(t, 1), Vertex(t, 2), PairOfDoubles(px, py)),
                        t, px, py);
}

// P arrives as doubles, in registers: as the seventh and eighth integers it came on the
// stack, which cost these functions a frame of their own, and so did passing it on. Its
// coordinates convert back exactly.
[[gnu::noinline]] bool InClosedExactAt(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                       std::int32_t X3, std::int32_t Y3, double PX, double PY)
{
    return InClosedExact(X1, Y1, X2, Y2, X3, Y3, static_cast<std::int32_t>(PX),
                         static_cast<std::int32_t>(PY));
}

[[gnu::noinline]] bool InTopLeftExactAt(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                        std::int32_t X3, std::int32_t Y3, double PX, double PY)
{
    return InTopLeftExact(X1, Y1, X2, Y2, X3, Y3, static_cast<std::int32_t>(PX),
                          static_cast<std::int32_t>(PY));
}

[[gnu::target("avx2"), gnu::noinline]] bool InClosedAvx2(std::int32_t X1, std::int32_t Y1, std::int32_t X2,
                                                         std::int32_t Y2, std::int32_t X3, std::int32_t Y3,
                                                         double PX, double PY)
{
    const RoundedSides s = SidesInLanes<false>(PairOfDoubles(X1, Y1), PairOfDoubles(X2, Y2),
                                               PairOfDoubles(X3, Y3), _mm_set_pd(PY, PX));
    if (s.zero != 0) [[unlikely]]
        return InClosedExactAt(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return s.mixed == 0;
}

[[gnu::target("avx2"), gnu::noinline]] bool InTopLeftAvx2(std::int32_t X1, std::int32_t Y1, std::int32_t X2,
                                                          std::int32_t Y2, std::int32_t X3, std::int32_t Y3,
                                                          double PX, double PY)
{
    const RoundedSides s = SidesInLanes<false>(PairOfDoubles(X1, Y1), PairOfDoubles(X2, Y2),
                                               PairOfDoubles(X3, Y3), _mm_set_pd(PY, PX));
    if (s.zero != 0) [[unlikely]]
        return InTopLeftExactAt(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return s.mixed == 0;
}

// Read on every call: a plain flag, not a function's static with its guard. A call made
// before it is set (from another file's static initializer) takes the SSE2 path, which gives
// the same answers.
const bool kOnePointAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace

ExactAnswer ClassifyExactly(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    return kOnePointAvx2 ? ClassifyAvx2(t, px, py) : ClassifySse2(t, px, py);
}

ExactAnswer ClassifyExactlyOnPath(const IntTriangle& t, std::int32_t px, std::int32_t py, BatchPath path)
{
    return path == BatchPath::Fastest ? ClassifyExactly(t, px, py) : ClassifySse2(t, px, py);
}

bool InClosedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                      std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (kOnePointAvx2)
        return InClosedAvx2(X1, Y1, X2, Y2, X3, Y3, static_cast<double>(PX), static_cast<double>(PY));
    return InClosedSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InClosedTriangleOnPath(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                            std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY,
                            BatchPath path)
{
    if (path == BatchPath::Fastest)
        return InClosedTriangle(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InClosedSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InTopLeftTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                       std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    if (kOnePointAvx2)
        return InTopLeftAvx2(X1, Y1, X2, Y2, X3, Y3, static_cast<double>(PX), static_cast<double>(PY));
    return InTopLeftSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InTopLeftTriangleOnPath(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                             std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY,
                             BatchPath path)
{
    if (path == BatchPath::Fastest)
        return InTopLeftTriangle(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InTopLeftSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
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

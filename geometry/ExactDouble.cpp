#include "ExactDouble.h"

#include "ExactSigns.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace geometry {

namespace {

// ---------------------------------------------------------------------------------------------
// The filter. Every cross product here is D = X1 Y2 - Y1 X2 for differences X1 = ux - px, ...
// of input doubles, evaluated as l = x1*y2, r = y1*x2, det = l - r in rounded double
// arithmetic (this target forbids fused multiply-adds). With u = 2^-53:
//   x1 = X1 (1 + d), |d| <= u: a difference is exact wherever it falls below the normal range;
//   l = x1 y2 (1 + d') + e, |e| <= 2^-1075 for underflow, so l = X1 Y2 (1 + t) + e, |t| <= 3u/(1 - 3u),
// hence |(l - r) - D| <= 3u/(1 - 6u) (|l| + |r|) + 2^-1073. Where det's sign is not D's,
// |l - r| is at most that error and |det| <= (1 + u) |l - r|. The bound computed below,
// (3u + 64u^2) fl(|l| + |r|) + 2^-1000, rounded three times, is still above (1 + u) times that
// error (3u + 55u^2 against 3u + 21u^2, up to terms in u^3), so |det| > bound proves the sign.
// An overflow anywhere makes det or the bound infinite or NaN, and the comparison false: the
// filter then declines and the integers decide. No range check is needed on the inputs.
constexpr double kRelativeBound = 0x1.800000000001p-52; // 3u + 64u^2, exact in a double
constexpr double kAbsoluteBound = 0x1p-1000;

struct Filtered {
    double det;
    bool certain;
};

inline Filtered FilteredCross(double x1, double y1, double x2, double y2)
{
    const double l = x1 * y2, r = y1 * x2;
    const double det = l - r;
    return {det, std::fabs(det) > kRelativeBound * (std::fabs(l) + std::fabs(r)) + kAbsoluteBound};
}

inline int SignOf(double v)
{
    return (v > 0) - (v < 0);
}

// ---------------------------------------------------------------------------------------------
// The exact fallback: every finite double is m 2^e with an integer m below 2^53 and e >= -1074.
// Taken over the smallest exponent among an axis's three coordinates, they are integers, their
// differences exact integers, and D an exact integer times a power of two that does not
// change its sign. Coordinates can span 2^-1074 to 2^1024: a difference needs up to 2100
// bits, a product 4200, held in 64-bit limbs. Where the coordinates' exponents are close (the
// usual case next to an edge), 64-bit differences and 128-bit products suffice.

struct Binary {
    std::uint64_t m = 0; // odd, or zero for zero
    int e = 0;
    bool negative = false;
};

Binary Decompose(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (field != 0) { // normal (an infinity or NaN reads as a value just past the largest double)
        m |= std::uint64_t{1} << 52;
        e = field - 1075;
    }
    if (m == 0)
        return {};
    const int zeros = std::countr_zero(m);
    return {m >> zeros, e + zeros, (bits >> 63) != 0};
}

constexpr std::size_t kDifferenceLimbs = 33; // 2100 bits: 53 + 2046 of shift, and a carry
constexpr std::size_t kProductLimbs = 2 * kDifferenceLimbs;

// A non-negative integer; only limb[0, size) are meaningful, and limb[size - 1] is not zero.
template <std::size_t N>
struct Magnitude {
    std::array<std::uint64_t, N> limb;
    std::size_t size = 0;
};

using Difference = Magnitude<kDifferenceLimbs>;
using Product = Magnitude<kProductLimbs>;

// m 2^shift, for m > 0. A finite double's m 2^shift stays below 2^2098 (2^1024 over 2^-1074).
void SetShifted(Difference& out, std::uint64_t m, int shift)
{
    const auto word = static_cast<std::size_t>(shift / 64);
    const int bit = shift % 64;
    out.size = (static_cast<std::size_t>(shift) + static_cast<std::size_t>(std::bit_width(m)) + 63) / 64;
    std::fill_n(out.limb.begin(), out.size, std::uint64_t{0});
    out.limb[word] = m << bit;
    if (bit != 0 && word + 1 < out.size)
        out.limb[word + 1] = m >> (64 - bit);
}

template <std::size_t N>
int Compare(const Magnitude<N>& a, const Magnitude<N>& b)
{
    if (a.size != b.size)
        return a.size < b.size ? -1 : 1;
    for (std::size_t i = a.size; i-- > 0;)
        if (a.limb[i] != b.limb[i])
            return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

// a += b.
void Add(Difference& a, const Difference& b)
{
    const std::size_t n = std::max(a.size, b.size);
    unsigned carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t x = i < a.size ? a.limb[i] : 0, y = i < b.size ? b.limb[i] : 0;
        const std::uint64_t sum = x + y;
        const std::uint64_t total = sum + carry;
        carry = unsigned{sum < x} | unsigned{total < sum};
        a.limb[i] = total;
    }
    a.size = n;
    if (carry != 0)
        a.limb[a.size++] = 1;
}

// a -= b, for a >= b.
void Subtract(Difference& a, const Difference& b)
{
    unsigned borrow = 0;
    for (std::size_t i = 0; i < a.size; ++i) {
        const std::uint64_t y = i < b.size ? b.limb[i] : 0;
        const std::uint64_t step = a.limb[i] - y;
        const unsigned out = unsigned{a.limb[i] < y} | unsigned{step < borrow};
        a.limb[i] = step - borrow;
        borrow = out;
    }
    while (a.size > 0 && a.limb[a.size - 1] == 0)
        --a.size;
}

struct SignedDifference {
    Difference magnitude;
    int sign = 0;
};

// (su 2^shiftU) - (sv 2^shiftV) for the signed odd integers su, sv of two decomposed values.
void Subtract(SignedDifference& out, const Binary& u, int shiftU, const Binary& v, int shiftV)
{
    if (u.m == 0 && v.m == 0) {
        out.sign = 0;
        out.magnitude.size = 0;
        return;
    }
    if (v.m == 0) {
        SetShifted(out.magnitude, u.m, shiftU);
        out.sign = u.negative ? -1 : 1;
        return;
    }
    if (u.m == 0) {
        SetShifted(out.magnitude, v.m, shiftV);
        out.sign = v.negative ? 1 : -1;
        return;
    }
    Difference other;
    SetShifted(out.magnitude, u.m, shiftU);
    SetShifted(other, v.m, shiftV);
    out.sign = u.negative ? -1 : 1;
    if (u.negative != v.negative) {
        Add(out.magnitude, other);
        return;
    }
    const int order = Compare(out.magnitude, other);
    if (order == 0) {
        out.sign = 0;
        out.magnitude.size = 0;
    } else if (order > 0) {
        Subtract(out.magnitude, other);
    } else {
        Subtract(other, out.magnitude);
        out.magnitude = other;
        out.sign = -out.sign;
    }
}

void Multiply(Product& out, const Difference& a, const Difference& b)
{
    out.size = a.size + b.size;
    std::fill_n(out.limb.begin(), out.size, std::uint64_t{0});
    for (std::size_t i = 0; i < a.size; ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size; ++j) {
            const unsigned __int128 t =
                static_cast<unsigned __int128>(a.limb[i]) * b.limb[j] + out.limb[i + j] + carry;
            out.limb[i + j] = static_cast<std::uint64_t>(t);
            carry = static_cast<std::uint64_t>(t >> 64);
        }
        out.limb[i + b.size] = carry;
    }
    while (out.size > 0 && out.limb[out.size - 1] == 0)
        --out.size;
}

// The three values of one axis over their smallest exponent: shifts, and whether each
// shifted value fits in 62 bits (so that differences fit in 63).
struct Axis {
    Binary p, u, v;
    int shiftP = 0, shiftU = 0, shiftV = 0;
    bool small = true;
};

Axis Align(double p, double u, double v)
{
    Axis a{Decompose(p), Decompose(u), Decompose(v)};
    int base = 1 << 20;
    for (const Binary* b : {&a.p, &a.u, &a.v})
        if (b->m != 0)
            base = std::min(base, b->e);
    const auto shift = [&](const Binary& b, int& s) {
        s = b.m == 0 ? 0 : b.e - base;
        a.small = a.small && (b.m == 0 || s + static_cast<int>(std::bit_width(b.m)) <= 62);
    };
    shift(a.p, a.shiftP);
    shift(a.u, a.shiftU);
    shift(a.v, a.shiftV);
    return a;
}

std::int64_t SmallValue(const Binary& b, int shift)
{
    const auto magnitude = static_cast<std::int64_t>(b.m << shift);
    return b.negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------
// Between the filter and the integers, one cheaper try: the filter on the differences to U,
// since (U - P) x (V - P) = (V - U) x (P - U). For a point far from a short edge, the
// differences to P round the edge away and the filter cannot tell, while those to U keep it
// exactly; near the edge neither can, and the integers decide.

} // namespace

// From the bits: std::ilogb, a library call, made a point far from the triangle take twice as long.
int AxisExponent(double a, double b, double c)
{
    const double largest = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (largest == 0)
        return -1075;
    const auto bits = std::bit_cast<std::uint64_t>(largest);
    const int field = static_cast<int>(bits >> 52);
    return field != 0 ? field - 1023 : static_cast<int>(std::bit_width(bits)) - 1075;
}

namespace {

// Sign of (ux - px)(vy - py) - (uy - py)(vx - px), exactly; called where the filter from P
// could not tell.
[[gnu::noinline]] int ExactCrossSign(double px, double py, double ux, double uy, double vx, double vy)
{
    // The products lie below 2^(ex + ey + 4). Below 2^-1010, no difference of two of them passes
    // the filter's absolute term, 2^-1000: it cannot tell, and their subnormals would slow it.
    const int ex = AxisExponent(px, ux, vx), ey = AxisExponent(py, uy, vy);
    if (ex + ey + 4 > -1010) {
        const Filtered f = FilteredCross(vx - ux, vy - uy, px - ux, py - uy);
        if (f.certain)
            return SignOf(f.det);
    }
    const Axis x = Align(px, ux, vx), y = Align(py, uy, vy);
    if (x.small && y.small) {
        const std::int64_t xp = SmallValue(x.p, x.shiftP), yp = SmallValue(y.p, y.shiftP);
        const __int128 x1 = SmallValue(x.u, x.shiftU) - xp, y1 = SmallValue(y.u, y.shiftU) - yp;
        const __int128 x2 = SmallValue(x.v, x.shiftV) - xp, y2 = SmallValue(y.v, y.shiftV) - yp;
        const __int128 l = x1 * y2, r = y1 * x2; // each below 2^126 in magnitude
        return (l > r) - (l < r);
    }
    SignedDifference x1, y1, x2, y2;
    Subtract(x1, x.u, x.shiftU, x.p, x.shiftP);
    Subtract(y2, y.v, y.shiftV, y.p, y.shiftP);
    Subtract(y1, y.u, y.shiftU, y.p, y.shiftP);
    Subtract(x2, x.v, x.shiftV, x.p, x.shiftP);
    const int signL = x1.sign * y2.sign, signR = y1.sign * x2.sign;
    if (signL != signR)
        return signL > signR ? 1 : -1;
    if (signL == 0)
        return 0;
    Product l, r;
    Multiply(l, x1.magnitude, y2.magnitude);
    Multiply(r, y1.magnitude, x2.magnitude);
    return signL * Compare(l, r);
}

// Sign of (ux - px)(vy - py) - (uy - py)(vx - px): the filter, then the integers.
int CrossSign(double px, double py, double ux, double uy, double vx, double vy)
{
    const Filtered f = FilteredCross(ux - px, uy - py, vx - px, vy - py);
    return f.certain ? SignOf(f.det) : ExactCrossSign(px, py, ux, uy, vx, vy);
}

// ---------------------------------------------------------------------------------------------
// From the edges' signs to the answer, as the integer classification does it.

bool WithinSegment(double ux, double uy, double vx, double vy, double px, double py)
{
    return std::min(ux, vx) <= px && px <= std::max(ux, vx) && std::min(uy, vy) <= py &&
           py <= std::max(uy, vy);
}

// Collinear or coincident vertices: no interior, and an edge whose ends coincide is a vertex.
ExactAnswer ClassifyDegenerate(const RealTriangle& t, double x, double y, const std::array<int, 3>& side)
{
    const double vx[3] = {t[0], t[2], t[4]}, vy[3] = {t[1], t[3], t[5]};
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
        if (side[static_cast<std::size_t>(i)] == 0 && !pointEdge &&
            WithinSegment(vx[i], vy[i], vx[j], vy[j], x, y)) {
            answer.region = kEdge[i];
            return answer;
        }
    }
    answer.region = Region::Outside;
    return answer;
}

// The three sides sum to twice the signed area. Where they have both signs the point is
// outside, whatever the shape. Where some are nonzero and all of one sign the triangle is
// proper (a degenerate one gives both signs off its line, and zero on it), and the zero ones
// name the edges the point is on. All zero: a degenerate triangle, and the point on its line.
ExactAnswer FromSides(const RealTriangle& t, double px, double py, const std::array<int, 3>& side)
{
    unsigned positive = 0, negative = 0;
    for (unsigned i = 0; i < 3; ++i) {
        positive |= unsigned{side[i] > 0} << i;
        negative |= unsigned{side[i] < 0} << i;
    }
    if (positive && negative)
        return {OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]) != 0 ? Shape::Proper : Shape::Collinear,
                Region::Outside};
    if (positive || negative)
        return {Shape::Proper, exact::ProperRegion(positive, negative)};
    return ClassifyDegenerate(t, px, py, side);
}

[[gnu::noinline]] ExactAnswer ClassifySlow(const RealTriangle& t, double px, double py)
{
    return FromSides(t, px, py, EdgeSides(t, px, py));
}

[[gnu::noinline]] bool InClosedSlow(double ax, double ay, double bx, double by, double cx, double cy,
                                    double x, double y)
{
    const std::array<int, 3> side = EdgeSides({ax, ay, bx, by, cx, cy}, x, y);
    const bool positive = side[0] > 0 || side[1] > 0 || side[2] > 0;
    const bool negative = side[0] < 0 || side[1] < 0 || side[2] < 0;
    if (positive || negative)
        return !(positive && negative);
    // On the line of a degenerate triangle: within the extent of its vertices.
    return std::min({ax, bx, cx}) <= x && x <= std::max({ax, bx, cx}) && std::min({ay, by, cy}) <= y &&
           y <= std::max({ay, by, cy});
}

// The three edges' filtered cross products with the vertices taken relative to P: the sign of
// each is that of (U - P) x (V - P), the opposite of the side (P - U) x (V - U).
struct FilteredEdges {
    Filtered ab, bc, ca;
    // Bitwise, not short-circuit: branches on these would follow random points' sides.
    bool Certain() const { return ab.certain & bc.certain & ca.certain; }
    bool AllAlike() const { return ((ab.det > 0) == (bc.det > 0)) & ((bc.det > 0) == (ca.det > 0)); }
};

inline FilteredEdges FilterEdges(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                                 double PY)
{
    const double ax = X1 - PX, ay = Y1 - PY, bx = X2 - PX, by = Y2 - PY, cx = X3 - PX, cy = Y3 - PY;
    return {FilteredCross(ax, ay, bx, by), FilteredCross(bx, by, cx, cy), FilteredCross(cx, cy, ax, ay)};
}

} // namespace

int OrientationSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    return CrossSign(ax, ay, bx, by, cx, cy);
}

std::array<int, 3> EdgeSides(const RealTriangle& t, double px, double py)
{
    const FilteredEdges f = FilterEdges(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
    const auto side = [&](const Filtered& edge, double ux, double uy, double vx, double vy) {
        return -(edge.certain ? SignOf(edge.det) : ExactCrossSign(px, py, ux, uy, vx, vy));
    };
    return {side(f.ab, t[0], t[1], t[2], t[3]), side(f.bc, t[2], t[3], t[4], t[5]),
            side(f.ca, t[4], t[5], t[0], t[1])};
}

ExactAnswer ClassifyExactly(const RealTriangle& t, double px, double py)
{
    const FilteredEdges f = FilterEdges(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
    if (f.Certain()) {
        if (f.AllAlike())
            return {Shape::Proper, Region::Inside};
        return {OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]) != 0 ? Shape::Proper : Shape::Collinear,
                Region::Outside};
    }
    return ClassifySlow(t, px, py);
}

bool InClosedTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    // The filter of FilteredCross with one bound for the three edges, from the sum of their
    // |l| + |r|: rounding is monotone, so it is at least each edge's own bound, and an infinity
    // or NaN in any edge makes it infinite or NaN and the comparison false.
    const double ax = X1 - PX, ay = Y1 - PY, bx = X2 - PX, by = Y2 - PY, cx = X3 - PX, cy = Y3 - PY;
    const double l1 = ax * by, r1 = ay * bx, l2 = bx * cy, r2 = by * cx, l3 = cx * ay, r3 = cy * ax;
    const double ab = l1 - r1, bc = l2 - r2, ca = l3 - r3;
    const double sum =
        ((std::fabs(l1) + std::fabs(r1)) + (std::fabs(l2) + std::fabs(r2))) + (std::fabs(l3) + std::fabs(r3));
    const double least = std::min(std::min(std::fabs(ab), std::fabs(bc)), std::fabs(ca));
    if (least > kRelativeBound * sum + kAbsoluteBound) // none is zero: inside where all are alike
        return ((ab > 0) == (bc > 0)) & ((bc > 0) == (ca > 0));
    return InClosedSlow(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

} // namespace geometry

#include "ExactDouble.h"

#include "ExactSigns.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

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

// The three values of one axis over their smallest exponent.
struct Axis {
    Binary p, u, v;
    int shiftP = 0, shiftU = 0, shiftV = 0;
};

Axis Align(double p, double u, double v)
{
    Axis a{Decompose(p), Decompose(u), Decompose(v)};
    int base = 1 << 20;
    for (const Binary* b : {&a.p, &a.u, &a.v})
        if (b->m != 0)
            base = std::min(base, b->e);
    a.shiftP = a.p.m == 0 ? 0 : a.p.e - base;
    a.shiftU = a.u.m == 0 ? 0 : a.u.e - base;
    a.shiftV = a.v.m == 0 ? 0 : a.v.e - base;
    return a;
}

std::int64_t SmallValue(const Binary& b, int shift)
{
    const auto magnitude = static_cast<std::int64_t>(b.m << shift);
    return b.negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------------------------
// Between the filter and the integers of many limbs: the filter on other differences, 128-bit
// integers where each axis's exponents are close, and where they are not, the cross product
// with each axis scaled by a power of two (which changes D by a positive factor, not its sign)
// to where its largest magnitude is in [1, 2). Scaled, no product overflows, and none underflows
// unless its factors are tiny beside their axis: the filter again, then exact expansions of
// doubles, which need no alignment.

} // namespace

// floor(log2) of an axis's largest magnitude; -1075 for an axis of zeros. From the bits:
// std::ilogb, a library call, made a point far from the triangle take twice as long. The
// magnitudes' bits order as the magnitudes do, and put a NaN above the infinities, as Decompose
// reads it: the exponent then agrees with Decompose's for every input.
int AxisExponent(double a, double b, double c)
{
    const auto magnitude = [](double x) {
        return std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63);
    };
    const std::uint64_t largest = std::max(std::max(magnitude(a), magnitude(b)), magnitude(c));
    if (largest == 0)
        return -1075;
    const int field = static_cast<int>(largest >> 52);
    return field != 0 ? field - 1023 : static_cast<int>(std::bit_width(largest)) - 1075;
}

namespace {

constexpr int kNoBit = 1 << 20; // the lowest set bit of zero: above every double's

// The exponent of x's lowest set bit (x is an odd multiple of 2^LowestBit(x)), without branches.
int LowestBit(double x)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x) & ~(std::uint64_t{1} << 63);
    const auto field = static_cast<int>(bits >> 52);
    const std::uint64_t significand =
        (bits & ((std::uint64_t{1} << 52) - 1)) | (field != 0 ? std::uint64_t{1} << 52 : 0);
    const int lowest = std::max(field, 1) - 1075 + std::countr_zero(significand);
    return significand == 0 ? kNoBit : lowest;
}

// The lowest set bit among an axis's values: each is a multiple of 2^AxisLowestBit(...).
int AxisLowestBit(double a, double b, double c)
{
    return std::min(std::min(LowestBit(a), LowestBit(b)), LowestBit(c));
}

// 2^k, for -1022 <= k <= 1023.
double PowerOfTwo(int k)
{
    return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

// One axis's values times 2^-e, e = AxisExponent(...), so that each is below 2 in magnitude.
// The factor, up to 2^1074, is taken as two representable powers. Scaling up is exact; scaling
// down is exact where the scaled values stay multiples of 2^-1074 (lowestBit >= -1074), and in
// any case each value is off by at most 2^-1075 after each step: 2^-1074 in all.
struct ScaledAxis {
    double p, u, v;
    int lowestBit; // each scaled value, where exact, is a multiple of 2^lowestBit
};

ScaledAxis Scale(double p, double u, double v, int e, int lowest)
{
    const int k1 = -e / 2, k2 = -e - k1; // each in [-512, 537]
    const double f1 = PowerOfTwo(k1), f2 = PowerOfTwo(k2);
    return {p * f1 * f2, u * f1 * f2, v * f1 * f2, lowest - e};
}

// Error-free transformations. With round-to-nearest and gradual underflow, the error of a
// double sum is itself a double, and TwoSum recovers it: a + b = s + t exactly, for any a, b
// whose sum does not overflow (Knuth's algorithm: bv and av are b's and a's parts of s, each
// computed exactly, and their leftovers sum to the error without rounding).
inline void TwoSum(double a, double b, double& s, double& t)
{
    s = a + b;
    const double bv = s - a, av = s - bv;
    t = (a - av) + (b - bv);
}

// Veltkamp's split: a = high + low exactly, each of at most 26 significant bits (low's sign
// takes the 53rd) and both multiples of a's 53-bit ulp; exact for |a| below 2^995 (no overflow
// in 134217729 a).
inline void Split(double a, double& high, double& low)
{
    const double c = 134217729.0 * a; // 2^27 + 1
    high = c - (c - a);
    low = a - high;
}

// Dekker's product: a b = p + t exactly. The four partial products of the halves have at most
// 52 bits each and are multiples of ulp(a) ulp(b), with 53-bit ulps; so are the differences
// Dekker's proof shows to be exact. Where that granularity, ulp(a) ulp(b) with 53-bit ulps, is at least
// 2^-1074, no step can round on underflow either, and no step overflows below |a b| < 2^1000.
[[gnu::always_inline]] inline void SplitProduct(double a, const double (&ah)[2], double b,
                                                const double (&bh)[2], double& p, double& t)
{
    p = a * b;
    t = ((ah[0] * bh[0] - p) + ah[0] * bh[1] + ah[1] * bh[0]) + ah[1] * bh[1];
}

// The same with one fused multiply-add: a b - p is a multiple of ulp(a) ulp(b) no larger than
// half an ulp of p, so it has at most 53 bits and, with that granularity at least 2^-1074, is a
// double: its one rounding is exact. Only in functions built for FMA (the target's flags forbid
// contracting anything else).
[[gnu::always_inline]] inline void FusedProduct(double a, double b, double& p, double& t)
{
    p = a * b;
    t = __builtin_fma(a, b, -p);
}

// The exact sum of terms[0, n) keeps its value through a cascade of TwoSums: the running sum
// ends in terms[n - 1], each step's error where its summand was. Once that rounded sum exceeds
// the others' magnitudes added up, it has the exact sum's sign; where those are all zero, it is
// the exact sum. The others' total T is added up in doubles as `rest`: each of the n - 2 sums
// of non-negative terms rounds down by at most a factor 1 - u, so T <= rest (1 + 15u) for n <= 16,
// which rest (1 + 2^-40) rounded still exceeds (where rounding that product could go below it,
// rest is subnormal, its sums were exact and T = rest). A few passes settle the sign of every
// case met in practice; kUndecided where they did not.
constexpr int kUndecided = 2;

template <std::size_t N>
[[gnu::always_inline]] inline int SignOfSum(std::array<double, N>& terms)
{
    static_assert(N <= 16);
    for (int pass = 0; pass < 4; ++pass) {
        double sum = terms[0];
        for (std::size_t i = 1; i < N; ++i)
            TwoSum(sum, terms[i], sum, terms[i - 1]);
        terms[N - 1] = sum;
        double rest = 0;
        for (std::size_t i = 0; i + 1 < N; ++i)
            rest += std::fabs(terms[i]);
        if ((rest == 0) | (std::fabs(sum) > rest * 0x1.00000000001p0))
            return SignOf(sum);
    }
    return kUndecided;
}

// Sign of (ux - px)(vy - py) - (uy - py)(vx - px) for scaled values, exactly, or kUndecided.
// Each difference is a two-term expansion h + t (TwoSum; below 4, no overflow), both terms
// multiples of 2^lowestBit of their axis and so, where nonzero, at least that large: a 53-bit
// ulp of each is at least 2^(lowestBit - 52). Each product of an x term and a y term is then
// exact as p + t, fused or by Dekker's, since the caller keeps lowestBit x + lowestBit y - 104
// at or above -1074. The 16 products' terms are below 16 and their sums far from overflow.
template <bool kFused>
[[gnu::always_inline]] inline int ExpansionCrossSignWith(const ScaledAxis& x, const ScaledAxis& y)
{
    double x1h, x1t, y1h, y1t, x2h, x2t, y2h, y2t;
    TwoSum(x.u, -x.p, x1h, x1t);
    TwoSum(y.u, -y.p, y1h, y1t);
    TwoSum(x.v, -x.p, x2h, x2t);
    TwoSum(y.v, -y.p, y2h, y2t);
    const double values[8] = {x1h, x1t, y2h, y2t, y1h, y1t, x2h, x2t};
    double halves[8][2] = {};
    if constexpr (!kFused)
        for (std::size_t i = 0; i < 8; ++i)
            Split(values[i], halves[i][0], halves[i][1]);
    std::array<double, 16> terms;
    const auto product = [&](std::size_t a, std::size_t b, double& p, double& t) {
        if constexpr (kFused)
            FusedProduct(values[a], values[b], p, t);
        else
            SplitProduct(values[a], halves[a], values[b], halves[b], p, t);
    };
    // Left and right products' leading terms first: near the line they cancel exactly.
    product(0, 2, terms[0], terms[2]);   // x1h y2h
    product(4, 6, terms[1], terms[3]);   // y1h x2h
    product(0, 3, terms[4], terms[8]);   // x1h y2t
    product(1, 2, terms[5], terms[9]);   // x1t y2h
    product(4, 7, terms[6], terms[10]);  // y1h x2t
    product(5, 6, terms[7], terms[11]);  // y1t x2h
    product(1, 3, terms[12], terms[14]); // x1t y2t
    product(5, 7, terms[13], terms[15]); // y1t x2t
    for (const std::size_t right : {1u, 3u, 6u, 7u, 10u, 11u, 13u, 15u})
        terms[right] = -terms[right];
    return SignOfSum(terms);
}

[[gnu::target("fma")]] int FusedExpansionCrossSign(const ScaledAxis& x, const ScaledAxis& y)
{
    return ExpansionCrossSignWith<true>(x, y);
}

int SplitExpansionCrossSign(const ScaledAxis& x, const ScaledAxis& y)
{
    return ExpansionCrossSignWith<false>(x, y);
}

bool UseFused(ProductPath path)
{
    return path == ProductPath::Fastest && ExactProductsAreFused();
}

// Sign of (ux - px)(vy - py) - (uy - py)(vx - px), exactly; called where the filter from P
// could not tell.
[[gnu::noinline]] int ExactCrossSign(double px, double py, double ux, double uy, double vx, double vy,
                                     ProductPath path = ProductPath::Fastest)
{
    // The filter on the differences to U, since (U - P) x (V - P) = (V - U) x (P - U). For a
    // point far from a short edge, the differences to P round the edge away and the filter
    // cannot tell, while those to U keep it exactly. The products lie below 2^(ex + ey + 4).
    // Below 2^-1010, no difference of two of them passes the filter's absolute term, 2^-1000: it
    // cannot tell, and their subnormals would slow it.
    const int ex = AxisExponent(px, ux, vx), ey = AxisExponent(py, uy, vy);
    if (ex + ey + 4 > -1010) {
        const Filtered f = FilteredCross(vx - ux, vy - uy, px - ux, py - uy);
        if (f.certain)
            return SignOf(f.det);
    }
    // Close exponents within each axis (the usual case next to an edge): over the least
    // exponent, every value is below 2^62 and differences fit in 63 bits, products in 127.
    const int lowX = AxisLowestBit(px, ux, vx), lowY = AxisLowestBit(py, uy, vy);
    if ((ex - lowX <= 61) & (ey - lowY <= 61)) {
        const Axis x = Align(px, ux, vx), y = Align(py, uy, vy);
        const std::int64_t xp = SmallValue(x.p, x.shiftP), yp = SmallValue(y.p, y.shiftP);
        const __int128 x1 = SmallValue(x.u, x.shiftU) - xp, y1 = SmallValue(y.u, y.shiftU) - yp;
        const __int128 x2 = SmallValue(x.v, x.shiftV) - xp, y2 = SmallValue(y.v, y.shiftV) - yp;
        const __int128 l = x1 * y2, r = y1 * x2; // each below 2^126 in magnitude
        return (l > r) - (l < r);
    }
    if ((ex == -1075) | (ey == -1075)) // all of one axis zero: both products are zero
        return 0;
    // Mixed magnitudes within an axis: scaled, the filter again where products overflowed or
    // underflowed unscaled (elsewhere it would repeat the one above), then exact expansions.
    // Scaling's errors of at most 2^-1074 a value move D, below 2^5 now, by less than 2^-1060:
    // the filter's absolute term, 2^-1000, covers them.
    const ScaledAxis sx = Scale(px, ux, vx, ex, lowX), sy = Scale(py, uy, vy, ey, lowY);
    if ((ex + ey + 4 < 0) | (ex + ey + 4 > 1000)) {
        const Filtered f = FilteredCross(sx.v - sx.u, sy.v - sy.u, sx.p - sx.u, sy.p - sy.u);
        if (f.certain)
            return SignOf(f.det);
    }
    if (sx.lowestBit + sy.lowestBit >= -970) { // scaling was exact, and so is every step below
        const int sign = UseFused(path) ? FusedExpansionCrossSign(sx, sy) : SplitExpansionCrossSign(sx, sy);
        if (sign != kUndecided)
            return sign;
    }
    // Exponents too far apart for expansions in doubles: integers of many limbs.
    const Axis x = Align(px, ux, vx), y = Align(py, uy, vy);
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

// Collinear or coincident vertices: no interior, and an edge whose ends coincide is a vertex.
ExactAnswer ClassifyDegenerate(const RealTriangle& t, double x, double y, const std::array<int, 3>& side)
{
    const double vx[3] = {t[0], t[2], t[4]}, vy[3] = {t[1], t[3], t[5]};
    return exact::DegenerateAnswer(vx, vy, x, y,
                                   [&](int i) { return side[static_cast<std::size_t>(i)] == 0; });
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

// The top-left rule from the exact sides: a degenerate triangle (all zero on its line, both
// signs off it) holds nothing; a proper one's inside has the sign of its nonzero sides.
[[gnu::noinline]] bool InTopLeftSlow(double ax, double ay, double bx, double by, double cx, double cy,
                                     double x, double y)
{
    const std::array<int, 3> side = EdgeSides({ax, ay, bx, by, cx, cy}, x, y);
    const bool positive = side[0] > 0 || side[1] > 0 || side[2] > 0;
    const bool negative = side[0] < 0 || side[1] < 0 || side[2] < 0;
    if (positive == negative)
        return false;
    const int inside = positive ? 1 : -1;
    return (side[0] != 0 || TieSign(ax, ay, bx, by) == inside) &&
           (side[1] != 0 || TieSign(bx, by, cx, cy) == inside) &&
           (side[2] != 0 || TieSign(cx, cy, ax, ay) == inside);
}

// The one-point forms' filter: FilteredCross on the three edges, with the vertices relative to
// P, two edges at a time in SSE2 (part of every x86-64 processor), each lane rounded as the
// scalar form rounds it; without a branch, so that random points' sides cost no
// mispredictions. Where asked, the fourth lane is the triangle's own orientation, filtered on
// B - A and C - A as OrientationSign does it; elsewhere it repeats edge C-A.
struct PairedFilter {
    bool certain; // in every lane
    int mixed;    // nonzero where the three edges' signs differ (meaningful where certain)
};

// Lanes (l, r) of u * swap(v): the cross product u x v is l - r.
[[gnu::always_inline]] inline __m128d CrossTerms(__m128d u, __m128d v)
{
    return _mm_mul_pd(u, _mm_shuffle_pd(v, v, 1));
}

// Two cross products from their terms: the determinants and where each is certain.
[[gnu::always_inline]] inline __m128d CertainPair(__m128d first, __m128d second, __m128d& det)
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d l = _mm_unpacklo_pd(first, second), r = _mm_unpackhi_pd(first, second);
    det = _mm_sub_pd(l, r);
    const __m128d sum = _mm_add_pd(_mm_and_pd(l, magnitude), _mm_and_pd(r, magnitude));
    const __m128d bound =
        _mm_add_pd(_mm_mul_pd(_mm_set1_pd(kRelativeBound), sum), _mm_set1_pd(kAbsoluteBound));
    return _mm_cmpgt_pd(_mm_and_pd(det, magnitude), bound);
}

// The vertices A, B, C and the point P as (x, y) pairs.
template <bool kWithOrientation>
[[gnu::always_inline]] inline PairedFilter FilterInPairs(__m128d va, __m128d vb, __m128d vc, __m128d p)
{
    const __m128d a = _mm_sub_pd(va, p), b = _mm_sub_pd(vb, p), c = _mm_sub_pd(vc, p);
    const __m128d ca = CrossTerms(c, a);
    const __m128d fourth = kWithOrientation ? CrossTerms(_mm_sub_pd(vb, va), _mm_sub_pd(vc, va)) : ca;
    __m128d abbc, caFourth;
    const __m128d certain12 = CertainPair(CrossTerms(a, b), CrossTerms(b, c), abbc);
    const __m128d certain34 = CertainPair(ca, fourth, caFourth);
    // Certain determinants are not zero: their sign bits are their signs.
    return {_mm_movemask_pd(_mm_and_pd(certain12, certain34)) == 3,
            _mm_movemask_pd(_mm_xor_pd(abbc, _mm_unpacklo_pd(caFourth, caFourth)))};
}

// Four cross products l - r from their terms, each filtered as FilteredCross does it.
[[gnu::target("avx2"), gnu::always_inline]] inline PairedFilter LanesFromTerms(__m256d l, __m256d r)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const __m256d det = _mm256_sub_pd(l, r);
    const __m256d sum = _mm256_add_pd(_mm256_and_pd(l, magnitude), _mm256_and_pd(r, magnitude));
    const __m256d bound =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kRelativeBound), sum), _mm256_set1_pd(kAbsoluteBound));
    const int certain = _mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(det, magnitude), bound, _CMP_GT_OQ));
    // The three edges' sign bits all set or all clear: (bits + 1) & 6 is zero.
    return {certain == 0xf, (_mm256_movemask_pd(det) + 1) & 6};
}

// The same filter with AVX2, the four lanes in one vector, the fourth the orientation's: the
// lanes' values and their rounding are the pairs'. From the vertices as pairs, as they lie in
// a triangle's memory.
[[gnu::target("avx2"), gnu::always_inline]] inline PairedFilter FilterInLanes(__m128d va, __m128d vb,
                                                                              __m128d vc, __m128d p)
{
    const __m128d a = _mm_sub_pd(va, p), b = _mm_sub_pd(vb, p), c = _mm_sub_pd(vc, p);
    const __m128d u = _mm_sub_pd(vb, va), v = _mm_sub_pd(vc, va);
    // Lane i's product is x yn - y xn: edges A-B, B-C, C-A with the vertices relative to P,
    // then (B - A) x (C - A).
    const __m256d x = _mm256_set_m128d(_mm_unpacklo_pd(c, u), _mm_unpacklo_pd(a, b)),
                  y = _mm256_set_m128d(_mm_unpackhi_pd(c, u), _mm_unpackhi_pd(a, b)),
                  xn = _mm256_set_m128d(_mm_unpacklo_pd(a, v), _mm_unpacklo_pd(b, c)),
                  yn = _mm256_set_m128d(_mm_unpackhi_pd(a, v), _mm_unpackhi_pd(b, c));
    return LanesFromTerms(_mm256_mul_pd(x, yn), _mm256_mul_pd(y, xn));
}

// The same for the closed and top-left forms, from their arguments: each vector built from
// them, P's coordinates broadcast, took fewer operations than the pairs and their unpacking.
[[gnu::target("avx2"), gnu::always_inline]] inline PairedFilter
FilterInLanes(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    // Lane i's product is (x - px)(yn - py) - (y - py)(xn - px); the fourth lane repeats C-A.
    const __m256d x = _mm256_setr_pd(X1, X2, X3, X3), y = _mm256_setr_pd(Y1, Y2, Y3, Y3),
                  xn = _mm256_setr_pd(X2, X3, X1, X1), yn = _mm256_setr_pd(Y2, Y3, Y1, Y1),
                  px = _mm256_set1_pd(PX), py = _mm256_set1_pd(PY);
    return LanesFromTerms(_mm256_mul_pd(_mm256_sub_pd(x, px), _mm256_sub_pd(yn, py)),
                          _mm256_mul_pd(_mm256_sub_pd(y, py), _mm256_sub_pd(xn, px)));
}

// A triangle's vertices as pairs, read as they lie in memory.
[[gnu::always_inline]] inline __m128d Vertex(const RealTriangle& t, std::size_t i)
{
    return _mm_loadu_pd(t.data() + 2 * i);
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

// The certain answers of ClassifyExactly: inside where the three signs are alike, else
// outside, with the triangle's shape, which does not depend on the point.
inline ExactAnswer CertainAnswer(const FilteredEdges& f, Shape outsideShape)
{
    return f.AllAlike() ? ExactAnswer{Shape::Proper, Region::Inside}
                        : ExactAnswer{outsideShape, Region::Outside};
}

void ScalarRealBatch(const RealTriangle& t, const double* xs, const double* ys, ExactAnswer* out,
                     std::size_t n, Shape outsideShape)
{
    for (std::size_t i = 0; i < n; ++i) {
        const FilteredEdges f = FilterEdges(t[0], t[1], t[2], t[3], t[4], t[5], xs[i], ys[i]);
        out[i] = f.Certain() ? CertainAnswer(f, outsideShape) : ClassifySlow(t, xs[i], ys[i]);
    }
}

// AVX2: the scalar filter's very operations, in the same order, four points a vector (no
// fused multiply-adds, and the same rounding); each lane's answer is stored as the 8 bytes of an
// ExactAnswer, and lanes the filter cannot decide are answered one by one.
static_assert(sizeof(ExactAnswer) == 8 && offsetof(ExactAnswer, region) == 4 &&
              std::is_trivially_copyable_v<ExactAnswer>);
static_assert(std::is_same_v<std::underlying_type_t<Shape>, std::int32_t> &&
              std::is_same_v<std::underlying_type_t<Region>, std::int32_t>);

struct LaneEdge {
    __m256d det, certain;
};

[[gnu::target("avx2")]] inline LaneEdge LaneCross(__m256d x1, __m256d y1, __m256d x2, __m256d y2)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffff));
    const __m256d l = _mm256_mul_pd(x1, y2), r = _mm256_mul_pd(y1, x2);
    const __m256d det = _mm256_sub_pd(l, r);
    const __m256d sum = _mm256_add_pd(_mm256_and_pd(l, magnitude), _mm256_and_pd(r, magnitude));
    const __m256d bound =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kRelativeBound), sum), _mm256_set1_pd(kAbsoluteBound));
    return {det, _mm256_cmp_pd(_mm256_and_pd(det, magnitude), bound, _CMP_GT_OQ)};
}

[[gnu::target("avx2")]] void Avx2RealBatch(const RealTriangle& t, const double* xs, const double* ys,
                                           ExactAnswer* out, std::size_t n, Shape outsideShape)
{
    const __m256d x1 = _mm256_set1_pd(t[0]), y1 = _mm256_set1_pd(t[1]), x2 = _mm256_set1_pd(t[2]),
                  y2 = _mm256_set1_pd(t[3]), x3 = _mm256_set1_pd(t[4]), y3 = _mm256_set1_pd(t[5]);
    const auto word = [](ExactAnswer a) {
        return static_cast<long long>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.region)) << 32 |
                                      static_cast<std::uint32_t>(a.shape));
    };
    const __m256i inside = _mm256_set1_epi64x(word({Shape::Proper, Region::Inside}));
    const __m256i outside = _mm256_set1_epi64x(word({outsideShape, Region::Outside}));
    const __m256d zero = _mm256_setzero_pd();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d px = _mm256_loadu_pd(xs + i), py = _mm256_loadu_pd(ys + i);
        const __m256d ax = _mm256_sub_pd(x1, px), ay = _mm256_sub_pd(y1, py), bx = _mm256_sub_pd(x2, px),
                      by = _mm256_sub_pd(y2, py), cx = _mm256_sub_pd(x3, px), cy = _mm256_sub_pd(y3, py);
        const LaneEdge ab = LaneCross(ax, ay, bx, by), bc = LaneCross(bx, by, cx, cy),
                       ca = LaneCross(cx, cy, ax, ay);
        const __m256d certain = _mm256_and_pd(_mm256_and_pd(ab.certain, bc.certain), ca.certain);
        const __m256d pab = _mm256_cmp_pd(ab.det, zero, _CMP_GT_OQ),
                      pbc = _mm256_cmp_pd(bc.det, zero, _CMP_GT_OQ),
                      pca = _mm256_cmp_pd(ca.det, zero, _CMP_GT_OQ);
        const __m256d differ = _mm256_or_pd(_mm256_xor_pd(pab, pbc), _mm256_xor_pd(pbc, pca));
        const __m256i answers = _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(inside), _mm256_castsi256_pd(outside), differ));
        std::memcpy(static_cast<void*>(out + i), &answers, sizeof answers); // trivially copyable, as checked
        const int decided = _mm256_movemask_pd(certain);
        if (decided != 0xf) [[unlikely]]
            for (std::size_t k = 0; k < 4; ++k)
                if ((decided >> k & 1) == 0)
                    out[i + k] = ClassifySlow(t, xs[i + k], ys[i + k]);
    }
    ScalarRealBatch(t, xs + i, ys + i, out + i, n - i, outsideShape);
}

// Each one-point form from its filter, on either path: where every lane is certain, inside
// where the signs are alike, else outside a triangle that the fourth lane, where taken, shows
// is proper.
[[gnu::always_inline]] inline ExactAnswer ClassifyFrom(PairedFilter f, const RealTriangle& t, double px,
                                                       double py)
{
    if (f.certain) [[likely]]
        return exact::ProperInsideOrOutside(f.mixed != 0);
    return ClassifySlow(t, px, py);
}

// Mixed: outside, whatever the shape; alike: a proper triangle's inside.
[[gnu::always_inline]] inline bool InClosedFrom(PairedFilter f, double X1, double Y1, double X2, double Y2,
                                                double X3, double Y3, double PX, double PY)
{
    if (f.certain) [[likely]]
        return f.mixed == 0;
    return InClosedSlow(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

// As closed, since no side is zero where the filter is certain: no tie to decide.
[[gnu::always_inline]] inline bool InTopLeftFrom(PairedFilter f, double X1, double Y1, double X2, double Y2,
                                                 double X3, double Y3, double PX, double PY)
{
    if (f.certain) [[likely]]
        return f.mixed == 0;
    return InTopLeftSlow(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

ExactAnswer ClassifySse2(const RealTriangle& t, double px, double py)
{
    return ClassifyFrom(FilterInPairs<true>(Vertex(t, 0), Vertex(t, 1), Vertex(t, 2), _mm_set_pd(py, px)), t,
                        px, py);
}

bool InClosedSse2(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    return InClosedFrom(
        FilterInPairs<false>(_mm_set_pd(Y1, X1), _mm_set_pd(Y2, X2), _mm_set_pd(Y3, X3), _mm_set_pd(PY, PX)),
        X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InTopLeftSse2(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    return InTopLeftFrom(
        FilterInPairs<false>(_mm_set_pd(Y1, X1), _mm_set_pd(Y2, X2), _mm_set_pd(Y3, X3), _mm_set_pd(PY, PX)),
        X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::target("avx2"), gnu::noinline]] ExactAnswer ClassifyAvx2(const RealTriangle& t, double px, double py)
{
    return ClassifyFrom(FilterInLanes(Vertex(t, 0), Vertex(t, 1), Vertex(t, 2), _mm_set_pd(py, px)), t, px,
                        py);
}

[[gnu::target("avx2"), gnu::noinline]] bool InClosedAvx2(double X1, double Y1, double X2, double Y2,
                                                         double X3, double Y3, double PX, double PY)
{
    return InClosedFrom(FilterInLanes(X1, Y1, X2, Y2, X3, Y3, PX, PY), X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::target("avx2"), gnu::noinline]] bool InTopLeftAvx2(double X1, double Y1, double X2, double Y2,
                                                          double X3, double Y3, double PX, double PY)
{
    return InTopLeftFrom(FilterInLanes(X1, Y1, X2, Y2, X3, Y3, PX, PY), X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

// Read on every call: a plain flag, not a function's static with its guard. A call made
// before it is set (from another file's static initializer) takes the SSE2 path, which gives
// the same answers.
const bool kOnePointAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace

int OrientationSign(double ax, double ay, double bx, double by, double cx, double cy)
{
    return CrossSign(ax, ay, bx, by, cx, cy);
}

std::array<int, 3> EdgeSides(const RealTriangle& t, double px, double py)
{
    return EdgeSides(t, px, py, ProductPath::Fastest);
}

std::array<int, 3> EdgeSides(const RealTriangle& t, double px, double py, ProductPath path)
{
    const FilteredEdges f = FilterEdges(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
    const auto side = [&](const Filtered& edge, double ux, double uy, double vx, double vy) {
        return -(edge.certain ? SignOf(edge.det) : ExactCrossSign(px, py, ux, uy, vx, vy, path));
    };
    return {side(f.ab, t[0], t[1], t[2], t[3]), side(f.bc, t[2], t[3], t[4], t[5]),
            side(f.ca, t[4], t[5], t[0], t[1])};
}

bool ExactProductsAreFused()
{
    static const bool fma = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return fma;
}

ExactAnswer ClassifyExactly(const RealTriangle& t, double px, double py)
{
    return kOnePointAvx2 ? ClassifyAvx2(t, px, py) : ClassifySse2(t, px, py);
}

ExactAnswer ClassifyExactlyOnPath(const RealTriangle& t, double px, double py, BatchPath path)
{
    return path == BatchPath::Fastest ? ClassifyExactly(t, px, py) : ClassifySse2(t, px, py);
}

bool InClosedTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    if (kOnePointAvx2)
        return InClosedAvx2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InClosedSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InClosedTriangleOnPath(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                            double PY, BatchPath path)
{
    if (path == BatchPath::Fastest)
        return InClosedTriangle(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InClosedSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

void ClassifyBatch(const RealTriangle& t, std::span<const double> xs, std::span<const double> ys,
                   std::span<ExactAnswer> out, BatchPath path)
{
    if (xs.size() != ys.size() || xs.size() != out.size())
        throw std::invalid_argument("ClassifyBatch: xs, ys and out differ in length");
    if (out.empty())
        return;
    const Shape outsideShape =
        OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]) != 0 ? Shape::Proper : Shape::Collinear;
    if (path == BatchPath::Fastest && BatchHasSimd())
        Avx2RealBatch(t, xs.data(), ys.data(), out.data(), out.size(), outsideShape);
    else
        ScalarRealBatch(t, xs.data(), ys.data(), out.data(), out.size(), outsideShape);
}

bool InTopLeftTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    if (kOnePointAvx2)
        return InTopLeftAvx2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InTopLeftSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

bool InTopLeftTriangleOnPath(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY, BatchPath path)
{
    if (path == BatchPath::Fastest)
        return InTopLeftTriangle(X1, Y1, X2, Y2, X3, Y3, PX, PY);
    return InTopLeftSse2(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

} // namespace geometry

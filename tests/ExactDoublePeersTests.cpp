// The exact answer for doubles against CGAL's exact predicates, on seeded classes of doubles:
// random, within a few ulps of an edge, nearly collinear, exponents from 2^-60 to 2^60 or 400
// apart far from 1, a triangle of mixed magnitudes, subnormal, near overflow, from 2^1000 to
// 2^1019 and any finite double.

#include "RealCases.h"
#include "geometry/ExactDouble.h"
#include "peers/Peers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>

namespace {

using geometry::RealTriangle;

using realcases::Case;
using realcases::Source;

std::string Show(const Case& c)
{
    std::ostringstream s;
    s << std::hexfloat;
    for (const double v : c.t)
        s << v << ' ';
    s << "P " << c.px << ' ' << c.py;
    return s.str();
}

using Coordinate = std::function<double(Source&)>;

Case Filled(Source& s, const Coordinate& x, const Coordinate& y)
{
    Case c;
    for (std::size_t i = 0; i < 3; ++i) {
        c.t[2 * i] = x(s);
        c.t[2 * i + 1] = y(s);
    }
    c.px = x(s);
    c.py = y(s);
    return c;
}

double Box(Source& s)
{
    return s.Uniform(-1, 1);
}

// Short decimals in a longitude range, as typed: one to seven digits after the point, each
// the nearest double to its decimal (one correctly rounded division of exact values).
double Longitude(Source& s)
{
    constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const auto digits = static_cast<std::size_t>(s.Int(1, 7));
    const auto scale = static_cast<std::int64_t>(kPowers[digits]);
    return static_cast<double>(s.Int(-180 * scale, 180 * scale)) / kPowers[digits];
}

double Spread(Source& s)
{
    const double m = s.Uniform(1, 2) * (s.Coin() ? -1 : 1);
    return std::ldexp(m, static_cast<int>(s.Int(-60, 60)));
}

// Subnormal multiples of the least one, small enough that equal and collinear values occur.
double Subnormal(Source& s)
{
    return static_cast<double>(s.Int(-(1 << 20), 1 << 20)) * 0x1p-1074;
}

double AnySubnormal(Source& s)
{
    const std::uint64_t fraction = s.Bits() & ((std::uint64_t{1} << 52) - 1);
    return std::bit_cast<double>(fraction | (s.Coin() ? std::uint64_t{1} << 63 : 0));
}

// Exponents 400 apart within an axis, all of them far above or far below 1: products of
// differences overflow or underflow a double, and scaled by a power of two they do not.
double WideHigh(Source& s)
{
    const double m = s.Uniform(1, 2) * (s.Coin() ? -1 : 1);
    return std::ldexp(m, static_cast<int>(s.Int(500, 900)));
}

double WideLow(Source& s)
{
    const double m = s.Uniform(1, 2) * (s.Coin() ? -1 : 1);
    return std::ldexp(m, static_cast<int>(s.Int(-900, -500)));
}

// The triangle of the benchmarks' mixed_1ulp set, 0.1 to 1234.567 within each axis, and points a
// few ulps off its edges.
Case MixedMagnitudesNearEdge(Source& s)
{
    Case c;
    c.t = {0.1, 0.3, 1234.567, 0.7, 17.25, 988.125};
    s.NearEdge(c);
    return c;
}

double NearOverflow(Source& s)
{
    const double m = s.Uniform(1, 2) * (s.Coin() ? -1 : 1);
    return std::ldexp(m, static_cast<int>(s.Int(1015, 1023)));
}

// Magnitudes from 2^1000 to 2^1019 whose odd parts have 1 to 53 bits: the differences stay
// finite and their products overflow, and an axis's integers, taken over its smallest exponent,
// reach every width from a few bits to 72, across the fast path's 62-bit bound and into the
// long integers' carries.
double Huge(Source& s)
{
    const auto bits = static_cast<int>(s.Int(1, 53));
    const std::uint64_t odd = (s.Bits() >> (64 - bits)) | (std::uint64_t{1} << (bits - 1)) | 1;
    const double m = static_cast<double>(odd) * (s.Coin() ? -1 : 1);
    return std::ldexp(m, static_cast<int>(s.Int(1000, 1019)) - bits + 1);
}

double AnyFinite(Source& s)
{
    for (;;) {
        const double v = std::bit_cast<double>(s.Bits());
        if (std::isfinite(v))
            return v;
    }
}

struct DoubleClass {
    const char* name;
    std::uint64_t seed;
    std::function<Case(Source&)> next;
    // Of the edges' signs, at least this share is wrong in plain double arithmetic (rounded,
    // underflowed to zero, or overflowed): the class reaches where the exact fallback decides.
    double hardShare;
};

void PrintTo(const DoubleClass& row, std::ostream* os)
{
    *os << row.name;
}

Case NearEdgeOf(Source& s, const Coordinate& x, const Coordinate& y)
{
    Case c = Filled(s, x, y);
    s.NearEdge(c);
    return c;
}

const DoubleClass kClasses[] = {
    {"Random", 1, [](Source& s) { return Filled(s, Box, Box); }, 0},
    {"RandomShortDecimals", 2, [](Source& s) { return Filled(s, Longitude, Longitude); }, 0},
    {"NearEdge", 3, [](Source& s) { return NearEdgeOf(s, Box, Box); }, 0.02},
    {"NearEdgeShortDecimals", 4, [](Source& s) { return NearEdgeOf(s, Longitude, Longitude); }, 0.02},
    {"NearlyCollinear", 5,
     [](Source& s) {
         Case c = Filled(s, Box, Box);
         s.NearlyCollinear(c);
         if (s.Coin())
             s.NearEdge(c);
         return c;
     },
     0.02},
    {"MixedExponents", 6, [](Source& s) { return Filled(s, Spread, Spread); }, 0},
    {"NearEdgeMixedExponents", 7, [](Source& s) { return NearEdgeOf(s, Spread, Spread); }, 0.03},
    {"Subnormal", 8, [](Source& s) { return Filled(s, Subnormal, Subnormal); }, 0.5},
    {"NearEdgeSubnormal", 9, [](Source& s) { return NearEdgeOf(s, AnySubnormal, AnySubnormal); }, 0.5},
    {"NearOverflow", 10, [](Source& s) { return Filled(s, NearOverflow, NearOverflow); }, 0.25},
    {"NearEdgeNearOverflow", 11, [](Source& s) { return NearEdgeOf(s, NearOverflow, NearOverflow); }, 0.35},
    {"MixedMagnitudesNearEdge", 14, MixedMagnitudesNearEdge, 0.03},
    {"NearEdgeWideHigh", 15, [](Source& s) { return NearEdgeOf(s, WideHigh, WideHigh); }, 0.3},
    {"NearEdgeWideLow", 16, [](Source& s) { return NearEdgeOf(s, WideLow, WideLow); }, 0.3},
    {"AnyFinite", 12, [](Source& s) { return Filled(s, AnyFinite, AnyFinite); }, 0.08},
    {"NearEdgeAnyFinite", 13, [](Source& s) { return NearEdgeOf(s, AnyFinite, AnyFinite); }, 0.15},
    {"Huge", 17, [](Source& s) { return Filled(s, Huge, Huge); }, 0.5},
    {"NearEdgeHuge", 18, [](Source& s) { return NearEdgeOf(s, Huge, Huge); }, 0.7},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr int kCasesPerClass = 3'000; // the sanitizers are slow: the same kinds of case, fewer
#else
constexpr int kCasesPerClass = 30'000;
#endif

int Sign(double v)
{
    return (v > 0) - (v < 0);
}

class ExactDoubleAgainstCgal : public ::testing::TestWithParam<DoubleClass> {};

TEST_P(ExactDoubleAgainstCgal, SameSignsAndAnswers)
{
    const DoubleClass& row = GetParam();
    Source source(row.seed);
    int wrongInDouble = 0;
    for (int i = 0; i < kCasesPerClass; ++i) {
        const Case c = row.next(source);
        const RealTriangle& t = c.t;
        const std::array<int, 3> sides = geometry::EdgeSides(t, c.px, c.py);
        ASSERT_EQ(sides, peers::CgalSides(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py)) << Show(c);
        // Products by Dekker's splitting, as on a CPU without fused multiply-adds.
        ASSERT_EQ(geometry::EdgeSides(t, c.px, c.py, geometry::ProductPath::Split), sides) << Show(c);
        const int orientation = geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]);
        ASSERT_EQ(orientation, peers::CgalOrientation(t[0], t[1], t[2], t[3], t[4], t[5])) << Show(c);
        const bool closed = peers::CgalContains(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py);
        ASSERT_EQ(geometry::InClosedTriangle(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py), closed)
            << Show(c);
        for (const geometry::BatchPath path : {geometry::BatchPath::Fastest, geometry::BatchPath::Scalar}) {
            const char* where = path == geometry::BatchPath::Fastest ? ", fastest" : ", SSE2";
            ASSERT_EQ(geometry::InClosedTriangleOnPath(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py, path),
                      closed)
                << Show(c) << where;
            const geometry::ExactAnswer answer = geometry::ClassifyExactlyOnPath(t, c.px, c.py, path);
            ASSERT_EQ(answer.InClosedTriangle(), closed) << Show(c) << where;
            ASSERT_EQ(answer.shape == geometry::Shape::Proper, orientation != 0) << Show(c) << where;
        }
        const geometry::ExactAnswer answer = geometry::ClassifyExactly(t, c.px, c.py);
        ASSERT_EQ(answer.InClosedTriangle(), closed) << Show(c);
        ASSERT_EQ(answer.shape == geometry::Shape::Proper, orientation != 0) << Show(c);

        const std::array<double, 3> plain =
            peers::DoubleSides(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py);
        for (std::size_t e = 0; e < 3; ++e)
            wrongInDouble += Sign(plain[e]) != sides[e] ? 1 : 0;
    }
    EXPECT_GE(wrongInDouble, row.hardShare * 3 * kCasesPerClass) << "edge signs wrong in plain double";
}

INSTANTIATE_TEST_SUITE_P(Classes, ExactDoubleAgainstCgal, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<DoubleClass>& row) { return row.param.name; });

} // namespace

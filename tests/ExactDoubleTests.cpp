// The exact answer for doubles: hard cases whose answers were worked out in exact rationals,
// and agreement with the integer classification on 32-bit integers, also where those integers
// are scaled into the subnormal range or to where their differences overflow a double.

#include "NearEdge.h"
#include "RealCases.h"
#include "geometry/ExactClass.h"
#include "geometry/ExactDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using geometry::BatchPath;
using geometry::ExactAnswer;
using geometry::RealTriangle;
using geometry::Region;
using geometry::Shape;

constexpr double kMax = DBL_MAX;
constexpr double kTiny = 0x1p-1074; // the least subnormal

// The nearly flat triangle: (B - A) x (C - A) = (1 + 2^-47)(1 + 2^-46) - (1 + 3 2^-47) = 2^-93,
// about 1.0e-28. Its products need 93 bits; x87's 64 round the difference to zero.
constexpr RealTriangle kFlat{0, 0, 1 + 0x1p-47, 1 + 0x3p-47, 1, 1 + 0x1p-46};

// 0.3 as a double is below 3 times 0.1 as a double, so (1, 0.1), on the edge from (0, 0) to
// (3, 0.3) as decimals, is above that edge as doubles.
constexpr RealTriangle kDecimalAbove{0, 0, 3, 0.3, 0, 1};
constexpr RealTriangle kDecimalBelow{0, 0, 3, 0.3, 3, -1};

// Edge A-B on the line y = x / 2, the inside above it.
constexpr RealTriangle kHalfSlope{0.5, 0.25, 2.5, 1.25, 0.5, 2.0};
// Three vertices on y = x + 0.5.
constexpr RealTriangle kCollinear{0.25, 0.75, 1.0, 1.5, 3.0, 3.5};
// A segment: A and B coincide, C is on the line through them with slope -1.5.
constexpr RealTriangle kSegment{-1.5, 2.25, -1.5, 2.25, 4.5, -6.75};
// Edge A-B rises 2 over 2^1000, from A at (0, -1).
constexpr RealTriangle kWide{0, -1, 0x1p1000, 1, 0, 1};
constexpr RealTriangle kPoint{1e-300, -3.5, 1e-300, -3.5, 1e-300, -3.5};
// Magnitudes from 0.1 to 1234.567 within each axis: more than 62 bits between an axis's largest
// and least bits, and P = (617.3335, 0.5) is 1 ulp above edge A-B's line.
constexpr RealTriangle kMixedMagnitudes{0.1, 0.3, 1234.567, 0.7, 17.25, 988.125};
constexpr double kMixedX = 0x1.34aab020c49bap+9, kMixedY = 0.5;
// Edge A-B on y = 3x from 2^-40 to 2^40, and (1 + 2^-50, 3 + 3 2^-50) on it: every difference to
// B rounds in double. Scaled by 2^600 (products beyond the double range) and by 2^-560 (below
// it), the answers stay.
constexpr double kWideX = 1 + 0x1p-50, kWideY = 3 + 0x3p-50;
constexpr RealTriangle kWideAxis{0x1p-40, 0x3p-40, 0x1p40, 0x3p40, 0, 1};
constexpr RealTriangle kWideAxisHigh{0x1p560, 0x3p560, 0x1p640, 0x3p640, 0, 0x1p600};
constexpr RealTriangle kWideAxisLow{0x1p-600, 0x3p-600, 0x1p-520, 0x3p-520, 0, 0x1p-560};

struct HardCase {
    const char* name;
    RealTriangle triangle;
    double px, py;
    Shape shape;
    Region region;                                 // for A, B, C
    int orientation;                               // the sign of (B - A) x (C - A)
    std::optional<Region> reversed = std::nullopt; // for C, B, A where renaming the vertices
                                                   // does not give it (a degenerate triangle's
                                                   // first matching vertex or edge)
};

double Up(double x)
{
    return std::nextafter(x, INFINITY);
}

double Down(double x)
{
    return std::nextafter(x, -INFINITY);
}

const HardCase kHardCases[] = {
    // Products of subnormal differences underflow to zero in double.
    {"SubnormalInside", {0, 0, 4 * kTiny, 0, 0, 4 * kTiny}, kTiny, kTiny, Shape::Proper, Region::Inside, 1},
    {"SubnormalOnEdge",
     {0, 0, 4 * kTiny, 0, 0, 4 * kTiny},
     2 * kTiny,
     2 * kTiny,
     Shape::Proper,
     Region::EdgeBC,
     1},
    {"SubnormalOutside",
     {0, 0, 4 * kTiny, 0, 0, 4 * kTiny},
     3 * kTiny,
     2 * kTiny,
     Shape::Proper,
     Region::Outside,
     1},
    // Normal coordinates whose differences' products are subnormal: each edge's cross product
    // rounds with an absolute error the relative bound alone does not cover, and the filter
    // without its absolute term certifies the wrong sign.
    {"SubnormalProductsInside",
     {0x1.6101fc1387500p-579, 0x1.d824339579f3cp-490, -0x1.72717fa6b3f78p-543, 0x1.3dc3525f19779p-489,
      0x1.7cd573d272687p-539, -0x1.14eab614eb38cp-487},
     0x1.0b9f697e18893p-541,
     0,
     Shape::Proper,
     Region::Inside,
     1},
    // The same where all three edges pass the relative bound: P is just off edge A-B's line, on
    // the side opposite to where the rounded products put it, and far from the other two edges,
    // so that a filter without its absolute term would certify every edge and answer wrongly.
    {"SubnormalProductsEveryEdgeOutside",
     {0x1.bf3d487316dc0p-540, 0x1.f7f114dd93c56p-570, 0x1.24a3f30853c12p-500, 0x1.0ddb47f063220p-530,
      0x1p-501, 0x1p-526},
     0x1.0ad81f3562d30p-501,
     0x1.ec2334586cbaap-532,
     Shape::Proper,
     Region::Outside,
     1},
    {"SubnormalProductsEveryEdgeInside",
     {0x1.bf3d487316dc0p-540, 0x1.f7f114dd93c56p-570, 0x1.24a3f30853c12p-500, 0x1.0ddb47f063220p-530,
      0x1p-501, -0x1p-526},
     0x1.0ad81f3562d30p-501,
     0x1.ec2334586cbaap-532,
     Shape::Proper,
     Region::Inside,
     -1},
    // Differences such as DBL_MAX - (-DBL_MAX) overflow a double.
    {"NearOverflowInside", {-kMax, -kMax, kMax, -kMax, 0, kMax}, 0, 0, Shape::Proper, Region::Inside, 1},
    {"NearOverflowOnEdge",
     {-kMax, -kMax, kMax, -kMax, 0, kMax},
     -kMax / 2,
     0,
     Shape::Proper,
     Region::EdgeCA,
     1},
    {"NearOverflowOneUlpOutside",
     {-kMax, -kMax, kMax, -kMax, 0, kMax},
     Down(-kMax / 2),
     0,
     Shape::Proper,
     Region::Outside,
     1},
    {"NearOverflowOneUlpInside",
     {-kMax, -kMax, kMax, -kMax, 0, kMax},
     Up(-kMax / 2),
     0,
     Shape::Proper,
     Region::Inside,
     1},
    {"NearOverflowAtVertex",
     {-kMax, -kMax, kMax, -kMax, 0, kMax},
     kMax,
     -kMax,
     Shape::Proper,
     Region::VertexB,
     1},
    // The only doubles inside are rare: (0.75 + 2^-48, 0.75 + 2^-46) is one (its slope is the
    // mediant of edges A-B's and C-A's), and the doubles above and below it are outside.
    {"NearlyFlatInside", kFlat, 0.75 + 0x1p-48, 0.75 + 0x1p-46, Shape::Proper, Region::Inside, 1},
    {"NearlyFlatOneUlpAbove", kFlat, 0.75 + 0x1p-48, Up(0.75 + 0x1p-46), Shape::Proper, Region::Outside, 1},
    {"NearlyFlatOneUlpBelow", kFlat, 0.75 + 0x1p-48, Down(0.75 + 0x1p-46), Shape::Proper, Region::Outside, 1},
    {"NearlyFlatOnEdge", kFlat, (1 + 0x1p-47) / 2, (1 + 0x3p-47) / 2, Shape::Proper, Region::EdgeAB, 1},
    {"DecimalOnEdgeIsInside", kDecimalAbove, 1, 0.1, Shape::Proper, Region::Inside, 1},
    {"DecimalOnEdgeIsOutside", kDecimalBelow, 1, 0.1, Shape::Proper, Region::Outside, -1},
    {"OnEdge", kHalfSlope, 1.5, 0.75, Shape::Proper, Region::EdgeAB, 1},
    {"OneUlpInsideEdge", kHalfSlope, 1.5, Up(0.75), Shape::Proper, Region::Inside, 1},
    {"OneUlpOutsideEdge", kHalfSlope, 1.5, Down(0.75), Shape::Proper, Region::Outside, 1},
    {"ThreeUlpsAlongOffEdge", kHalfSlope, Up(Up(Up(1.5))), 0.75, Shape::Proper, Region::Outside, 1},
    {"CollinearOnEdge", kCollinear, 2.0, 2.5, Shape::Collinear, Region::EdgeBC, 0},
    {"CollinearAtMiddleVertex", kCollinear, 1.0, 1.5, Shape::Collinear, Region::VertexB, 0},
    {"CollinearOneUlpOffLine", kCollinear, 2.0, Up(2.5), Shape::Collinear, Region::Outside, 0},
    {"CollinearOnLineBeyond", kCollinear, 4.0, 4.5, Shape::Collinear, Region::Outside, 0},
    // Far from the line, where differences to P round: (B - P) - (A - P) is 1, not 0.75, and
    // the triangle is collinear for all that.
    {"CollinearFarPointDifferencesRound", kCollinear, 0x1p53, 0, Shape::Collinear, Region::Outside, 0},
    {"SegmentOnEdge", kSegment, 0.5, -0.75, Shape::Collinear, Region::EdgeBC, 0},
    {"SegmentAtDoubledVertex", kSegment, -1.5, 2.25, Shape::Collinear, Region::VertexA, 0, Region::VertexB},
    {"SegmentOnLineBeyond", kSegment, 6.5, -9.75, Shape::Collinear, Region::Outside, 0},
    {"SegmentOneUlpOffLine", kSegment, 0.5, Up(-0.75), Shape::Collinear, Region::Outside, 0},
    {"PointAtIt", kPoint, 1e-300, -3.5, Shape::Coincident, Region::VertexA, 0, Region::VertexA},
    {"PointOneUlpAway", kPoint, Up(1e-300), -3.5, Shape::Coincident, Region::Outside, 0},
    // One axis from the least subnormal to 2^1000, which no power of two brings into the normal
    // range exactly, and the point 2^-1073 off the edge's line.
    {"SubnormalBesideHugeOutside", kWide, kTiny, -1, Shape::Proper, Region::Outside, 1},
    {"SubnormalBesideHugeInside", kWide, kTiny, Up(-1), Shape::Proper, Region::Inside, 1},
    // Exact arithmetic without alignment: the differences' rounding errors carried as
    // expansions of doubles, the axes scaled where products leave the double range.
    {"MixedMagnitudesOneUlpAboveEdge", kMixedMagnitudes, kMixedX, kMixedY, Shape::Proper, Region::Inside, 1},
    {"MixedMagnitudesOneUlpBelowEdge", kMixedMagnitudes, kMixedX, Down(kMixedY), Shape::Proper,
     Region::Outside, 1},
    {"WideAxisOnEdge", kWideAxis, kWideX, kWideY, Shape::Proper, Region::EdgeAB, 1},
    {"WideAxisOneUlpAboveEdge", kWideAxis, kWideX, Up(kWideY), Shape::Proper, Region::Inside, 1},
    {"WideAxisOneUlpBelowEdge", kWideAxis, kWideX, Down(kWideY), Shape::Proper, Region::Outside, 1},
    {"WideAxisOneUlpAlongOffEdge", kWideAxis, Up(kWideX), kWideY, Shape::Proper, Region::Outside, 1},
    {"WideAxisBeyondOverflowOnEdge", kWideAxisHigh, 0x1p600 * kWideX, 0x1p600 * kWideY, Shape::Proper,
     Region::EdgeAB, 1},
    {"WideAxisBeyondOverflowOneUlpBelowEdge", kWideAxisHigh, 0x1p600 * kWideX, 0x1p600 * Down(kWideY),
     Shape::Proper, Region::Outside, 1},
    {"WideAxisBelowUnderflowOnEdge", kWideAxisLow, 0x1p-560 * kWideX, 0x1p-560 * kWideY, Shape::Proper,
     Region::EdgeAB, 1},
    {"WideAxisBelowUnderflowOneUlpAboveEdge", kWideAxisLow, 0x1p-560 * kWideX, 0x1p-560 * Up(kWideY),
     Shape::Proper, Region::Inside, 1},
    {"MixedExponentsInside",
     {0x1p-60, 0, 0x1p60, 0x1p-60, 0, 0x1p60},
     0x1p-60,
     0x1p-60,
     Shape::Proper,
     Region::Inside,
     1},
    {"MixedExponentsOutside",
     {0x1p-60, 0, 0x1p60, 0x1p-60, 0, 0x1p60},
     0x1p-61,
     0x1p-61,
     Shape::Proper,
     Region::Outside,
     1},
};

enum class Order { Abc, Cba };

void PrintTo(const HardCase& row, std::ostream* os)
{
    *os << row.name;
}

void PrintTo(Order order, std::ostream* os)
{
    *os << (order == Order::Abc ? "ABC" : "CBA");
}

// A's and C's names swap when the triangle is given as C, B, A; so do edges A-B and B-C.
Region Renamed(Region r)
{
    switch (r) {
    case Region::VertexA:
        return Region::VertexC;
    case Region::VertexC:
        return Region::VertexA;
    case Region::EdgeAB:
        return Region::EdgeBC;
    case Region::EdgeBC:
        return Region::EdgeAB;
    default:
        return r;
    }
}

std::string Text(const ExactAnswer& a)
{
    return std::string(geometry::Describe(a.shape)) + ", " + std::string(geometry::Describe(a.region));
}

class ExactDoubleTable : public ::testing::TestWithParam<std::tuple<HardCase, Order>> {};

TEST_P(ExactDoubleTable, ExactAnswer)
{
    const auto& [row, order] = GetParam();
    const RealTriangle& u = row.triangle;
    const bool abc = order == Order::Abc;
    const RealTriangle t = abc ? u : RealTriangle{u[4], u[5], u[2], u[3], u[0], u[1]};
    const Region region = abc ? row.region : row.reversed.value_or(Renamed(row.region));

    for (const BatchPath path : {BatchPath::Fastest, BatchPath::Scalar}) {
        const char* where = path == BatchPath::Fastest ? "fastest" : "SSE2";
        EXPECT_EQ(Text(geometry::ClassifyExactlyOnPath(t, row.px, row.py, path)), Text({row.shape, region}))
            << where;
        EXPECT_EQ(geometry::InClosedTriangleOnPath(t[0], t[1], t[2], t[3], t[4], t[5], row.px, row.py, path),
                  region != Region::Outside)
            << where;
    }
    EXPECT_EQ(Text(geometry::ClassifyExactly(t, row.px, row.py)), Text({row.shape, region}));
    const int orientation = abc ? row.orientation : -row.orientation;
    EXPECT_EQ(geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]), orientation);

    // Each side is (P - U) x (V - U): zero on the edge's line, else the opposite of the
    // orientation on the inner side.
    if (row.shape == Shape::Proper && region != Region::Outside) {
        const std::array<int, 3> sides = geometry::EdgeSides(t, row.px, row.py);
        const bool onEdge[3] = {
            region == Region::EdgeAB || region == Region::VertexA || region == Region::VertexB,
            region == Region::EdgeBC || region == Region::VertexB || region == Region::VertexC,
            region == Region::EdgeCA || region == Region::VertexC || region == Region::VertexA};
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(sides[i], onEdge[i] ? 0 : -orientation) << "edge " << i;
    }
    // Products by Dekker's splitting, as on a CPU without fused multiply-adds.
    EXPECT_EQ(geometry::EdgeSides(t, row.px, row.py, geometry::ProductPath::Split),
              geometry::EdgeSides(t, row.px, row.py));
}

INSTANTIATE_TEST_SUITE_P(HardCases, ExactDoubleTable,
                         ::testing::Combine(::testing::ValuesIn(kHardCases),
                                            ::testing::Values(Order::Abc, Order::Cba)),
                         [](const ::testing::TestParamInfo<ExactDoubleTable::ParamType>& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) == Order::Abc ? "_ABC" : "_CBA");
                         });

// On an axis whose bits span 63 (3 2^61 beside 1), differences from P reach 3 2^62, beyond 64-bit
// integers: the exact stage must not take them as such. P is on the line of A-B, beyond B.
TEST(ExactDoubleHardCase, AxisOfSixtyThreeBitsOnEdgeLine)
{
    constexpr double k = 0x3p61;
    const RealTriangle t{k, k, 1, 1, 0, 1};
    const std::array<int, 3> expected{0, -1, 1}; // worked out in exact rationals
    EXPECT_EQ(geometry::EdgeSides(t, -k, -k), expected);
    EXPECT_EQ(geometry::EdgeSides(t, -k, -k, geometry::ProductPath::Split), expected);
}

// The exponent that sends a far point to the filter on the edge's own differences rather than to
// the integers, against the library's, for normal, subnormal and mixed magnitudes of either sign.
TEST(ExactDoubleAxisExponent, IsTheLargestMagnitudesBinaryExponent)
{
    EXPECT_EQ(geometry::AxisExponent(0, -0.0, 0), -1075);
    std::mt19937_64 random(11);
    for (int i = 0; i < 20000; ++i) {
        double v[3];
        for (double& x : v) {
            const auto bits = random();
            x = std::bit_cast<double>(i % 4 == 0 ? bits & 0x800fffffffffffffu : bits); // subnormal or any
            if (!std::isfinite(x) || random() % 5 == 0)
                x = 0;
        }
        const double largest = std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
        const int want = largest == 0 ? -1075 : std::ilogb(largest);
        ASSERT_EQ(geometry::AxisExponent(v[0], v[1], v[2]), want)
            << std::hexfloat << v[0] << " " << v[1] << " " << v[2];
    }
    EXPECT_EQ(geometry::AxisExponent(kTiny, 0, -kTiny), -1074);
    EXPECT_EQ(geometry::AxisExponent(1, -kMax, 0.5), 1023);
    EXPECT_EQ(geometry::AxisExponent(DBL_MIN, 0, 0), -1022);
    EXPECT_EQ(geometry::AxisExponent(Down(DBL_MIN), 0, 0), -1023);
}

// The flat triangle is a hard case only if extended precision cannot decide it: this build's
// long double rounds its determinant to zero, where the exact sign is positive.
TEST(ExactDoubleHardCase, NearlyFlatTriangleIsBeyondExtendedPrecision)
{
    const RealTriangle& t = kFlat;
    volatile long double bx = t[2], by = t[3], cx = t[4], cy = t[5];
    EXPECT_EQ(bx * cy - by * cx, 0.0L);
    EXPECT_EQ(geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]), 1);
    EXPECT_EQ(geometry::OrientationSign(t[4], t[5], t[2], t[3], t[0], t[1]), -1);
}

// Outside the contract, but never a crash or a read beyond the integers' limbs (which the
// sanitizer build would catch): infinities and NaN mixed with the extremes.
TEST(ExactDoubleHardCase, NonFiniteCoordinatesGiveSomeAnswer)
{
    constexpr double kValues[] = {INFINITY, -INFINITY, NAN, kMax, -kMax, kTiny, 0, 1};
    std::mt19937_64 random(3);
    for (int i = 0; i < 2000; ++i) {
        RealTriangle t{};
        for (double& v : t)
            v = kValues[random() % std::size(kValues)];
        const double px = kValues[random() % std::size(kValues)], py = kValues[random() % std::size(kValues)];
        for (const int side : geometry::EdgeSides(t, px, py))
            ASSERT_TRUE(side >= -1 && side <= 1);
        const int orientation = geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]);
        ASSERT_TRUE(orientation >= -1 && orientation <= 1);
        geometry::InClosedTriangle(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
        const ExactAnswer answer = geometry::ClassifyExactly(t, px, py);
        ASSERT_NE(geometry::Describe(answer.region), "?");
        ASSERT_NE(geometry::Describe(answer.shape), "?");
    }
}

// --- Many points of one triangle at once: the same answers as one at a time.

struct BatchTriangle {
    const char* name;
    RealTriangle triangle;
};

void PrintTo(const BatchTriangle& row, std::ostream* os)
{
    *os << row.name;
}

const BatchTriangle kBatchTriangles[] = {
    {"Counterclockwise", {0.1, 0.1, 0.9, 0.3, 0.3, 0.8}},
    {"Clockwise", {0.1, 0.1, 0.3, 0.8, 0.9, 0.3}},
    {"MixedMagnitudes", kMixedMagnitudes},
    {"WideAxisBeyondOverflow", kWideAxisHigh},
    {"Subnormal", {0, 0, 4 * kTiny, 0, 0, 4 * kTiny}},
    {"NearOverflow", {-kMax, -kMax, kMax, -kMax, 0, kMax}},
    {"Collinear", kCollinear},
    {"Segment", kSegment},
    {"Point", kPoint},
};

// Points in the bounding box, a few ulps off each edge or on it, at the vertices,
// and non-finite ones; 1003 of them, so that a partial group of four is left at the end.
std::vector<double> BatchPoints(const RealTriangle& t, std::vector<double>& ys)
{
    realcases::Source source(21);
    const double lowX = std::min({t[0], t[2], t[4]}), highX = std::max({t[0], t[2], t[4]});
    const double lowY = std::min({t[1], t[3], t[5]}), highY = std::max({t[1], t[3], t[5]});
    std::vector<double> xs;
    for (int i = 0; i < 1003; ++i) {
        realcases::Case c{t, 0, 0};
        switch (i % 4) {
        case 0: { // (1 - f) low + f high, for f in [0, 1], cannot overflow
            const double fx = source.Uniform(0, 1), fy = source.Uniform(0, 1);
            c.px = (1 - fx) * lowX + fx * highX;
            c.py = (1 - fy) * lowY + fy * highY;
            break;
        }
        case 1:
        case 2:
            source.NearEdge(c);
            break;
        default:
            c.px = i % 8 == 3 ? t[static_cast<std::size_t>(2 * (i / 8 % 3))] : std::nan("");
            c.py = i % 8 == 3 ? t[static_cast<std::size_t>(2 * (i / 8 % 3) + 1)] : HUGE_VAL;
        }
        xs.push_back(c.px);
        ys.push_back(c.py);
    }
    return xs;
}

class ExactDoubleBatch : public ::testing::TestWithParam<BatchTriangle> {};

TEST_P(ExactDoubleBatch, SameAnswersAsOnePointAtATime)
{
    const RealTriangle& t = GetParam().triangle;
    std::vector<double> ys;
    const std::vector<double> xs = BatchPoints(t, ys);
    for (const geometry::BatchPath path : {geometry::BatchPath::Fastest, geometry::BatchPath::Scalar}) {
        std::vector<ExactAnswer> out(xs.size());
        geometry::ClassifyBatch(t, xs, ys, out, path);
        for (std::size_t i = 0; i < xs.size(); ++i)
            ASSERT_EQ(Text(out[i]), Text(geometry::ClassifyExactly(t, xs[i], ys[i])))
                << "point " << i << " " << std::hexfloat << xs[i] << " " << ys[i]
                << (path == geometry::BatchPath::Scalar ? ", scalar" : ", fastest");
    }
}

INSTANTIATE_TEST_SUITE_P(Triangles, ExactDoubleBatch, ::testing::ValuesIn(kBatchTriangles),
                         [](const ::testing::TestParamInfo<BatchTriangle>& row) { return row.param.name; });

TEST(ExactDoubleBatchArguments, SpansOfDifferentLengthsAreRefused)
{
    const std::vector<double> three(3), four(4);
    std::vector<ExactAnswer> out(3);
    EXPECT_THROW(geometry::ClassifyBatch(kHalfSlope, three, four, out), std::invalid_argument);
    EXPECT_THROW(geometry::ClassifyBatch(kHalfSlope, four, three, out), std::invalid_argument);
    std::vector<ExactAnswer> none;
    EXPECT_NO_THROW(geometry::ClassifyBatch(kHalfSlope, {}, {}, none));
}

// --- Against the integer classification on 32-bit integers.

struct IntCase {
    geometry::IntTriangle triangle{};
    std::int32_t px = 0, py = 0;
};

std::string Show(const IntCase& c)
{
    std::ostringstream s;
    for (const std::int32_t v : c.triangle)
        s << v << ' ';
    s << "P " << c.px << ' ' << c.py;
    return s.str();
}

// Uniform 32-bit values, a small box (many degenerate triangles and points on edges), the
// extremes, and lattice points next to an edge, in turn.
class IntCases {
public:
    explicit IntCases(std::uint64_t seed) : random_(seed), nearEdge_(seed) {}

    IntCase Next()
    {
        IntCase c;
        const std::uint64_t kind = count_++ % 4;
        if (kind == 3)
            return FromNearEdge(nearEdge_.Next());
        for (std::int32_t* v : Coordinates(c))
            *v = kind == 0   ? static_cast<std::int32_t>(static_cast<std::uint32_t>(random_()))
                 : kind == 1 ? static_cast<std::int32_t>(random_() % 9) - 4
                             : kExtremes[random_() % std::size(kExtremes)];
        return c;
    }

private:
    static constexpr std::int32_t kExtremes[] = {INT32_MIN, INT32_MIN + 1, -2,       -1, 0, 1,
                                                 2,         INT32_MAX - 1, INT32_MAX};

    static std::array<std::int32_t*, 8> Coordinates(IntCase& c)
    {
        auto& t = c.triangle;
        return {&t[0], &t[1], &t[2], &t[3], &t[4], &t[5], &c.px, &c.py};
    }

    static IntCase FromNearEdge(const neartest::Case& n) { return {n.triangle, n.px, n.py}; }

    std::mt19937_64 random_;
    neartest::NearEdgeCases nearEdge_;
    std::uint64_t count_ = 0;
};

RealTriangle Doubles(const geometry::IntTriangle& t)
{
    RealTriangle d{};
    std::copy(t.begin(), t.end(), d.begin());
    return d;
}

// (P - U) x (V - U) in 128 bits: 33-bit differences, 66-bit products.
std::array<int, 3> IntegerSides(const IntCase& c)
{
    std::array<int, 3> sides{};
    const auto& t = c.triangle;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t j = (i + 1) % 3;
        const __int128 ux = t[2 * i], uy = t[2 * i + 1], vx = t[2 * j], vy = t[2 * j + 1];
        const __int128 side = (c.px - ux) * (vy - uy) - (c.py - uy) * (vx - ux);
        sides[i] = (side > 0) - (side < 0);
    }
    return sides;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kIntCases = 20'000; // the sanitizers are slow: the same kinds of case, fewer
#else
constexpr int kIntCases = 200'000;
#endif

TEST(ExactDoubleAgainstIntegers, SameAnswerOn32BitIntegers)
{
    IntCases cases(11);
    for (int i = 0; i < kIntCases; ++i) {
        const IntCase c = cases.Next();
        const auto& t = c.triangle;
        const RealTriangle d = Doubles(t);
        const double px = c.px, py = c.py;
        const ExactAnswer expected = geometry::ClassifyExactly(t, c.px, c.py);
        const bool topLeft = geometry::InTopLeftTriangle(t[0], t[1], t[2], t[3], t[4], t[5], c.px, c.py);
        ASSERT_EQ(Text(geometry::ClassifyExactly(d, px, py)), Text(expected)) << Show(c);
        ASSERT_EQ(geometry::InClosedTriangle(d[0], d[1], d[2], d[3], d[4], d[5], px, py),
                  expected.InClosedTriangle())
            << Show(c);
        ASSERT_EQ(geometry::InTopLeftTriangle(d[0], d[1], d[2], d[3], d[4], d[5], px, py), topLeft)
            << Show(c);
        ASSERT_EQ(Text(geometry::ClassifyExactlyOnPath(d, px, py, BatchPath::Scalar)), Text(expected))
            << Show(c);
        ASSERT_EQ(
            geometry::InClosedTriangleOnPath(d[0], d[1], d[2], d[3], d[4], d[5], px, py, BatchPath::Scalar),
            expected.InClosedTriangle())
            << Show(c);
        ASSERT_EQ(
            geometry::InTopLeftTriangleOnPath(d[0], d[1], d[2], d[3], d[4], d[5], px, py, BatchPath::Scalar),
            topLeft)
            << Show(c);
        ASSERT_EQ(geometry::EdgeSides(d, px, py), IntegerSides(c)) << Show(c);
    }
}

// Scaling an axis by a positive power of two, or mirroring it, moves no point across a line and
// keeps every order along an axis; so the answer stays the integers'. Scaled by 2^-1074 the
// integers are subnormals whose products underflow; by 2^992 their differences overflow.
TEST(ExactDoubleAgainstIntegers, SameAnswerScaledToSubnormalsAndNearOverflow)
{
    constexpr int kScales[] = {-1074, -1060, -600, 0, 500, 960, 992};
    std::mt19937_64 random(12);
    IntCases cases(13);
    for (int i = 0; i < kIntCases; ++i) {
        const IntCase c = cases.Next();
        const int sx = kScales[random() % std::size(kScales)], sy = kScales[random() % std::size(kScales)];
        const double mx = (random() & 1) != 0 ? -1.0 : 1.0, my = (random() & 1) != 0 ? -1.0 : 1.0;
        const auto x = [&](std::int32_t v) { return std::ldexp(mx * v, sx); };
        const auto y = [&](std::int32_t v) { return std::ldexp(my * v, sy); };
        const auto& t = c.triangle;
        const RealTriangle d{x(t[0]), y(t[1]), x(t[2]), y(t[3]), x(t[4]), y(t[5])};
        const ExactAnswer expected = geometry::ClassifyExactly(t, c.px, c.py);
        const std::string where = Show(c) + ", scaled by 2^" + std::to_string(sx) + ", 2^" +
                                  std::to_string(sy) + (mx < 0 ? ", x mirrored" : "") +
                                  (my < 0 ? ", y mirrored" : "");
        for (const BatchPath path : {BatchPath::Fastest, BatchPath::Scalar}) {
            ASSERT_EQ(Text(geometry::ClassifyExactlyOnPath(d, x(c.px), y(c.py), path)), Text(expected))
                << where;
            ASSERT_EQ(
                geometry::InClosedTriangleOnPath(d[0], d[1], d[2], d[3], d[4], d[5], x(c.px), y(c.py), path),
                expected.InClosedTriangle())
                << where;
        }
        ASSERT_EQ(Text(geometry::ClassifyExactly(d, x(c.px), y(c.py))), Text(expected)) << where;
        // A mirror reverses every side's sign.
        std::array<int, 3> sides = IntegerSides(c);
        for (int& s : sides)
            s *= static_cast<int>(mx * my);
        ASSERT_EQ(geometry::EdgeSides(d, x(c.px), y(c.py)), sides) << where;
        ASSERT_EQ(geometry::EdgeSides(d, x(c.px), y(c.py), geometry::ProductPath::Split), sides) << where;
    }
}

} // namespace

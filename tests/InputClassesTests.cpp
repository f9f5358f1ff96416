/*
 * Checks the case generators of analysis::InputClasses(). The tables kRows (32-bit integers) and
 * kRealRows (doubles) pair a class name with a claim function and a fingerprint, and two
 * parameterized fixtures put every row through the same three tests: cases satisfy the claim, a
 * case depends on its seed and index alone, and the first 1000 cases of seed 1 hash to the
 * recorded value. Integer claims multiply in 128 bits to stay exact, while the claims on closeness
 * to a line in doubles count ulps around geometry::OrientationSign. The remaining tests cover what
 * one case cannot show, such as a class's spread, and that tables and registered classes agree.
 */
#include "analysis/InputClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace {

using analysis::Case;
using analysis::InputClass;
using analysis::IntPoint;
using geometry::IntTriangle;

using Wide = __int128;

// Both ends of the seed range are included: the tests also use seed + 1, which for UINT64_MAX
// wraps to 0, as unsigned arithmetic defines.
constexpr std::uint64_t kSeeds[] = {0, 1, 20261215, UINT64_MAX};
constexpr std::uint64_t kCasesPerSeed = 3000;

// A triangle is stored flat as x, y, x, y, x, y, so vertex 2 is read from elements 4 and 5. v must
// be 0, 1 or 2.
IntPoint VertexOf(const IntTriangle& t, int v)
{
    return {t[static_cast<std::size_t>(2 * v)], t[static_cast<std::size_t>(2 * v + 1)]};
}

// Twice the signed area of u, v, p; zero when p is on line u-v. For u = (0,0), v = (10,0), p =
// (5,1) it is 5*0 - 1*10 = -10, so a point to the left of u->v is negative. Widening comes before
// the subtraction because a difference of two 32-bit coordinates needs 33 bits, and the products
// then outgrow 64.
Wide Cross(IntPoint u, IntPoint v, IntPoint p)
{
    return (Wide{p.x} - u.x) * (Wide{v.y} - u.y) - (Wide{p.y} - u.y) * (Wide{v.x} - u.x);
}

// Euclid's algorithm on absolute values: 300 and 200 go to 200 and 100, then to 100 and 0, giving
// 100. Gcd(0, 0) is 0, which the callers use to recognise an edge whose two ends coincide.
Wide Gcd(Wide a, Wide b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

// Lets EXPECT_EQ compare and print 128-bit values as decimal strings; std::to_string has no
// overload for __int128, hence the narrowing.
std::string Text(Wide v)
{
    return std::to_string(static_cast<long long>(v)); // every value checked here fits
}

std::string Text(const Case& c)
{
    std::ostringstream s;
    s << "triangle";
    for (std::int32_t v : c.triangle)
        s << ' ' << v;
    s << ", points";
    for (const IntPoint& p : c.points)
        s << " (" << p.x << ',' << p.y << ')';
    return s.str();
}

// What each class claims of its case `index`.
using Claim = void (*)(const Case& c, std::uint64_t index);

// Vertices and points alike must lie in the half-open pixel area: coordinate 0 is in, the width or
// height itself is out.
void PixelClaim(const Case& c, std::uint64_t)
{
    auto inArea = [](IntPoint p) {
        return p.x >= 0 && p.x < analysis::kPixelWidth && p.y >= 0 && p.y < analysis::kPixelHeight;
    };
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(inArea(VertexOf(c.triangle, v))) << Text(c);
    for (const IntPoint& p : c.points)
        EXPECT_TRUE(inArea(p)) << Text(c);
}

// For lattice points, Cross(u, v, p) is a multiple of g, the gcd of the edge's two differences,
// and each multiple is one row of lattice points parallel to the edge. With u = (0,0) and v =
// (10,0), g is 10 and (5,1) has cross -10, the row of multiple -1. Point j must sit exactly on row
// kNearEdgeMultiples[j], sign included.
void NearEdgeClaim(const Case& c, std::uint64_t index)
{
    const int e = analysis::NearEdgeEdge(index);
    const IntPoint u = VertexOf(c.triangle, e), v = VertexOf(c.triangle, (e + 1) % 3);
    const Wide g = Gcd(Wide{v.x} - u.x, Wide{v.y} - u.y);
    // A gcd of 0 means u equals v, and then there is no line to be near. ASSERT leaves only this
    // function; the calling test notices through HasFailure().
    ASSERT_GT(g, 0) << Text(c);
    const Wide length2 = (Wide{v.x} - u.x) * (Wide{v.x} - u.x) + (Wide{v.y} - u.y) * (Wide{v.y} - u.y);
    for (std::size_t j = 0; j < c.points.size(); ++j) {
        const IntPoint p = c.points[j];
        EXPECT_EQ(Text(Cross(u, v, p)), Text(analysis::kNearEdgeMultiples[j] * g))
            << "point " << j << ": " << Text(c);
        // The dot product places p's projection on the edge: 0 at u, length2 at v. Comparing with
        // length2 instead of dividing keeps it exact: for (5,1) over (0,0)-(10,0) it is 50 out of
        // 100.
        const Wide along = (Wide{p.x} - u.x) * (Wide{v.x} - u.x) + (Wide{p.y} - u.y) * (Wide{v.y} - u.y);
        EXPECT_TRUE(along >= 0 && along <= length2) << "point " << j << " not over the edge: " << Text(c);
    }
}

// Which of the three vertices a point hits is left open; hitting one exactly is required.
void VertexClaim(const Case& c, std::uint64_t)
{
    for (const IntPoint& p : c.points) {
        const geometry::Region r = geometry::ClassifyExactly(c.triangle, p.x, p.y).region;
        EXPECT_TRUE(r == geometry::Region::VertexA || r == geometry::Region::VertexB ||
                    r == geometry::Region::VertexC)
            << Text(c);
    }
}

// The claim is checked twice: once computed here from the edges, once through
// analysis::SliverRows, so an error in that function cannot hide one in the generator.
void SliverClaim(const Case& c, std::uint64_t)
{
    // Straight from the definition: some edge U->V with the third vertex W 1..3 rows off its line.
    bool sliver = false;
    // All three edges are tried because |cross| is twice the area whichever edge is the base; the
    // row count differs only through the gcd, and the edge with the largest gcd gives the fewest
    // rows.
    for (int e = 0; e < 3; ++e) {
        const IntPoint u = VertexOf(c.triangle, e), v = VertexOf(c.triangle, (e + 1) % 3),
                       w = VertexOf(c.triangle, (e + 2) % 3);
        const Wide g = Gcd(Wide{v.x} - u.x, Wide{v.y} - u.y), cross = Cross(u, v, w);
        // The division leaves no remainder, since g divides both differences in the cross product.
        // A zero-length edge counts as 0 rows, which avoids dividing by zero and fails the test
        // for a sliver just below.
        const Wide rows = g == 0 ? 0 : (cross < 0 ? -cross : cross) / g;
        sliver = sliver || (rows >= 1 && rows <= analysis::kSliverRows);
    }
    EXPECT_TRUE(sliver) << Text(c);
    const Wide rows = analysis::SliverRows(c.triangle);
    EXPECT_TRUE(rows >= 1 && rows <= analysis::kSliverRows) << Text(rows) << " rows: " << Text(c);
}

// index % 4 selects the kind of degeneracy: 0 for three equal vertices, 1 for exactly two equal, 2
// and 3 for three distinct vertices on one line.
void DegenerateClaim(const Case& c, std::uint64_t index)
{
    // Only the shape is read from the result, so the query point (0, 0) is a filler.
    const geometry::Shape shape = geometry::ClassifyExactly(c.triangle, 0, 0).shape;
    EXPECT_EQ(geometry::Describe(shape),
              geometry::Describe(index % 4 == 0 ? geometry::Shape::Coincident : geometry::Shape::Collinear))
        << Text(c);
    if (index % 4 == 0)
        return;
    // Two coincident vertices and a third, or three distinct ones: the third strictly between
    // the others or beyond them, never on one of them.
    const IntPoint a = VertexOf(c.triangle, 0), b = VertexOf(c.triangle, 1), d = VertexOf(c.triangle, 2);
    // Counts equal pairs: 0 when all vertices differ, 1 when exactly two are equal, 3 when all
    // are. It cannot be 2, because two equal pairs make the third pair equal.
    const int coincident = (a == b) + (b == d) + (d == a);
    EXPECT_EQ(coincident, index % 4 == 1 ? 1 : 0) << Text(c);
    // The points named "on the line" are on it: on the line of every edge that has one.
    for (std::size_t j = 0; j < c.points.size(); ++j) {
        // Points 1, 2, 5, 6 and so on are the ones that must be collinear with the triangle; the
        // others carry no claim here.
        if (j % 4 != 1 && j % 4 != 2)
            continue;
        // An edge whose ends coincide gives cross 0 for any point, so the pair of equal vertices
        // in kind 1 passes here and the other two edges do the checking.
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(Text(Cross(VertexOf(c.triangle, e), VertexOf(c.triangle, (e + 1) % 3), c.points[j])),
                      "0")
                << "point " << j << ": " << Text(c);
    }
}

// Each vertex must have both coordinates within kCornerReach of an end of the int32 range, which
// puts it near one of the plane's four corners.
void LargeClaim(const Case& c, std::uint64_t)
{
    auto nearEnd = [](std::int32_t v) {
        // The subtraction is done in 64 bits: already for v = 0, v - INT32_MIN is 2147483648, one
        // more than a 32-bit int holds.
        return std::int64_t{v} - INT32_MIN <= analysis::kCornerReach ||
               std::int64_t{INT32_MAX} - v <= analysis::kCornerReach;
    };
    for (int v = 0; v < 3; ++v) {
        const IntPoint p = VertexOf(c.triangle, v);
        EXPECT_TRUE(nearEnd(p.x) && nearEnd(p.y)) << Text(c);
    }
    // Half the points anywhere in the plane, so that the class is not only its corners.
    const auto farFromCorners = std::count_if(
        c.points.begin(), c.points.end(), [&](const IntPoint& p) { return !nearEnd(p.x) || !nearEnd(p.y); });
    // One point with a coordinate away from both ends of the range is enough for a case to pass.
    EXPECT_GE(farFromCorners, 1) << Text(c);
}

// One integer class under test. The name is the key for FindInputClass and, with hyphens replaced,
// the suffix of the test's name.
struct ClassRow {
    const char* name;
    // Null for a class that promises nothing about a single case; the claim test is then skipped
    // while the other two tests still run.
    Claim claim;
    std::uint64_t fingerprint; // of cases 0..999 of seed 1: a silent change of a generator shows
};

// A seam case as the other commands see it, its mesh's first triangle: point 7 on one of its
// edges (the one it shares), point 0 on it too in a pair and at a vertex in a fan. The meshes
// themselves: SeamClassesTests.
std::string Text(const analysis::RealCase& c);

// Shared by the integer and the real seam class. The declaration of Text(RealCase) has to stay
// ahead of this template: Text lives in the unnamed namespace here, where argument-dependent
// lookup for a type of namespace analysis would not find it at instantiation.
template <typename SomeCase>
void SeamCaseClaim(const SomeCase& c, std::uint64_t index)
{
    const auto region = [&](std::size_t j) {
        return geometry::ClassifyExactly(c.triangle, c.points[j].x, c.points[j].y).region;
    };
    const auto onEdge = [](geometry::Region r) {
        return r == geometry::Region::EdgeAB || r == geometry::Region::EdgeBC ||
               r == geometry::Region::EdgeCA;
    };
    EXPECT_TRUE(onEdge(region(7))) << Text(c);
    if (analysis::IsFan(index)) {
        // With edges, inside and outside ruled out, point 0 of a fan is at a vertex, whichever of
        // the three it is.
        EXPECT_TRUE(!onEdge(region(0)) && region(0) != geometry::Region::Inside &&
                    region(0) != geometry::Region::Outside)
            << Text(c);
    } else {
        EXPECT_TRUE(onEdge(region(0))) << Text(c);
    }
}

// A class added to analysis::InputClasses() needs a row here or in kRealRows, or
// EachClassHasARowAndUnknownNamesNone fails. After an intended change of a generator, its
// fingerprint has to be replaced; the failing FixedSeedGivesFixedCases prints the new hash.
const ClassRow kRows[] = {
    {"pixel", &PixelClaim, 11330322986474555361u},
    {"random", nullptr, 1423661888290840394u},
    {"near-edge", &NearEdgeClaim, 7167607442819980302u},
    {"vertex", &VertexClaim, 15996013437853160953u},
    {"sliver", &SliverClaim, 2266940608274900754u},
    {"degenerate", &DegenerateClaim, 9594877520091563699u},
    {"large", &LargeClaim, 3327524254522125613u},
    {"seam", &SeamCaseClaim<Case>, 1259988564870317047u},
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// row would appear as raw bytes, pointer values included.
void PrintTo(const ClassRow& row, std::ostream* out)
{
    *out << row.name;
}

class InputClassTest : public testing::TestWithParam<ClassRow> {
protected:
    const InputClass& Class() const
    {
        const InputClass* c = analysis::FindInputClass(GetParam().name);
        EXPECT_NE(c, nullptr);
        return *c;
    }

    // std::get throws std::bad_variant_access when the class holds the other kind of generator, so
    // a row put in the wrong table fails its tests.
    Case Generate(std::uint64_t seed, std::uint64_t index) const
    {
        return std::get<analysis::CaseGenerator>(Class().generate)(seed, index);
    }
};

TEST_P(InputClassTest, EveryCaseIsWhatTheClassClaims)
{
    if (GetParam().claim == nullptr)
        GTEST_SKIP() << "uniform over the plane: see RandomSpansThePlane";
    // Four seeds of 3000 cases make 12000 cases per class. The index goes to the claim as well,
    // since several classes vary their construction by it.
    for (std::uint64_t seed : kSeeds)
        for (std::uint64_t i = 0; i < kCasesPerSeed; ++i) {
            GetParam().claim(Generate(seed, i), i);
            if (HasFailure())
                return; // one case shows the fault
        }
}

// Between two requests for case 7 other cases are generated, so a generator that kept state from
// call to call would give a different second answer.
TEST_P(InputClassTest, SameSeedAndIndexGiveTheSameCase)
{
    for (std::uint64_t seed : kSeeds) {
        const Case first = Generate(seed, 7);
        Generate(seed, 8);
        Generate(seed + 1, 7);
        EXPECT_EQ(Generate(seed, 7), first);
        // Neighbouring indices must differ too; otherwise a generator that ignored its index would
        // pass.
        EXPECT_NE(Generate(seed, 8), first);
    }
}

TEST_P(InputClassTest, FixedSeedGivesFixedCases)
{
    std::uint64_t hash = 14695981039346656037u; // FNV-1a over every coordinate
    auto mix = [&](std::int32_t v) {
        for (int b = 0; b < 4; ++b) {
            // Bytes are taken by shifting, lowest first, so the hash does not depend on the
            // machine's byte order. The cast to unsigned makes negative values shift in zeros: -1
            // contributes four bytes of 0xFF.
            hash ^= (static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF;
            hash *= 1099511628211u;
        }
    };
    // The hash depends on order: triangle first, then points, x before y. Changing the order or
    // the number of cases invalidates every fingerprint in kRows.
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const Case k = Generate(1, i);
        for (std::int32_t v : k.triangle)
            mix(v);
        for (const IntPoint& p : k.points) {
            mix(p.x);
            mix(p.y);
        }
    }
    EXPECT_EQ(hash, GetParam().fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Classes, InputClassTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ClassRow>& row) {
                             std::string name = row.param.name;
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "near-edge" becomes "near_edge".
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The classes of doubles.

using analysis::RealCase;
using analysis::RealPoint;
using geometry::RealTriangle;

std::string Text(const RealCase& c)
{
    std::ostringstream s;
    // 17 significant digits are enough to recover any double exactly, so a failing case can be
    // rebuilt from its message.
    s.precision(17);
    s << "triangle";
    for (double v : c.triangle)
        s << ' ' << v;
    s << ", points";
    for (const RealPoint& p : c.points)
        s << " (" << p.x << ',' << p.y << ')';
    return s.str();
}

RealPoint RealVertex(const RealTriangle& t, int v)
{
    return {t[static_cast<std::size_t>(2 * v)], t[static_cast<std::size_t>(2 * v + 1)]};
}

// The side of line u->v that p is on, as a sign, with 0 for on the line. Callers rely on equality,
// zero and negation, not on which sign means left.
int Side(RealPoint u, RealPoint v, RealPoint p)
{
    return geometry::OrientationSign(u.x, u.y, v.x, v.y, p.x, p.y);
}

// The fewest steps of one ulp along x or along y that put p on line u-v or across it: 0 on it.
int UlpsToLine(RealPoint u, RealPoint v, RealPoint p)
{
    // Each trial moves a fresh copy of p along one axis only, by the given number of neighbouring
    // doubles in one direction. If the sign is 1 at p, 1 after one step and 0 after two, the
    // result is 2.
    const int side = Side(u, v, p);
    if (side == 0)
        return 0;
    for (int steps = 1; steps <= 16; ++steps)
        for (const double toward : {-INFINITY, INFINITY}) {
            RealPoint alongX = p, alongY = p;
            for (int k = 0; k < steps; ++k) {
                alongX.x = std::nextafter(alongX.x, toward);
                alongY.y = std::nextafter(alongY.y, toward);
            }
            // Reaching sign 0 counts as a change as well as crossing to the other side. Step
            // counts are tried in rising order, so the first change found is the smallest.
            if (Side(u, v, alongX) != side || Side(u, v, alongY) != side)
                return steps;
        }
    // 17 stands for "more than 16". A limit compared with this result must be below 17 for the
    // comparison to be able to fail.
    return 17;
}

using RealClaim = void (*)(const RealCase&, std::uint64_t index);

// The index picks the edge through NearEdgeEdge, as it does for the integer near-edge class.
void UlpEdgeClaim(const RealCase& c, std::uint64_t index)
{
    const int edge = analysis::NearEdgeEdge(index);
    const RealPoint u = RealVertex(c.triangle, edge), v = RealVertex(c.triangle, (edge + 1) % 3);
    ASSERT_NE(geometry::OrientationSign(c.triangle[0], c.triangle[1], c.triangle[2], c.triangle[3],
                                        c.triangle[4], c.triangle[5]),
              0)
        << Text(c);
    for (std::size_t j = 0; j < analysis::kPointsPerCase; ++j) {
        const RealPoint p = c.points[j];
        // The extra 1 allows for the point of no steps, which may itself be an ulp off the line: 3
        // steps may measure as 4. Since UlpsToLine returns at most 17, step counts above 15 would
        // make this check pass for any point.
        EXPECT_LE(UlpsToLine(u, v, p), std::abs(analysis::kUlpEdgeSteps[j]) + 1)
            << "point " << j << ": " << Text(c);
        // Between the edge's ends: the projection's parameter, roughly, is in [0, 1].
        const long double dx = v.x - u.x, dy = v.y - u.y;
        // The parameter is 0 at u and 1 at v. The differences are rounded to double before they
        // are widened, so the bounds leave a hundredth of slack at each end.
        const long double along = ((p.x - u.x) * dx + (p.y - u.y) * dy) / (dx * dx + dy * dy);
        EXPECT_TRUE(along > -0.01L && along < 1.01L) << "point " << j << ": " << Text(c);
    }
}

// Works on the decimals behind the doubles, as whole numbers in units of the last place. With 2
// digits the scale is 1000: a vertex at 1.25 becomes 1250 and an edge point at 1.255 becomes 1255.
void DecimalClaim(const RealCase& c, std::uint64_t index)
{
    const int digits = analysis::DecimalDigits(index);
    // Each coordinate is the double nearest a decimal of digits + 1 places: recover its digits.
    const double scale = std::pow(10.0, digits + 1);
    auto decimal = [&](double v) {
        const auto n = static_cast<std::int64_t>(std::llround(v * scale));
        // Dividing a whole number by a power of ten rounds once when both are exact as doubles,
        // which gives the double nearest that decimal. Equality with v therefore shows that v is
        // such a decimal and not merely close to one.
        EXPECT_EQ(static_cast<double>(n) / scale, v)
            << v << " is not a decimal of " << digits + 1 << " places";
        return n;
    };
    std::int64_t tx[3], ty[3];
    for (int k = 0; k < 3; ++k) {
        tx[k] = decimal(c.triangle[static_cast<std::size_t>(2 * k)]);
        ty[k] = decimal(c.triangle[static_cast<std::size_t>(2 * k + 1)]);
        // Vertices have one place fewer than the scale, so their last digit in these units is 0;
        // the spare place is what lets a midpoint be written exactly.
        EXPECT_EQ(tx[k] % 10, 0) << "a vertex has " << digits << " places: " << Text(c);
        EXPECT_LE(std::abs(c.triangle[static_cast<std::size_t>(2 * k)]), 180.0) << Text(c);
        EXPECT_LE(std::abs(c.triangle[static_cast<std::size_t>(2 * k + 1)]), 90.0) << Text(c);
    }
    // Points 0..5 are on an edge as decimals, whatever the doubles say.
    for (int j = 0; j < 6; ++j) {
        // Points 0..2 take edges A-B, B-C and C-A, and points 3..5 take them again: j = 5 gives k
        // = 2 and l = 0.
        const int k = j % 3, l = (k + 1) % 3;
        const std::int64_t px = decimal(c.points[static_cast<std::size_t>(j)].x),
                           py = decimal(c.points[static_cast<std::size_t>(j)].y);
        // Whole numbers make the test exact. Vertex differences reach 360 and 180 times the scale,
        // so a product passes 64 bits once the scale is 10^8.
        const __int128 cross = static_cast<__int128>(tx[l] - tx[k]) * (py - ty[k]) -
                               static_cast<__int128>(ty[l] - ty[k]) * (px - tx[k]);
        EXPECT_TRUE(cross == 0) << "point " << j << " is off edge " << k << " as a decimal: " << Text(c);
    }
}

// Bounds the size of each vertex coordinate, the lower end included and the upper excluded; a zero
// coordinate fails the first check. The points are not constrained here.
void ExponentsClaim(const RealCase& c, std::uint64_t)
{
    for (double v : c.triangle) {
        EXPECT_GE(std::abs(v), std::ldexp(1.0, -analysis::kExponentSpread)) << Text(c);
        EXPECT_LT(std::abs(v), std::ldexp(1.0, analysis::kExponentSpread)) << Text(c);
    }
}

// Some vertex must be within kFlatUlps of the line through the other two, though not on it: the
// assertion first rules out collinear triangles, which would otherwise pass with a distance of 0.
void FlatClaim(const RealCase& c, std::uint64_t)
{
    const RealTriangle& t = c.triangle;
    ASSERT_NE(geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]), 0) << Text(c);
    bool flat = false;
    for (int v = 0; v < 3; ++v)
        flat = flat || UlpsToLine(RealVertex(t, (v + 1) % 3), RealVertex(t, (v + 2) % 3), RealVertex(t, v)) <=
                           analysis::kFlatUlps;
    EXPECT_TRUE(flat) << "no vertex within " << analysis::kFlatUlps
                      << " ulps of the others' line: " << Text(c);
}

// Even indices are cases near underflow: every coordinate is below DBL_MIN, the smallest normal
// double, so it is subnormal or zero. Odd indices are cases near overflow.
void ExtremeClaim(const RealCase& c, std::uint64_t index)
{
    const RealTriangle& t = c.triangle;
    if (index % 2 == 0) {
        for (double v : t)
            EXPECT_LT(std::abs(v), DBL_MIN) << Text(c);
        for (const RealPoint& p : c.points)
            EXPECT_TRUE(std::abs(p.x) < DBL_MIN && std::abs(p.y) < DBL_MIN) << Text(c);
        return;
    }
    for (double v : t)
        EXPECT_GE(std::abs(v), std::ldexp(1.0, analysis::kNearOverflowExponent)) << Text(c);
    // Points of a huge triangle are held to its bounding box, not to a least magnitude, because a
    // box with corners of both signs also contains small coordinates.
    for (const RealPoint& p : c.points) {
        EXPECT_TRUE(p.x >= std::min({t[0], t[2], t[4]}) && p.x <= std::max({t[0], t[2], t[4]})) << Text(c);
        EXPECT_TRUE(p.y >= std::min({t[1], t[3], t[5]}) && p.y <= std::max({t[1], t[3], t[5]})) << Text(c);
    }
}

// The counterpart of ClassRow for doubles. Here the claim must not be null: RealClassTest calls it
// without a check.
struct RealClassRow {
    const char* name;
    RealClaim claim;
    std::uint64_t fingerprint; // of cases 0..999 of seed 1
};

const RealClassRow kRealRows[] = {
    {"ulp-edge", &UlpEdgeClaim, 14852804755755457852u},
    {"decimal", &DecimalClaim, 4120479591508626797u},
    {"exponents", &ExponentsClaim, 17299147797018221708u},
    {"flat", &FlatClaim, 18051472639388714861u},
    {"extreme", &ExtremeClaim, 14238149416786125357u},
    {"seam-real", &SeamCaseClaim<RealCase>, 2635307559008306767u},
};

void PrintTo(const RealClassRow& row, std::ostream* out)
{
    *out << row.name;
}

class RealClassTest : public testing::TestWithParam<RealClassRow> {
protected:
    RealCase Generate(std::uint64_t seed, std::uint64_t index) const
    {
        const InputClass* c = analysis::FindInputClass(GetParam().name);
        EXPECT_NE(c, nullptr);
        return std::get<analysis::RealCaseGenerator>(c->generate)(seed, index);
    }
};

TEST_P(RealClassTest, EveryCaseIsWhatTheClassClaims)
{
    for (std::uint64_t seed : kSeeds)
        for (std::uint64_t i = 0; i < kCasesPerSeed; ++i) {
            const RealCase c = Generate(seed, i);
            // Checked before the claim runs, because signs, ulp steps and projections say nothing
            // useful about NaN or infinity.
            for (double v : c.triangle)
                ASSERT_TRUE(std::isfinite(v)) << Text(c);
            for (const RealPoint& p : c.points)
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << Text(c);
            GetParam().claim(c, i);
            if (HasFailure())
                return;
        }
}

TEST_P(RealClassTest, SameSeedAndIndexGiveTheSameCase)
{
    for (std::uint64_t seed : kSeeds) {
        const RealCase first = Generate(seed, 7);
        Generate(seed, 8);
        EXPECT_EQ(Generate(seed, 7), first);
        EXPECT_NE(Generate(seed, 8), first);
        // For the seed UINT64_MAX this compares with seed 0, so the two ends of the seed range
        // must give different cases too.
        EXPECT_NE(Generate(seed + 1, 7), first);
    }
}

TEST_P(RealClassTest, FixedSeedGivesFixedCases)
{
    std::uint64_t hash = 14695981039346656037u; // FNV-1a over every coordinate's bits
    auto mix = [&](double v) {
        std::uint64_t bits = 0;
        // Hashing the bit pattern catches a change in the last bit and tells -0.0 from 0.0, which
        // comparing values would not.
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 8; ++b) {
            hash ^= (bits >> (8 * b)) & 0xFF;
            hash *= 1099511628211u;
        }
    };
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const RealCase k = Generate(1, i);
        // for_each copies the lambda, but the copy still updates the same hash because it is
        // captured by reference.
        std::for_each(k.triangle.begin(), k.triangle.end(), mix);
        for (const RealPoint& p : k.points) {
            mix(p.x);
            mix(p.y);
        }
    }
    EXPECT_EQ(hash, GetParam().fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Classes, RealClassTest, testing::ValuesIn(kRealRows),
                         [](const testing::TestParamInfo<RealClassRow>& row) {
                             std::string name = row.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// ulp-edge's claim as a user reads it, along the one coordinate the class steps (y for a flat
// edge, x for a steep one): a point of positive steps is on one side of the edge's line, a point
// of negative steps on the other, and a point of no steps is within one ulp of the line. Over
// triangles far from the origin in one coordinate only, the first guess lies millions of ulps
// off; the other coordinate's ulp, far larger, would hide that from UlpsToLine.
TEST(InputClasses, UlpEdgeStepsPutPointsOnTheSideTheirSignSays)
{
    const InputClass* c = analysis::FindInputClass("ulp-edge");
    ASSERT_NE(c, nullptr);
    // Wrong cases are counted and only the first is described, so one run shows how widespread a
    // fault is without thousands of messages.
    int wrongCases = 0;
    std::string first;
    for (std::uint64_t seed : kSeeds)
        for (std::uint64_t i = 0; i < kCasesPerSeed; ++i) {
            const RealCase k = std::get<analysis::RealCaseGenerator>(c->generate)(seed, i);
            const int edge = analysis::NearEdgeEdge(i);
            const RealPoint u = RealVertex(k.triangle, edge), v = RealVertex(k.triangle, (edge + 1) % 3);
            // Moving across a steep edge means changing x, across a flat one y; an equal rise and
            // run counts as flat.
            const bool steep = std::fabs(v.y - u.y) > std::fabs(v.x - u.x);
            auto stepped = [steep](RealPoint p, double toward) {
                (steep ? p.x : p.y) = std::nextafter(steep ? p.x : p.y, toward);
                return p;
            };
            // Which sign the positive side has depends on the edge's direction, so it is taken
            // from the first point with nonzero steps. If that point has -2 steps and side 1,
            // positive becomes -1, and a later point of +3 steps must have side -1.
            int positive = 0; // the side of the points of positive steps
            bool holds = true;
            for (std::size_t j = 0; j < analysis::kPointsPerCase; ++j) {
                const int steps = analysis::kUlpEdgeSteps[j];
                const RealPoint p = k.points[j];
                const int side = Side(u, v, p);
                if (steps == 0) {
                    // A point of no steps passes when it is on the line or when one step, in
                    // either direction, changes its side.
                    holds = holds && (side == 0 || Side(u, v, stepped(p, INFINITY)) != side ||
                                      Side(u, v, stepped(p, -INFINITY)) != side);
                    continue;
                }
                if (positive == 0)
                    positive = steps > 0 ? side : -side;
                // A stepped point exactly on the line fails too, because it is on neither side.
                holds = holds && side != 0 && side == (steps > 0 ? positive : -positive);
            }
            if (!holds && wrongCases++ == 0)
                first = "seed " + std::to_string(seed) + " case " + std::to_string(i) + ": " + Text(k);
        }
    EXPECT_EQ(wrongCases, 0) << "first: " << first;
}

// The exponents class reaches both ends of its range, where a fixed scale would test one.
RealCase RealCaseOf(const char* name, std::uint64_t seed, std::uint64_t index)
{
    // The name has to be that of a registered class of doubles; the lookup result is used
    // directly.
    return std::get<analysis::RealCaseGenerator>(analysis::FindInputClass(name)->generate)(seed, index);
}

// decimal's points 0, 1 and 2 are the decimal midpoints of edges A-B, B-C and C-A.
TEST(DecimalClaim, PointsZeroToTwoAreTheEdgesDecimalMidpoints)
{
    for (std::uint64_t seed : kSeeds)
        for (std::uint64_t i = 0; i < kCasesPerSeed; ++i) {
            const RealCase c = RealCaseOf("decimal", seed, i);
            // In units of one more place than the vertices have: each is the double nearest such a
            // whole number, and twice a midpoint is the sum of its edge's ends.
            const double scale = std::pow(10.0, analysis::DecimalDigits(i) + 1);
            // Rounding to whole units removes the error of the multiplication and leaves exact
            // integers to compare.
            const auto units = [&](double v) { return std::llround(v * scale); };
            for (int k = 0; k < 3; ++k) {
                const RealPoint a = RealVertex(c.triangle, k), b = RealVertex(c.triangle, (k + 1) % 3);
                const RealPoint m = c.points[static_cast<std::size_t>(k)];
                // Doubling the midpoint avoids halving an odd sum. With 1 digit the scale is 100:
                // ends 0.1 and 0.4 are 10 and 40 units, their midpoint 0.25 is 25, and 2*25 = 50.
                ASSERT_EQ(2 * units(m.x), units(a.x) + units(b.x)) << "point " << k << ": " << Text(c);
                ASSERT_EQ(2 * units(m.y), units(a.y) + units(b.y)) << "point " << k << ": " << Text(c);
            }
        }
}

TEST(InputClasses, ExponentsSpanTheirRange)
{
    const InputClass* c = analysis::FindInputClass("exponents");
    ASSERT_NE(c, nullptr);
    // Starting from infinity and 0, the first coordinate sets both extremes. 200 cases give 1200
    // coordinates.
    double least = INFINITY, most = 0;
    for (std::uint64_t i = 0; i < 200; ++i)
        for (double v : std::get<analysis::RealCaseGenerator>(c->generate)(1, i).triangle) {
            least = std::min(least, std::abs(v));
            most = std::max(most, std::abs(v));
        }
    // The limits are 2^-55 and 2^55. As ExponentsClaim keeps coordinates under 2^kExponentSpread,
    // both can pass only while that spread is above 55.
    EXPECT_LT(least, 0x1p-55);
    EXPECT_GT(most, 0x1p55);
}

// A decimal typed on an edge is, as a double, sometimes still on it and often beside it: the
// class holds both, which is what it is for.
TEST(InputClasses, DecimalsOnAnEdgeAreOftenBesideItAsDoubles)
{
    const InputClass* c = analysis::FindInputClass("decimal");
    ASSERT_NE(c, nullptr);
    int on = 0, beside = 0;
    for (std::uint64_t i = 0; i < 300; ++i) {
        const RealCase k = std::get<analysis::RealCaseGenerator>(c->generate)(1, i);
        for (int j = 0; j < 6; ++j) {
            // Vertices count as on the edge. More than 300 of the 1800 points, over one in six,
            // have to fall beside it.
            const geometry::Region region =
                geometry::ClassifyExactly(k.triangle, k.points[static_cast<std::size_t>(j)].x,
                                          k.points[static_cast<std::size_t>(j)].y)
                    .region;
            (region == geometry::Region::Inside || region == geometry::Region::Outside ? beside : on) += 1;
        }
    }
    EXPECT_GT(on, 0);
    EXPECT_GT(beside, 300);
}

TEST(InputClasses, EachClassHasARowAndUnknownNamesNone)
{
    // Equal totals, together with each class being found in a table below, mean that a class
    // without a row or a row without a class shows up.
    ASSERT_EQ(analysis::InputClasses().size(), std::size(kRows) + std::size(kRealRows));
    for (const InputClass& c : analysis::InputClasses()) {
        // The lookup must return the address of the listed element itself, not of a copy.
        EXPECT_EQ(analysis::FindInputClass(c.name), &c);
        EXPECT_EQ(c.IsReal(), std::any_of(std::begin(kRealRows), std::end(kRealRows),
                                          [&](const RealClassRow& r) { return r.name == c.name; }))
            << c.name;
        EXPECT_TRUE(c.IsReal() || std::any_of(std::begin(kRows), std::end(kRows),
                                              [&](const ClassRow& r) { return r.name == c.name; }))
            << c.name;
        EXPECT_FALSE(c.description.empty());
    }
    // A near miss such as "pixels" for "pixel" must not match: names are compared whole.
    EXPECT_EQ(analysis::FindInputClass("pixels"), nullptr);
}

TEST(InputClasses, RandomSpansThePlane)
{
    const InputClass* c = analysis::FindInputClass("random");
    ASSERT_NE(c, nullptr);
    bool low = false, high = false;
    for (std::uint64_t i = 0; i < 100; ++i)
        for (std::int32_t v : std::get<analysis::CaseGenerator>(c->generate)(1, i).triangle) {
            // Each limit cuts off the outermost quarter of the int32 range, so one of 600
            // coordinates must fall in the lowest quarter and one in the highest.
            low = low || v < -(1 << 30);
            high = high || v > (1 << 30);
        }
    EXPECT_TRUE(low && high);
}

struct SliverRowsCase {
    const char* name;
    IntTriangle triangle;
    int rows;
};

// The expected count is |cross| divided by the largest gcd among the edges;
// "one_row_over_long_edge" has cross 10 and gcd 10. Collinear and coincident triangles give 0. In
// "corners" the long edge differs by 2^32 - 1 both ways, more than 32-bit subtraction can hold,
// and its gcd is that same number, which leaves 1 row.
const SliverRowsCase kSliverRowsCases[] = {
    {"one_row_over_long_edge", {0, 0, 10, 0, 5, 1}, 1},
    {"three_rows_by_gcd", {0, 0, 300, 200, 3, 3}, 3}, // |cross| = 300*3 - 200*3 = 300, gcd 100
    {"four_rows", {0, 0, 10, 0, 5, 4}, 4},
    {"primitive_edges", {0, 0, 7, 3, 2, 5}, 29}, // every gcd is 1: rows = twice the area
    {"collinear", {0, 0, 2, 2, 5, 5}, 0},
    {"coincident", {4, 4, 4, 4, 4, 4}, 0},
    {"corners", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN + 1}, 1},
};

class SliverRowsTest : public testing::TestWithParam<SliverRowsCase> {};

TEST_P(SliverRowsTest, CountsRowsFromTheEdgeWithMostLatticePoints)
{
    EXPECT_EQ(Text(analysis::SliverRows(GetParam().triangle)), std::to_string(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(Cases, SliverRowsTest, testing::ValuesIn(kSliverRowsCases),
                         [](const testing::TestParamInfo<SliverRowsCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

// The methods people use instead of the four tests: their boundary rules, what they answer for
// degenerate triangles, where rounding makes them wrong, and that the exact ones never are.

#include "NearEdge.h"
#include "geometry/ExactClass.h"
#include "peers/Peers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <xmmintrin.h>

namespace {

using Contains = bool (*)(double, double, double, double, double, double, double, double);
using Triangle = std::array<double, 6>;

bool Ask(Contains contains, const Triangle& t, double px, double py)
{
    return contains(t[0], t[1], t[2], t[3], t[4], t[5], px, py);
}

bool Ask(Contains contains, const neartest::Case& c)
{
    const auto d = [](std::int32_t v) { return static_cast<double>(v); };
    const geometry::IntTriangle& t = c.triangle;
    return contains(d(t[0]), d(t[1]), d(t[2]), d(t[3]), d(t[4]), d(t[5]), d(c.px), d(c.py));
}

bool ExactClosed(const neartest::Case& c)
{
    return geometry::ClassifyExactly(c.triangle, c.px, c.py).InClosedTriangle();
}

std::string Show(const neartest::Case& c)
{
    std::ostringstream s;
    s << "triangle";
    for (std::int32_t v : c.triangle)
        s << ' ' << v;
    s << ", point " << c.px << ' ' << c.py;
    return s.str();
}

// --- One table: every method's answer on the boundary, off it, and for degenerate triangles.

struct Row {
    const char* name;
    Triangle triangle; // the test asks with these vertices and again in reverse order
    double px, py;
    bool closed;    // the exact answer with the boundary inside: cgal (both forms) and geos
    bool coveredBy; // boost covered_by
    bool within;    // boost within: the boundary outside
    bool dbl;       // the hand-written double test
};

// A(2,1) B(12,3) C(4,9) runs counter-clockwise; reversed it runs clockwise.
constexpr Triangle kProper{2, 1, 12, 3, 4, 9};
constexpr Triangle kCollinear{0, 0, 5, 5, 10, 10};
constexpr Triangle kTwoCoincident{0, 0, 0, 0, 10, 10};
constexpr Triangle kThreeCoincident{3, 3, 3, 3, 3, 3};

const Row kRows[] = {
    {"Inside", kProper, 6, 4, true, true, true, true},
    {"Outside", kProper, 12, 9, false, false, false, false},
    {"EdgeAB", kProper, 7, 2, true, true, false, true},
    {"EdgeBC", kProper, 8, 6, true, true, false, true},
    {"EdgeCA", kProper, 3, 5, true, true, false, true},
    {"VertexA", kProper, 2, 1, true, true, false, true},
    {"VertexB", kProper, 12, 3, true, true, false, true},
    {"VertexC", kProper, 4, 9, true, true, false, true},
    {"OnEdgeLineBeyondB", kProper, 22, 5, false, false, false, false},
    // A degenerate triangle is the segment or point its vertices span; it has no interior, so
    // within is false everywhere. The double test sees three zero cross products anywhere on
    // the line and calls the whole line inside.
    {"CollinearBetween", kCollinear, 3, 3, true, true, false, true},
    {"CollinearAtMiddleVertex", kCollinear, 5, 5, true, true, false, true},
    {"CollinearAtEndVertex", kCollinear, 10, 10, true, true, false, true},
    {"CollinearOnLineBeyond_DoubleSaysInside", kCollinear, 12, 12, false, false, false, true},
    {"CollinearOffLine", kCollinear, 5, 0, false, false, false, false},
    {"TwoCoincidentOnSegment", kTwoCoincident, 3, 3, true, true, false, true},
    {"TwoCoincidentAtDoubleVertex", kTwoCoincident, 0, 0, true, true, false, true},
    {"TwoCoincidentOnLineBeyond_DoubleSaysInside", kTwoCoincident, -2, -2, false, false, false, true},
    {"TwoCoincidentOffLine", kTwoCoincident, 1, 2, false, false, false, false},
    // Boost calls a triangle shrunk to a point empty even at the point; the double test's three
    // zero cross products call the whole plane inside.
    {"ThreeCoincidentAtPoint_BoostSaysOutside", kThreeCoincident, 3, 3, true, false, false, true},
    {"ThreeCoincidentElsewhere_DoubleSaysInside", kThreeCoincident, 1, 2, false, false, false, true},
};

enum class Order { Abc, Cba };

// Failures name the row rather than dump its bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

void PrintTo(Order order, std::ostream* os)
{
    *os << (order == Order::Abc ? "ABC" : "CBA");
}

class PeersTable : public ::testing::TestWithParam<std::tuple<Row, Order>> {
protected:
    static Triangle Vertices(const Row& row, Order order)
    {
        const Triangle& t = row.triangle;
        return order == Order::Abc ? t : Triangle{t[4], t[5], t[2], t[3], t[0], t[1]};
    }
};

TEST_P(PeersTable, EachMethodAnswersByItsRule)
{
    const auto& [row, order] = GetParam();
    const Triangle t = Vertices(row, order);
    geometry::IntTriangle exactTriangle{};
    for (std::size_t i = 0; i < 6; ++i)
        exactTriangle[i] = static_cast<std::int32_t>(t[i]);
    EXPECT_EQ(geometry::ClassifyExactly(exactTriangle, static_cast<std::int32_t>(row.px),
                                        static_cast<std::int32_t>(row.py))
                  .InClosedTriangle(),
              row.closed);
    EXPECT_EQ(Ask(&peers::CgalContains, t, row.px, row.py), row.closed) << "cgal";
    EXPECT_EQ(Ask(&peers::CgalContainsBoundedSide, t, row.px, row.py), row.closed) << "cgal bounded_side";
    EXPECT_EQ(Ask(&peers::GeosContains, t, row.px, row.py), row.closed) << "geos";
    EXPECT_EQ(Ask(&peers::BoostCoveredBy, t, row.px, row.py), row.coveredBy) << "boost covered_by";
    EXPECT_EQ(Ask(&peers::BoostWithin, t, row.px, row.py), row.within) << "boost within";
    EXPECT_EQ(Ask(&peers::DoubleContains, t, row.px, row.py), row.dbl) << "double";
}

INSTANTIATE_TEST_SUITE_P(Cases, PeersTable,
                         ::testing::Combine(::testing::ValuesIn(kRows),
                                            ::testing::Values(Order::Abc, Order::Cba)),
                         [](const ::testing::TestParamInfo<PeersTable::ParamType>& row) {
                             std::string name = std::get<0>(row.param).name;
                             name += std::get<1>(row.param) == Order::Abc ? "_ABC" : "_CBA";
                             return name;
                         });

// --- The hard class: lattice points one step off an edge's line at 32-bit coordinates.

TEST(NearEdgeCases, EachPointIsOneLatticeStepOffAnEdgeLine)
{
    neartest::NearEdgeCases cases(7);
    for (int i = 0; i < 1000; ++i) {
        const neartest::Case c = cases.Next();
        const geometry::IntTriangle& t = c.triangle;
        bool nearest = false;
        for (std::size_t e = 0; e < 3; ++e) {
            const std::int64_t ux = t[2 * e], uy = t[2 * e + 1];
            const std::int64_t dx = t[(2 * e + 2) % 6] - ux, dy = t[(2 * e + 3) % 6] - uy;
            const __int128 cross =
                static_cast<__int128>(c.px - ux) * dy - static_cast<__int128>(c.py - uy) * dx;
            const std::int64_t g = std::gcd(dx, dy);
            nearest = nearest || cross == g || cross == -g;
        }
        ASSERT_TRUE(nearest) << Show(c);
        ASSERT_EQ(geometry::ClassifyExactly(t, 0, 0).shape, geometry::Shape::Proper) << Show(c);
    }
}

// Rounding makes both products of the double test equal where the exact ones differ by one, and
// Boost's side test the same: the point lands on the line, which the closed rule counts inside.
TEST(PeersHardCase, GeneratorFindsWhereBoostAndDoubleFailAndTheExactMethodsDoNot)
{
    neartest::NearEdgeCases cases(1);
    for (int i = 0; i < 1000; ++i) {
        const neartest::Case c = cases.Next();
        const bool exact = ExactClosed(c);
        if (Ask(&peers::BoostCoveredBy, c) != exact && Ask(&peers::DoubleContains, c) != exact) {
            EXPECT_EQ(Ask(&peers::CgalContains, c), exact) << Show(c);
            EXPECT_EQ(Ask(&peers::GeosContains, c), exact) << Show(c);
            return;
        }
    }
    FAIL() << "no case in 1000 where both boost covered_by and double are wrong";
}

TEST(PeersHardCase, PinnedCase)
{
    // Seed 1's first such case: one lattice step outside edge A-B.
    const neartest::Case c{
        {-1153090582, -850605201, -471560593, -518916994, 2070358866, 355109371}, -993774168, -773068810};
    ASSERT_EQ(geometry::ClassifyExactly(c.triangle, c.px, c.py).region, geometry::Region::Outside);
    EXPECT_FALSE(Ask(&peers::CgalContains, c));
    EXPECT_FALSE(Ask(&peers::CgalContainsBoundedSide, c));
    EXPECT_FALSE(Ask(&peers::GeosContains, c));
    EXPECT_TRUE(Ask(&peers::BoostCoveredBy, c));
    EXPECT_TRUE(Ask(&peers::DoubleContains, c));
}

// The exact methods against the exact answer where rounding decides everything.
TEST(PeersProperty, CgalAndGeosEqualTheExactAnswerNextToEdges)
{
    neartest::NearEdgeCases cases(2);
    for (int i = 0; i < 20000; ++i) {
        const neartest::Case c = cases.Next();
        const bool exact = ExactClosed(c);
        ASSERT_EQ(Ask(&peers::CgalContains, c), exact) << Show(c);
        ASSERT_EQ(Ask(&peers::CgalContainsBoundedSide, c), exact) << Show(c);
        ASSERT_EQ(Ask(&peers::GeosContains, c), exact) << Show(c);
    }
}

// Degenerate triangles at 32-bit coordinates: A, A + m s, A + n s for a random step s, asked at
// points on their line (A + k s, in and beyond the segment) and one lattice row off it.
TEST(PeersProperty, CgalAndGeosEqualTheExactAnswerOnDegenerateTriangles)
{
    std::mt19937_64 random(3);
    auto between = [&](std::int64_t lo, std::int64_t hi) {
        return lo + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(hi - lo + 1));
    };
    int asked = 0;
    while (asked < 20000) {
        const std::int64_t sx = between(-100000, 100000), sy = between(-100000, 100000);
        const std::int64_t ax = between(INT32_MIN, INT32_MAX), ay = between(INT32_MIN, INT32_MAX);
        const std::int64_t m = between(-3, 3) * between(0, 1000), n = between(-3, 3) * between(0, 1000);
        const std::int64_t k =
            between(std::min<std::int64_t>({0, m, n}) - 2, std::max<std::int64_t>({0, m, n}) + 2);
        const std::int64_t off = between(-1, 1);
        const std::int64_t values[8] = {ax,          ay,          ax + m * sx,       ay + m * sy,
                                        ax + n * sx, ay + n * sy, ax + k * sx + off, ay + k * sy};
        if (std::any_of(std::begin(values), std::end(values),
                        [](std::int64_t v) { return v < INT32_MIN || v > INT32_MAX; }))
            continue;
        const neartest::Case c{{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                                static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3]),
                                static_cast<std::int32_t>(values[4]), static_cast<std::int32_t>(values[5])},
                               static_cast<std::int32_t>(values[6]),
                               static_cast<std::int32_t>(values[7])};
        ASSERT_NE(geometry::ClassifyExactly(c.triangle, c.px, c.py).shape, geometry::Shape::Proper)
            << Show(c);
        const bool exact = ExactClosed(c);
        ASSERT_EQ(Ask(&peers::CgalContains, c), exact) << Show(c);
        ASSERT_EQ(Ask(&peers::CgalContainsBoundedSide, c), exact) << Show(c);
        ASSERT_EQ(Ask(&peers::GeosContains, c), exact) << Show(c);
        ++asked;
    }
}

// A seeded run whose counts are fixed: on the hard class the rounding methods are wrong on
// about a third of the points, and only in the direction of "on the line" (rounding is
// monotonic, so products one apart never swap): covered_by and double call outside points
// inside, within calls inside points outside. The count changes if any of them changes.
TEST(PeersProperty, SeededWrongAnswerCountsOnTheHardClass)
{
    neartest::NearEdgeCases cases(1);
    int inside = 0, coveredByWrong = 0, withinWrong = 0, doubleWrong = 0, wrongOnInside = 0;
    for (int i = 0; i < 10000; ++i) {
        const neartest::Case c = cases.Next();
        const bool exact = ExactClosed(c);
        const bool coveredBy = Ask(&peers::BoostCoveredBy, c), within = Ask(&peers::BoostWithin, c),
                   dbl = Ask(&peers::DoubleContains, c);
        inside += exact;
        coveredByWrong += coveredBy != exact;
        withinWrong += within != exact;
        doubleWrong += dbl != exact;
        wrongOnInside += exact && (!coveredBy || !dbl);
        wrongOnInside += !exact && within;
    }
    EXPECT_EQ(wrongOnInside, 0) << "a rounding error swapped a side instead of reaching the line";
    EXPECT_EQ(inside, 4356);
    EXPECT_EQ(coveredByWrong, 3620);
    EXPECT_EQ(withinWrong, 3706);
    EXPECT_EQ(doubleWrong, 3605);
}

// --- Side effects: CGAL's interval filters switch the rounding mode; the four tests need it
// back to nearest, in SSE and in the x87 unit alike.

struct PeerCase {
    const char* name;
    Contains contains;
};

const PeerCase kPeers[] = {
    {"Cgal", &peers::CgalContains},       {"CgalBoundedSide", &peers::CgalContainsBoundedSide},
    {"Geos", &peers::GeosContains},       {"BoostCoveredBy", &peers::BoostCoveredBy},
    {"BoostWithin", &peers::BoostWithin}, {"Double", &peers::DoubleContains},
};

void PrintTo(const PeerCase& peer, std::ostream* os)
{
    *os << peer.name;
}

class PeersLeaveFloatingPointState : public ::testing::TestWithParam<PeerCase> {
protected:
    static std::uint16_t X87ControlWord()
    {
        std::uint16_t word = 0;
        asm volatile("fnstcw %0" : "=m"(word));
        return word;
    }
    // The rounding, masking and flush bits; the sticky exception flags may change.
    static unsigned SseControl() { return _mm_getcsr() & ~0x3Fu; }
};

TEST_P(PeersLeaveFloatingPointState, RoundingToNearestAndControlWordsUnchanged)
{
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    const std::uint16_t x87 = X87ControlWord();
    const unsigned sse = SseControl();
    const neartest::Case hard{
        {-1153090582, -850605201, -471560593, -518916994, 2070358866, 355109371}, -993774168, -773068810};
    const Contains contains = GetParam().contains;
    // An easy case the filters decide, the hard one that needs exact arithmetic, a degenerate one.
    const bool answers[] = {Ask(contains, kProper, 6, 4), Ask(contains, hard),
                            Ask(contains, kCollinear, 3, 3)};
    EXPECT_TRUE(answers[0]);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(X87ControlWord(), x87);
    EXPECT_EQ(SseControl(), sse);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeersLeaveFloatingPointState, ::testing::ValuesIn(kPeers),
                         [](const ::testing::TestParamInfo<PeerCase>& peer) { return peer.param.name; });

// --- GEOS's errors and the versions.

TEST(GeosContains, ThrowsWithGeosMessageAndKeepsWorking)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int round = 0; round < 2; ++round) {
        try {
            peers::GeosContains(2, 1, 12, 3, 4, 9, nan, 4);
            ADD_FAILURE() << "no exception for a NaN coordinate";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("NaN/Inf"), std::string::npos) << error.what();
        }
        EXPECT_TRUE(peers::GeosContains(2, 1, 12, 3, 4, 9, 6, 4));
    }
}

TEST(PeersVersions, AreTheLibrariesBuiltAgainst)
{
    EXPECT_EQ(peers::CgalVersion(), "5.5.1");
    EXPECT_EQ(peers::GeosVersion(), "3.11.1");
    EXPECT_EQ(peers::BoostVersion(), "1.74.0");
    EXPECT_EQ(peers::GeosUnavailable(), nullptr); // loaded, here
}

} // namespace

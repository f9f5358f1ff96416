#include "geometry/PointInTri.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace {

using geometry::ArithmeticError;
using geometry::kPointTests;

// What one test answers for one point.
enum class Answer { Inside, Outside, DivByZero, Invalid, NotStated };

const char* Name(Answer a)
{
    switch (a) {
    case Answer::Inside:
        return "inside";
    case Answer::Outside:
        return "outside";
    case Answer::DivByZero:
        return "Floating point division by zero";
    case Answer::Invalid:
        return "Invalid floating point operation";
    case Answer::NotStated:
        return "-";
    }
    return "?";
}

Answer Ask(geometry::PointTest test, const std::array<int, 6>& t, int px, int py)
{
    auto f = [](int v) { return static_cast<float>(v); };
    try {
        return test(f(t[0]), f(t[1]), f(t[2]), f(t[3]), f(t[4]), f(t[5]), f(px), f(py)) ? Answer::Inside
                                                                                        : Answer::Outside;
    } catch (const ArithmeticError& e) {
        const std::string message = e.what();
        if (message == "Floating point division by zero")
            return Answer::DivByZero;
        if (message == "Invalid floating point operation")
            return Answer::Invalid;
        ADD_FAILURE() << "unexpected message: " << message;
        return Answer::NotStated;
    }
}

struct Example {
    const char* name;
    std::array<int, 6> triangle;
    int px, py;
    // Area, sides, vector, line-crossing.
    std::array<Answer, 4> expected;
};

constexpr Answer I = Answer::Inside, O = Answer::Outside, Z = Answer::DivByZero, N = Answer::Invalid,
                 X = Answer::NotStated;

constexpr std::array<int, 6> kT1{10, 10, 200, 50, 60, 180}; // clockwise on screen
constexpr std::array<int, 6> kT1Reversed{10, 10, 60, 180, 200, 50};
constexpr std::array<int, 6> kVerticalAB{50, 10, 50, 200, 150, 100};
constexpr std::array<int, 6> kCollinear{0, 0, 100, 100, 200, 200};
constexpr std::array<int, 6> kCoincident{5, 5, 5, 5, 5, 5};
constexpr std::array<int, 6> kHorizontalAB{10, 10, 200, 10, 100, 150};
constexpr std::array<int, 6> kHorizontalCA{10, 10, 100, 200, 200, 10};
constexpr std::array<int, 6> kLarge{7494, 51, 4824, 3057, 1009, 247};

// Every example of the four tests' documented behaviour, and points where a rounding step
// decides, worked out with exact rational arithmetic. Below 2^24 the area test is exact,
// so every boundary point is inside by it; the side test calls an edge point of a clockwise
// triangle outside. Those entries follow from that where the example names only some tests.
const Example kExamples[] = {
    {"interior", kT1, 80, 80, {I, I, I, I}},
    {"exterior", kT1, 300, 300, {O, O, O, O}},
    {"edge_AB", kT1, 105, 30, {I, O, I, I}},
    {"vertex_A", kT1, 10, 10, {I, O, I, O}},
    {"vertex_B", kT1, 200, 50, {I, O, I, O}},
    {"vertex_C", kT1, 60, 180, {I, O, I, O}},
    {"reversed_edge", kT1Reversed, 105, 30, {I, I, I, I}},
    {"reversed_vertex_A", kT1Reversed, 10, 10, {I, I, I, O}},
    {"edge_BC_vector_inside", kT1, 186, 63, {I, O, I, O}},
    {"edge_BC_vector_outside", kT1, 172, 76, {I, O, O, O}},
    {"edge_AB_lines_inside", kT1, 124, 34, {I, O, I, I}},
    {"edge_AB_lines_outside", kT1, 143, 38, {I, O, I, O}},
    {"edge_CA_vector_inside", kT1, 45, 129, {I, O, I, I}},
    {"edge_CA_vector_outside", kT1, 50, 146, {I, O, O, I}},
    {"ray_through_vertex", kVerticalAB, 80, 100, {I, I, Z, O}},
    {"collinear_beyond", kCollinear, 300, 300, {I, I, N, O}},
    {"collinear_between", kCollinear, 50, 50, {I, I, N, O}},
    {"collinear_off_line", kCollinear, 10, 50, {O, O, Z, O}},
    {"coincident_other_y", kCoincident, 100, 50, {I, I, N, Z}},
    {"coincident_same_y", kCoincident, 100, 5, {I, I, N, N}},
    {"horizontal_AB_interior", kHorizontalAB, 100, 50, {I, I, I, Z}},
    {"horizontal_AB_on_edge", kHorizontalAB, 100, 10, {I, O, I, N}},
    {"horizontal_CA_two_crossings", kHorizontalCA, 5, 100, {O, O, O, O}},
    {"horizontal_CA_one_crossing", kHorizontalCA, 100, 100, {I, I, I, Z}},
    {"horizontal_CA_vertex_A", kHorizontalCA, 10, 10, {I, I, I, O}},
    {"horizontal_CA_vertex_B", kHorizontalCA, 100, 200, {I, I, I, O}},
    {"horizontal_CA_vertex_C", kHorizontalCA, 200, 10, {I, I, I, N}},
    {"large_area_rounding", kLarge, 4842, 3036, {O, X, X, X}},
    // Rounding the partial sum of the area test to float would call this point outside.
    {"area_partial_sum_stays_extended", {8340, 19944, 14407, 18652, 2, 2562}, 7935, 18711, {I, I, I, I}},
    // Evaluated in double instead of extended precision, the side test would call this vertex outside.
    {"sides_in_extended_not_double",
     {-191008055, -11736639, -226886385, 170757250, -29039486, -232365365},
     -191008055,
     -11736639,
     {X, I, X, X}},
};

class PointInTriExample : public testing::TestWithParam<Example> {};

TEST_P(PointInTriExample, EachTestAnswersAsDocumented)
{
    const Example& ex = GetParam();
    for (std::size_t i = 0; i < kPointTests.size(); ++i) {
        if (ex.expected[i] == Answer::NotStated)
            continue;
        EXPECT_STREQ(Name(Ask(kPointTests[i], ex.triangle, ex.px, ex.py)), Name(ex.expected[i]))
            << "test index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Documented, PointInTriExample, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& row) {
                             return std::string(row.param.name);
                         });

TEST(PointInTri, LargeExampleReallyIsInside)
{
    // Exact integer orientation: the same sign for all three edges means strictly inside,
    // so the area test's "outside" above is its rounding, not the example's geometry.
    const auto [x1, y1, x2, y2, x3, y3] = kLarge;
    const std::int64_t px = 4842, py = 3036;
    auto cross = [&](std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy) {
        return (px - ux) * (vy - uy) - (py - uy) * (vx - ux);
    };
    const std::int64_t d1 = cross(x1, y1, x2, y2), d2 = cross(x2, y2, x3, y3), d3 = cross(x3, y3, x1, y1);
    EXPECT_TRUE((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0));
}

TEST(PointInTri, AreaToleranceIsTheDocumentedExtendedValue)
{
    const unsigned char expected[10] = {0x0A, 0xD7, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0xA3, 0xF8, 0x3F};
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &geometry::kAreaTolerance, sizeof bytes);
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
}

TEST(PointInTri, HelpersGiveTwiceTheAreaAndTheSignedSide)
{
    EXPECT_EQ(geometry::TwiceArea(0, 0, 4, 0, 0, 3), 12.0f);
    EXPECT_EQ(geometry::TwiceArea(0, 0, 0, 3, 4, 0), 12.0f); // never negative
    // (P - U) x (V - U) for U(0,0), V(10,0): a point below the edge on screen is positive.
    EXPECT_EQ(geometry::LineSide(0, 0, 10, 0, 5, 2), -20.0f);
    EXPECT_EQ(geometry::LineSide(0, 0, 10, 0, 5, -2), 20.0f);
    EXPECT_EQ(geometry::LineSide(0, 0, 10, 0, 50, 0), 0.0f);
}

TEST(PointInTri, ErrorLeavesNoFloatingPointStateBehind)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_THROW(geometry::PointInTriVector(0, 0, 100, 100, 200, 200, 10, 50), ArithmeticError);
    EXPECT_THROW(geometry::PointInTriLines(10, 10, 200, 10, 100, 150, 100, 10), ArithmeticError);
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID), 0);
    // And the next call answers normally.
    EXPECT_TRUE(geometry::PointInTriVector(10, 10, 200, 50, 60, 180, 80, 80));
    EXPECT_TRUE(geometry::PointInTriLines(10, 10, 200, 50, 60, 180, 80, 80));
}

struct Window {
    const char* name;
    std::array<int, 6> triangle;
    int originX, originY, width, height;
    // Per test: inside, outside, division by zero, invalid operation.
    std::array<std::array<int, 4>, 4> counts;
};

// Answer counts over whole windows of points, worked out independently with exact rational
// arithmetic that rounds to 64 and 24 significant bits where these tests do. A change in any
// rounding, term order or comparison shows up here.
const Window kWindows[] = {
    {"large_coordinates",
     kLarge,
     4790,
     3000,
     100,
     70,
     {{{1485, 5515, 0, 0}, {3011, 3989, 0, 0}, {3012, 3988, 0, 0}, {3011, 3989, 0, 0}}}},
    {"small_triangle",
     kT1,
     0,
     0,
     210,
     190,
     {{{15166, 24734, 0, 0}, {15136, 24764, 0, 0}, {15156, 24744, 0, 0}, {14974, 24926, 0, 0}}}},
    {"vertical_AB",
     kVerticalAB,
     40,
     0,
     120,
     210,
     {{{9651, 15549, 0, 0}, {9651, 15549, 0, 0}, {0, 3990, 20160, 1050}, {9304, 15896, 0, 0}}}},
    {"horizontal_AB",
     kHorizontalAB,
     0,
     0,
     220,
     160,
     {{{13411, 21789, 0, 0}, {13191, 22009, 0, 0}, {13401, 21799, 0, 0}, {0, 0, 34980, 220}}}},
    {"beyond_float_precision",
     {1000000000, 20, 1000000640, -3000, 999990016, 4000},
     999999000,
     0,
     1600,
     120,
     {{{108294, 83706, 0, 0}, {108294, 83706, 0, 0}, {108294, 83706, 0, 0}, {107261, 84739, 0, 0}}}},
};

class PointInTriWindow : public testing::TestWithParam<Window> {};

TEST_P(PointInTriWindow, AnswerCountsMatchTheExactRoundingModel)
{
    const Window& w = GetParam();
    for (std::size_t test = 0; test < kPointTests.size(); ++test) {
        std::array<int, 4> counts{};
        for (int y = w.originY; y < w.originY + w.height; ++y)
            for (int x = w.originX; x < w.originX + w.width; ++x)
                ++counts[static_cast<std::size_t>(Ask(kPointTests[test], w.triangle, x, y))];
        EXPECT_EQ(counts, w.counts[test]) << "test index " << test;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PointInTriWindow, testing::ValuesIn(kWindows),
                         [](const testing::TestParamInfo<Window>& row) {
                             return std::string(row.param.name);
                         });

// Exact reference in 64-bit integers, for coordinates small enough that the tests are exact too.
struct Exact {
    bool degenerate;
    bool strictlyInside;
    bool strictlyOutside;
};

Exact Classify(const std::array<int, 6>& t, int px, int py)
{
    auto cross = [&](int ux, int uy, int vx, int vy) {
        return std::int64_t{px - ux} * (vy - uy) - std::int64_t{py - uy} * (vx - ux);
    };
    const std::int64_t area =
        std::int64_t{t[2] - t[0]} * (t[5] - t[1]) - std::int64_t{t[4] - t[0]} * (t[3] - t[1]);
    const std::int64_t d1 = cross(t[0], t[1], t[2], t[3]);
    const std::int64_t d2 = cross(t[2], t[3], t[4], t[5]);
    const std::int64_t d3 = cross(t[4], t[5], t[0], t[1]);
    const bool allPositive = d1 > 0 && d2 > 0 && d3 > 0;
    const bool allNegative = d1 < 0 && d2 < 0 && d3 < 0;
    const bool anyPositive = d1 > 0 || d2 > 0 || d3 > 0;
    const bool anyNegative = d1 < 0 || d2 < 0 || d3 < 0;
    return {area == 0, allPositive || allNegative, anyPositive && anyNegative};
}

// Neighbouring points around random small triangles: wherever the exact answer is clear-cut,
// the area and side tests must agree with it, and the area test also takes the boundary.
TEST(PointInTri, AreaAndSideTestsAreExactForSmallCoordinates)
{
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> coord(0, 700);
    int checked = 0;
    for (int round = 0; round < 200; ++round) {
        const std::array<int, 6> t{coord(rng), coord(rng), coord(rng), coord(rng), coord(rng), coord(rng)};
        if (Classify(t, 0, 0).degenerate)
            continue;
        // A 7x7 neighbourhood of each vertex and of each edge's midpoint.
        const int centres[6][2] = {{t[0], t[1]},
                                   {t[2], t[3]},
                                   {t[4], t[5]},
                                   {(t[0] + t[2]) / 2, (t[1] + t[3]) / 2},
                                   {(t[2] + t[4]) / 2, (t[3] + t[5]) / 2},
                                   {(t[4] + t[0]) / 2, (t[5] + t[1]) / 2}};
        for (const auto& [cx, cy] : centres) {
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int px = cx + dx, py = cy + dy;
                    const Exact e = Classify(t, px, py);
                    const Answer area = Ask(geometry::PointInTriArea, t, px, py);
                    const Answer sides = Ask(geometry::PointInTriSides, t, px, py);
                    ASSERT_EQ(area == Answer::Inside, !e.strictlyOutside) << px << "," << py;
                    if (e.strictlyInside) {
                        ASSERT_EQ(sides, Answer::Inside) << px << "," << py;
                    }
                    if (e.strictlyOutside) {
                        ASSERT_EQ(sides, Answer::Outside) << px << "," << py;
                    }
                    ++checked;
                }
        }
    }
    EXPECT_GT(checked, 10000);
}

} // namespace

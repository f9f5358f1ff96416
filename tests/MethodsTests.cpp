// The list of methods as every command sees it: each method other than the four tests answers
// by its own boundary rule, for proper and degenerate triangles alike, through the same Ask.

#include "analysis/Methods.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using analysis::Answer;
using geometry::Region;

struct MethodCase {
    const char* name;
    geometry::IntTriangle triangle;
    analysis::IntPoint point;
    Region region;                    // the exact answer
    std::set<std::string> exceptions; // methods known to answer otherwise here, and why
};

constexpr geometry::IntTriangle kT1{10, 10, 200, 50, 60, 180};
constexpr geometry::IntTriangle kT1Clockwise{10, 10, 60, 180, 200, 50};

const MethodCase kCases[] = {
    {"inside", kT1, {80, 80}, Region::Inside, {}},
    {"inside_clockwise", kT1Clockwise, {80, 80}, Region::Inside, {}},
    {"outside", kT1, {300, 300}, Region::Outside, {}},
    {"on_edge_line_beyond_B", kT1, {295, 70}, Region::Outside, {}},
    {"edge_AB", kT1, {105, 30}, Region::EdgeAB, {}},
    {"edge_BC", kT1, {186, 63}, Region::EdgeBC, {}},
    {"edge_CA", kT1, {45, 129}, Region::EdgeCA, {}},
    {"edge_of_clockwise", kT1Clockwise, {105, 30}, Region::EdgeCA, {}},
    {"vertex_A", kT1, {10, 10}, Region::VertexA, {}},
    {"vertex_B", kT1, {200, 50}, Region::VertexB, {}},
    {"vertex_C", kT1, {60, 180}, Region::VertexC, {}},
    // Degenerate triangles are a segment or a point. The hand-written double test and Boost
    // answer them as they are written, not as the closed set they are.
    {"collinear_between", {0, 0, 100, 100, 200, 200}, {50, 50}, Region::EdgeAB, {}},
    {"collinear_beyond", {0, 0, 100, 100, 200, 200}, {300, 300}, Region::Outside, {"double"}},
    {"collinear_off_the_line", {0, 0, 100, 100, 200, 200}, {10, 50}, Region::Outside, {}},
    {"coincident_at_the_point", {5, 5, 5, 5, 5, 5}, {5, 5}, Region::VertexA, {"boost-covered-by"}},
    {"coincident_elsewhere", {5, 5, 5, 5, 5, 5}, {6, 5}, Region::Outside, {"double"}},
    // A lattice point one row outside a 32-bit edge: the exact methods see it, rounding does not.
    {"one_row_outside_a_long_edge",
     {-1153090582, -850605201, -471560593, -518916994, 2070358866, 355109371},
     {-993774168, -773068810},
     Region::Outside,
     {"double", "boost-covered-by"}},
};

class MethodsByTheirRule : public testing::TestWithParam<MethodCase> {};

TEST_P(MethodsByTheirRule, AnswerTheExactClassUnderTheirBoundaryRule)
{
    const MethodCase& c = GetParam();
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(c.triangle, c.point.x, c.point.y);
    ASSERT_EQ(geometry::Describe(exact.region), geometry::Describe(c.region));
    for (const analysis::Method& m : analysis::AllMethods()) {
        if (m.family == analysis::Family::Test)
            continue; // their answers are fixed example by example elsewhere
        const Answer answer = analysis::Ask(m, c.triangle, c.point);
        const bool inside = m.boundary == analysis::Boundary::Closed ? exact.InClosedTriangle()
                                                                     : exact.region == Region::Inside;
        const Answer rule = inside ? Answer::Inside : Answer::Outside;
        if (c.exceptions.contains(std::string(m.name)))
            EXPECT_NE(answer, rule) << m.name << " is no longer wrong here: take it off the exceptions";
        else
            EXPECT_EQ(answer, rule) << m.name;
        EXPECT_EQ(analysis::Agrees(answer, exact, m.boundary), answer == rule) << m.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MethodsByTheirRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MethodCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(MethodList, NamesAreUniqueAndFound)
{
    std::set<std::string_view> names;
    for (const analysis::Method& m : analysis::AllMethods()) {
        EXPECT_TRUE(names.insert(m.name).second) << m.name;
        EXPECT_EQ(analysis::FindMethod(m.name), &m);
        const bool hasCheck = (m.input == analysis::Input::Float && m.floatCheck) ||
                              (m.input == analysis::Input::Double && m.doubleCheck) ||
                              (m.input == analysis::Input::Integer && m.integerCheck);
        EXPECT_TRUE(hasCheck) << m.name << " has no check for its input type";
    }
    EXPECT_EQ(analysis::FindMethod("cgall"), nullptr);
    EXPECT_EQ(analysis::TheFourTests().size(), 4u);
}

TEST(MethodList, FourTestsReceiveFloatsAsTheWindowPassesThem)
{
    // 16777217 is not a float: the window passes 16777216, so the area test sees the point
    // on the vertex and calls it inside, where the exact answer for the integer is outside.
    const geometry::IntTriangle t{16777216, 0, 16777216, 100, 16777116, 50};
    const analysis::Method& area = *analysis::FindMethod("area");
    EXPECT_EQ(analysis::Ask(area, t, {16777217, 0}), Answer::Inside);
    EXPECT_FALSE(geometry::ClassifyExactly(t, 16777217, 0).InClosedTriangle());
    EXPECT_EQ(analysis::Ask(*analysis::FindMethod("cgal"), t, {16777217, 0}), Answer::Outside);
}

} // namespace

// The list of methods as every command sees it: each method other than the four tests answers
// by its own boundary rule, for proper and degenerate triangles alike, through the same Ask.

#include "analysis/Methods.h"
#include "analysis/Random64.h"
#include "analysis/Study.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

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
        if (m.boundary == analysis::Boundary::TopLeft)
            continue; // its edges depend on their direction: TopLeftTests
        const Answer answer = analysis::Ask(m, c.triangle, c.point);
        const bool inside = m.boundary == analysis::Boundary::Closed ? exact.InClosedTriangle()
                                                                     : exact.region == Region::Inside;
        const Answer rule = inside ? Answer::Inside : Answer::Outside;
        if (c.exceptions.contains(std::string(m.name)))
            EXPECT_NE(answer, rule) << m.name << " is no longer wrong here: take it off the exceptions";
        else
            EXPECT_EQ(answer, rule) << m.name;
        EXPECT_EQ(analysis::Agrees(answer, exact, m.boundary, c.triangle), answer == rule) << m.name;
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
    }
    EXPECT_EQ(analysis::FindMethod("cgall"), nullptr);
    EXPECT_EQ(analysis::TheFourTests().size(), 4u);
}

// What the throwing form says, as an outcome: its answer, or the error it threw.
geometry::Outcome Thrown(geometry::PointTest check, const geometry::IntTriangle& t, float px, float py)
{
    auto f = [](std::int32_t v) { return static_cast<float>(v); };
    try {
        return check(f(t[0]), f(t[1]), f(t[2]), f(t[3]), f(t[4]), f(t[5]), px, py)
                   ? geometry::Outcome::Inside
                   : geometry::Outcome::Outside;
    } catch (const geometry::ArithmeticError& e) {
        return e.kind() == geometry::ArithmeticError::Kind::DivisionByZero
                   ? geometry::Outcome::DivisionByZero
                   : geometry::Outcome::InvalidOperation;
    }
}

// A test's two forms are the same test: bench times the one and every other command asks the
// other, so a row pairing one test's check with another's outcome would show figures of two
// different tests. The points, around and on the edges of a proper, a flat and a collapsed
// triangle, tell each test from the others.
TEST(MethodList, EachTestsTwoFormsAreTheSameTest)
{
    const geometry::IntTriangle triangles[] = {kT1, kT1Clockwise, {0, 0, 100, 0, 50, 0}, {5, 5, 5, 5, 5, 5}};
    std::vector<std::vector<geometry::Outcome>> outcomes;
    for (const analysis::Method* m : analysis::TheFourTests()) {
        const auto& test = std::get<analysis::TestChecks>(m->check);
        std::vector<geometry::Outcome>& said = outcomes.emplace_back();
        for (const geometry::IntTriangle& t : triangles)
            for (int y = -10; y <= 200; y += 5)
                for (int x = -10; x <= 210; x += 5) {
                    const auto px = static_cast<float>(x), py = static_cast<float>(y);
                    auto f = [](std::int32_t v) { return static_cast<float>(v); };
                    const geometry::Outcome outcome =
                        test.outcome(f(t[0]), f(t[1]), f(t[2]), f(t[3]), f(t[4]), f(t[5]), px, py);
                    ASSERT_EQ(Thrown(test.check, t, px, py), outcome)
                        << m->name << " at (" << x << "," << y << ") in " << analysis::TriangleText(t);
                    said.push_back(outcome);
                }
    }
    for (std::size_t i = 0; i < outcomes.size(); ++i)
        for (std::size_t j = i + 1; j < outcomes.size(); ++j)
            EXPECT_NE(outcomes[i], outcomes[j])
                << "tests " << i << " and " << j << " answer alike at every point";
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

// A method whose library could not be loaded: each answer is the library error with the one
// message, whichever way it is asked, and its check is never called.
int checksCalled = 0;
bool CountedCheck(double, double, double, double, double, double, double, double)
{
    ++checksCalled;
    return true;
}
const char* NotLoaded()
{
    return "libexample.so.1: cannot open shared object file: No such file or directory";
}
const char* Loaded()
{
    return nullptr;
}

TEST(MethodList, AMethodWhoseLibraryDidNotLoadAnswersItsErrorWithoutACall)
{
    const analysis::Method unloaded{.name = "unloaded",
                                    .caption = "a library that did not load",
                                    .family = analysis::Family::Peer,
                                    .input = analysis::Input::Double,
                                    .mayThrow = true,
                                    .boundary = analysis::Boundary::Closed,
                                    .check = &CountedCheck,
                                    .library = "Example",
                                    .version = nullptr,
                                    .unavailable = &NotLoaded};
    const geometry::IntTriangle t{0, 0, 10, 0, 0, 10};
    checksCalled = 0;
    std::string message;
    EXPECT_EQ(analysis::Ask(unloaded, t, {1, 1}, &message), Answer::LibraryError);
    EXPECT_EQ(message, NotLoaded());
    message.clear();
    EXPECT_EQ(analysis::AskReal(unloaded, {0, 0, 10, 0, 0, 10}, 1.5, 1.5, &message), Answer::LibraryError);
    EXPECT_EQ(message, NotLoaded());
    const std::vector<std::int32_t> xs{1, 2, 20}, ys{1, 2, 20};
    std::vector<Answer> answers(xs.size(), Answer::Inside);
    analysis::AskPoints(unloaded, t, xs, ys, answers);
    EXPECT_EQ(answers, std::vector<Answer>(xs.size(), Answer::LibraryError));
    EXPECT_EQ(checksCalled, 0);

    // Loaded, the same method answers through its check.
    analysis::Method loaded = unloaded;
    loaded.name = "loaded";
    loaded.caption = "a library that loaded";
    loaded.unavailable = &Loaded;
    EXPECT_EQ(analysis::Ask(loaded, t, {1, 1}), Answer::Inside);
    EXPECT_EQ(analysis::AskReal(loaded, {0, 0, 10, 0, 0, 10}, 1.5, 1.5), Answer::Inside);
    EXPECT_EQ(checksCalled, 2);
}

// Input rounding, the one rule every command counts by: a move between inside, boundary and
// outside, or an infinity; a move along the boundary is not.
struct RoundingRuleCase {
    const char* name;
    analysis::Where given;
    std::optional<analysis::Where> received;
    bool inputRounding;
};

using analysis::Where;

const RoundingRuleCase kRoundingRules[] = {
    {"stays_inside", Where::Inside, Where::Inside, false},
    {"stays_on_the_boundary", Where::Boundary, Where::Boundary, false},
    {"outside_to_inside", Where::Outside, Where::Inside, true},
    {"inside_to_the_boundary", Where::Inside, Where::Boundary, true},
    {"boundary_to_outside", Where::Boundary, Where::Outside, true},
    {"an_infinity_has_no_place", Where::Inside, std::nullopt, true},
};

class InputRoundingRule : public testing::TestWithParam<RoundingRuleCase> {};

TEST_P(InputRoundingRule, IsAMoveBetweenInsideBoundaryAndOutside)
{
    EXPECT_EQ(analysis::IsInputRounding(GetParam().given, GetParam().received), GetParam().inputRounding);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRoundingRule, testing::ValuesIn(kRoundingRules),
                         [](const testing::TestParamInfo<RoundingRuleCase>& row) {
                             return std::string(row.param.name);
                         });

// The same rule at points, of doubles and of integers, on each side of it.
struct RoundingPointCase {
    const char* name;
    geometry::RealTriangle triangle;
    double px, py;
    bool inputRounding;
};

const RoundingPointCase kRoundingPoints[] = {
    // float(1e-50) is 0: from edge A-B to vertex A, on the boundary still.
    {"edge_to_its_vertex", {0, 0, 1, 0, 0, 1}, 1e-50, 0, false},
    // float(0.1) + float(0.9) is 1 - 3 * 2^-27, where the doubles' sum is beyond 1.
    {"outside_to_inside", {0, 0, 1, 0, 0, 1}, 0.1, 0.9, true},
    // float(0.3) + float(0.7) is exactly 1, the doubles' sum just below it.
    {"inside_to_an_edge", {0, 0, 1, 0, 0, 1}, 0.3, 0.7, true},
    {"beyond_the_float_range", {0, 0, 1e39, 0, 0, 1e39}, 1, 1, true},
    {"not_moved", {0, 0, 1, 0, 0, 1}, 0.25, 0.25, false},
    {"floats_already", {0, 0, 10, 0, 0, 10}, 1, 1, false},
    {"rounded_but_still_inside", {0, 0, 1, 0, 0, 1}, 0.1, 0.1, false},
    {"inside_onto_the_edge", {0, 0, 1, 0, 0, 1}, 0.5, 0.5 - 0x1p-50, true},
    {"outside_onto_the_edge", {0, 0, 1, 0, 0, 1}, 0.5, 0.5 + 0x1p-50, true},
    {"the_triangle_moves_onto_the_point", {0, 0, 1, 0, 0, 1 + 0x1p-40}, 0.5, 0.5 + 0x1p-42, true},
    {"subnormals_all_to_zero", {0, 0, 1e-310, 0, 0, 1e-310}, 2e-310, 2e-310, true},
};

class InputRoundingAtPoints : public testing::TestWithParam<RoundingPointCase> {};

TEST_P(InputRoundingAtPoints, OfDoubles)
{
    const RoundingPointCase& c = GetParam();
    const geometry::Region given = geometry::ClassifyExactly(c.triangle, c.px, c.py).region;
    EXPECT_EQ(analysis::IsInputRounding(c.triangle, c.px, c.py, given), c.inputRounding);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRoundingAtPoints, testing::ValuesIn(kRoundingPoints),
                         [](const testing::TestParamInfo<RoundingPointCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(InputRoundingAtPoints, OfIntegers)
{
    // 2^25 + 1 and 2^25 + 2 are both 2^25 as floats: a point of edge A-B becomes vertex B.
    const geometry::IntTriangle along{0, 0, 33554434, 0, 0, 33554432};
    EXPECT_EQ(geometry::ClassifyExactly(along, 33554433, 0).region, geometry::Region::EdgeAB);
    EXPECT_FALSE(analysis::IsInputRounding(along, {33554433, 0}, geometry::Region::EdgeAB));
    // 16777217 is 16777216 as a float: a point outside becomes vertex A.
    const geometry::IntTriangle across{16777216, 0, 16777216, 100, 16777116, 50};
    EXPECT_TRUE(analysis::IsInputRounding(across, {16777217, 0}, geometry::Region::Outside));
}

} // namespace

namespace {

struct FloatCase {
    const char* name;
    double value;
    float expected;
};

// What a caller with double data hands a float parameter: nearest, ties to even, and an
// infinity only from halfway between the largest float and 2^128 on.
const FloatCase kFloatCases[] = {
    {"a_tenth", 0.1, 0x1.99999ap-4f},
    {"tie_to_even_down", 1 + 0x1p-24, 1.0f},
    {"tie_to_even_up", 1 + 0x3p-24, 1 + 0x1p-22f},
    {"largest_float", 0x1.fffffep+127, 0x1.fffffep+127f},
    {"just_below_halfway_to_2_128", 0x1.fffffefffffffp+127, 0x1.fffffep+127f},
    {"halfway_to_2_128", 0x1.ffffffp+127, INFINITY},
    {"far_beyond", -1e300, -INFINITY},
    {"double_subnormal", 1e-310, 0.0f},
    {"negative_double_subnormal", -1e-310, -0.0f},
    {"float_subnormal", 0x1p-140, 0x1p-140f},
};

class AsFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(AsFloatTest, RoundsAsIeeeConversionDoes)
{
    const float got = analysis::AsFloat(GetParam().value);
    EXPECT_EQ(got, GetParam().expected);
    EXPECT_EQ(std::signbit(got), std::signbit(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Values, AsFloatTest, testing::ValuesIn(kFloatCases),
                         [](const testing::TestParamInfo<FloatCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(AsFloat, KeepsNaN)
{
    EXPECT_TRUE(std::isnan(analysis::AsFloat(NAN)));
}

// On 32-bit integers it is study's own judgement of the points float(x) moves, so that a map's
// input rounding and study's mean the same: points beside a vertex of triangles far out, where
// float holds only some integers.
TEST(InputRoundingAtPoints, OnIntegersIsStudysJudgement)
{
    analysis::Random64 random(30);
    int moved = 0;
    for (int i = 0; i < 20000; ++i) {
        geometry::IntTriangle t{};
        for (std::int32_t& c : t)
            c = static_cast<std::int32_t>(
                random.Between(-(std::int64_t{1} << 31), (std::int64_t{1} << 31) - 1) >>
                random.Between(0, 8));
        const std::size_t vertex = 2 * static_cast<std::size_t>(random.Between(0, 2));
        auto near = [&](std::int32_t c) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(c + random.Between(-300, 300), INT32_MIN, INT32_MAX));
        };
        const std::int32_t px = near(t[vertex]), py = near(t[vertex + 1]);
        const geometry::Region exact = geometry::ClassifyExactly(t, px, py).region;
        const analysis::Where where = analysis::WhereOf(exact);
        const bool study = analysis::LocateExactly(analysis::RoundedToFloat(t), analysis::RoundedToFloat(px),
                                                   analysis::RoundedToFloat(py)) != where;
        const geometry::RealTriangle real{double(t[0]), double(t[1]), double(t[2]),
                                          double(t[3]), double(t[4]), double(t[5])};
        ASSERT_EQ(analysis::IsInputRounding(real, px, py, exact), study)
            << i << ": (" << px << "," << py << ") in " << analysis::TriangleText(t);
        moved += study;
    }
    EXPECT_GT(moved, 100) << "too few moved points to tell";
}

// A row of points of one triangle from a class of doubles: the case's own points, each also a
// step of one double away along x, and a few more so that no batch path ends on a whole vector.
struct RealRow {
    geometry::RealTriangle triangle;
    std::vector<double> xs, ys;
};

RealRow RowOf(const analysis::RealCase& c)
{
    RealRow row{c.triangle, {}, {}};
    for (const analysis::RealPoint& p : c.points) {
        row.xs.insert(row.xs.end(), {p.x, std::nextafter(p.x, INFINITY)});
        row.ys.insert(row.ys.end(), {p.y, p.y});
    }
    for (std::size_t i = 0; i < 3; ++i) {
        row.xs.push_back(std::nextafter(c.points[i].x, -INFINITY));
        row.ys.push_back(c.points[i].y);
    }
    return row;
}

const char* PathName(geometry::BatchPath path)
{
    return path == geometry::BatchPath::Scalar ? "scalar" : "fastest";
}

class RealRows : public testing::TestWithParam<const char*> {
protected:
    std::vector<RealRow> Rows() const
    {
        const analysis::InputClass* inputClass = analysis::FindInputClass(GetParam());
        EXPECT_TRUE(inputClass != nullptr && inputClass->IsReal()) << GetParam();
        std::vector<RealRow> rows;
        if (inputClass == nullptr || !inputClass->IsReal())
            return rows;
        const auto generate = std::get<analysis::RealCaseGenerator>(inputClass->generate);
        for (std::uint64_t i = 0; i < 150; ++i)
            rows.push_back(RowOf(generate(7, i)));
        return rows;
    }
};

// Asked a row at a time, every method answers each point as AskReal does, on either path of
// the exact answer's batch, and from the exact answers where they are given.
TEST_P(RealRows, EveryMethodAnswersAsOnePointAtATime)
{
    for (const RealRow& row : Rows()) {
        std::vector<geometry::ExactAnswer> exact;
        for (std::size_t i = 0; i < row.xs.size(); ++i)
            exact.push_back(geometry::ClassifyExactly(row.triangle, row.xs[i], row.ys[i]));
        for (const analysis::Method& method : analysis::AllMethods())
            for (const bool given : {false, true})
                for (const geometry::BatchPath path :
                     {geometry::BatchPath::Fastest, geometry::BatchPath::Scalar}) {
                    std::vector<Answer> answers(row.xs.size(), Answer::LibraryError);
                    analysis::AskRealPoints(method, row.triangle, row.xs, row.ys, answers, path,
                                            given ? std::span(exact) : std::span<geometry::ExactAnswer>());
                    for (std::size_t i = 0; i < answers.size(); ++i)
                        ASSERT_EQ(answers[i], analysis::AskReal(method, row.triangle, row.xs[i], row.ys[i]))
                            << method.name << " " << PathName(path)
                            << (given ? ", exact answers given " : " ")
                            << analysis::TriangleText(row.triangle) << " (" << row.xs[i] << "," << row.ys[i]
                            << ")";
                }
    }
}

// A row's input rounding is the one-point rule at each of its points, on either path; the
// class has points that float(x) moves and points it leaves where they are.
TEST_P(RealRows, InputRoundingIsTheOnePointRule)
{
    std::int64_t moved = 0, kept = 0;
    for (const RealRow& row : Rows()) {
        std::vector<geometry::ExactAnswer> exact;
        for (std::size_t i = 0; i < row.xs.size(); ++i)
            exact.push_back(geometry::ClassifyExactly(row.triangle, row.xs[i], row.ys[i]));
        for (const geometry::BatchPath path : {geometry::BatchPath::Fastest, geometry::BatchPath::Scalar}) {
            const auto found = std::make_unique<bool[]>(row.xs.size());
            analysis::IsInputRounding(row.triangle, row.xs, row.ys, exact,
                                      std::span(found.get(), row.xs.size()), path);
            for (std::size_t i = 0; i < row.xs.size(); ++i) {
                const bool one =
                    analysis::IsInputRounding(row.triangle, row.xs[i], row.ys[i], exact[i].region);
                ASSERT_EQ(found[i], one) << PathName(path) << " " << analysis::TriangleText(row.triangle)
                                         << " (" << row.xs[i] << "," << row.ys[i] << ")";
                (one ? moved : kept) += path == geometry::BatchPath::Fastest;
            }
        }
    }
    EXPECT_GT(moved, 0);
    EXPECT_GT(kept, 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, RealRows,
                         testing::Values("ulp-edge", "decimal", "exponents", "flat", "extreme"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The cases the row's rule takes apart from the rest: a triangle and points that float holds
// (not moved, asked no further), a point float moves across an edge, a triangle float
// overflows (moved wherever the point is), and a point it overflows.
TEST(InputRoundingRow, FloatsHeldMovedAndOverflowed)
{
    struct Row {
        geometry::RealTriangle triangle;
        std::vector<double> xs, ys;
        std::vector<bool> moved;
    };
    const Row rows[] = {
        {{0, 0, 1, 0, 0, 1},
         {0.25, 0.1, 0.5, 1e300, 0.75},
         {0.25, 0.9, 0.5, 0.5, 0},
         {false, true, false, true, false}},
        {{0, 0, 1e300, 0, 0, 1e300}, {1e299, 0}, {1e299, 0}, {true, true}},
    };
    for (const Row& row : rows) {
        std::vector<geometry::ExactAnswer> exact;
        for (std::size_t i = 0; i < row.xs.size(); ++i)
            exact.push_back(geometry::ClassifyExactly(row.triangle, row.xs[i], row.ys[i]));
        for (const geometry::BatchPath path : {geometry::BatchPath::Fastest, geometry::BatchPath::Scalar}) {
            const auto found = std::make_unique<bool[]>(row.xs.size());
            analysis::IsInputRounding(row.triangle, row.xs, row.ys, exact,
                                      std::span(found.get(), row.xs.size()), path);
            for (std::size_t i = 0; i < row.xs.size(); ++i)
                EXPECT_EQ(found[i], row.moved[i])
                    << PathName(path) << " " << analysis::TriangleText(row.triangle) << " (" << row.xs[i]
                    << "," << row.ys[i] << ")";
        }
    }
}

} // namespace

namespace {

// The judges (InsideByRule and its table by region, which check, study, agree and map use) and
// the method are written apart: on every lattice point of small triangles of either winding,
// edges horizontal, vertical and slanted among them, the method agrees with its judges.
TEST(TopLeftMethod, AgreesWithItsJudgesOnEveryPoint)
{
    const analysis::Method* topLeft = analysis::FindMethod("topleft");
    ASSERT_NE(topLeft, nullptr);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> coordinate(0, 12);
    int onBoundary = 0;
    for (int k = 0; k < 300; ++k) {
        const geometry::IntTriangle t{coordinate(random), coordinate(random), coordinate(random),
                                      coordinate(random), coordinate(random), coordinate(random)};
        const geometry::RealTriangle real{static_cast<double>(t[0]), static_cast<double>(t[1]),
                                          static_cast<double>(t[2]), static_cast<double>(t[3]),
                                          static_cast<double>(t[4]), static_cast<double>(t[5])};
        const std::array<bool, 8> byRegion = analysis::InsideByRegion(analysis::Boundary::TopLeft, t);
        for (std::int32_t y = -1; y <= 13; ++y)
            for (std::int32_t x = -1; x <= 13; ++x) {
                const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, x, y);
                const Answer answer = analysis::Ask(*topLeft, t, {x, y});
                ASSERT_TRUE(analysis::Agrees(answer, exact, topLeft->boundary, t))
                    << analysis::TriangleText(t);
                ASSERT_EQ(answer, analysis::AskReal(*topLeft, real, x, y)) << analysis::TriangleText(t);
                ASSERT_EQ(byRegion[static_cast<std::size_t>(exact.region)], answer == Answer::Inside)
                    << analysis::TriangleText(t) << " at " << x << "," << y;
                onBoundary +=
                    exact.region != geometry::Region::Inside && exact.region != geometry::Region::Outside;
            }
    }
    EXPECT_GT(onBoundary, 1000);
}

} // namespace

/*
 * Checks that the step-by-step explanation of four point-in-triangle tests agrees with the tests
 * themselves: same outcomes, same stored values, and a reason where an answer differs from the
 * exact one. For integer coordinates, case sources feed one shared checker through a plain
 * function pointer; for doubles, a second suite makes similar checks inline. The other suites are
 * mostly tables of hand-picked cases that pin the deciding comparison, the failed division,
 * distances in ulps and the rendered number text. Indexes 0 to 3 mean area, sides, vector and
 * lines in x.tests, in the same order as geometry::kOutcomeTests.
 */
#include "analysis/Explain.h"
#include "analysis/InputClasses.h"
#include "analysis/Random64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using analysis::Explanation;
using analysis::Precision;
using analysis::TestExplanation;
using geometry::IntTriangle;
using geometry::Outcome;

// Comparing these words instead of the enumerators makes a failed EXPECT_EQ print the outcome in
// plain text.
std::string Text(Outcome o)
{
    switch (o) {
    case Outcome::Inside:
        return "inside";
    case Outcome::Outside:
        return "outside";
    case Outcome::DivisionByZero:
        return "division by zero";
    case Outcome::InvalidOperation:
        return "invalid operation";
    }
    // Reached only by a value that no case lists; without it such a value would run off the end of
    // a non-void function, which is undefined behaviour.
    return "?";
}

// The value of the step labelled so, as the explanation recorded it.
std::optional<analysis::Step> StepOf(const TestExplanation& test, std::string_view label, int occurrence = 0)
{
    // The decrement sits after &&, so it runs only for steps whose label matches. With occurrence
    // 3, three matches bring it down to 0 and the fourth is returned. The step is returned by
    // value, so it may outlive the explanation.
    for (const analysis::Block& block : test.blocks)
        for (const analysis::Step& step : block.steps)
            if (step.label == label && occurrence-- == 0)
                return step;
    // Fewer matches than asked for give an empty result, which callers use to show that a step was
    // not made.
    return std::nullopt;
}

// The explanation reaches each test's own answer, and its stored values are the tests' values.
void ExpectSameAsTheTests(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    // x.inputs holds the eight coordinates as floats in the order A, B, C, P, x before y; the
    // calls below rely on that order. The tests are run on these floats, not on the integers, so
    // both sides start from the same rounded values.
    const Explanation x = analysis::Explain(t, px, py);
    const auto& f = x.inputs;
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Text(x.tests[i].outcome),
                  Text(geometry::kOutcomeTests[i](f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7])))
            << x.tests[i].id << "\n"
            << analysis::FormatExplanation(x);

    // A reason exactly where the answer is not the exact one under the closed rule.
    for (const TestExplanation& test : x.tests) {
        // A division error is neither inside nor outside, so agrees is false for it and the check
        // below demands a reason, just as for a wrong answer.
        const bool answered = test.outcome == Outcome::Inside || test.outcome == Outcome::Outside;
        const bool agrees = answered && (test.outcome == Outcome::Inside) == x.exact.InClosedTriangle();
        // Equality of two booleans checks both directions: a missing reason for a wrong answer
        // fails, and so does a reason given for a right one.
        EXPECT_EQ(test.reason.empty(), agrees) << test.id << ": '" << test.reason << "'\n"
                                               << analysis::FormatExplanation(x);
    }

    // Occurrence 3 is the fourth step labelled |v| in the area test. Its value must equal twice
    // the area of A, B, C itself, so the step order inside that explanation matters here.
    const auto whole = StepOf(x.tests[0], "|v|", 3);
    // A fatal assertion leaves only this helper, not the test that called it. The loops that
    // supply the cases therefore look at HasFailure before going on.
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->value, geometry::TwiceArea(f[0], f[1], f[2], f[3], f[4], f[5]));
    // The edges run A-B, B-C, C-A, each taken with P. The results are kept in float, the precision
    // in which the explanation must have recorded them.
    const float d[3] = {geometry::LineSide(f[0], f[1], f[2], f[3], f[6], f[7]),
                        geometry::LineSide(f[2], f[3], f[4], f[5], f[6], f[7]),
                        geometry::LineSide(f[4], f[5], f[0], f[1], f[6], f[7])};
    const char* names[3] = {"d1", "d2", "d3"};
    for (int i = 0; i < 3; ++i) {
        const auto step = StepOf(x.tests[1], names[i]);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->value, d[i]) << names[i];
        // The exact value of d is the exact orientation the answer shows.
        ASSERT_TRUE(step->exact);
        // The three exact orientations are ordered like d1, d2, d3, so one index serves both.
        // Comparing inside EXPECT_TRUE needs only equality of the wide integers, not a way to
        // print them.
        EXPECT_TRUE(step->exact->num == (*x.orientations[0].values)[static_cast<std::size_t>(i)]) << names[i];
    }
}

// One row of the integer suite. The checker is a plain function pointer, so it can carry no
// captured state, and a source must hand it everything it needs as arguments.
struct CaseSource {
    const char* name;
    // Calls `check` on the cases of this source.
    void (*run)(void (*check)(const IntTriangle&, std::int32_t, std::int32_t));
};

// The class index is a template argument, so each index yields a separate function whose address
// fits the plain pointer in CaseSource.
template <int kClass>
void FromClass(void (*check)(const IntTriangle&, std::int32_t, std::int32_t))
{
    const analysis::InputClass& c = analysis::InputClasses()[kClass];
    // Stops at the first case that fails, so the output shows one explanation in detail, not
    // hundreds. The generator gets the same arguments on each run, with only the index i moving.
    for (std::uint64_t i = 0; i < 400 && !testing::Test::HasFailure(); ++i) {
        // std::get throws std::bad_variant_access if the class holds the generator for doubles, so
        // the classes listed in kSources must be ones with integer cases.
        const analysis::Case k = std::get<analysis::CaseGenerator>(c.generate)(7, i);
        for (const analysis::IntPoint& p : k.points)
            check(k.triangle, p.x, p.y);
    }
}

// Vertices and points with magnitudes from 2^24 to 2^31, where floats no longer hold every integer.
void Magnitudes(void (*check)(const IntTriangle&, std::int32_t, std::int32_t))
{
    analysis::Random64 random(11);
    auto coordinate = [&] {
        // The upper bound is 2^31 - 1, so both the magnitude and its negative fit in 32 bits.
        // Drawing in 64 bits and narrowing afterwards keeps the shift by 31 from overflowing.
        const std::int64_t magnitude = random.Between(std::int64_t{1} << 24, (std::int64_t{1} << 31) - 1);
        return static_cast<std::int32_t>(random.Between(0, 1) ? magnitude : -magnitude);
    };
    for (int i = 0; i < 3000 && !testing::Test::HasFailure(); ++i) {
        // A braced list is evaluated left to right, so the six draws fill the vertices in a fixed
        // order.
        const IntTriangle t{coordinate(), coordinate(), coordinate(),
                            coordinate(), coordinate(), coordinate()};
        check(t, coordinate(), coordinate());
        // P placed exactly on vertex B: the exact orientations for A-B and B-C are both 0 there, a
        // boundary case that random coordinates would hardly ever hit.
        check(t, t[2], t[3]);
    }
}

std::string ClassName(int i)
{
    // Looked up when the test names are built, so the names follow the class list and need no
    // second copy here.
    return std::string(analysis::InputClasses()[static_cast<std::size_t>(i)].name);
}

// The digit in a class name must match the template argument beside it: the naming function below
// reads the digit back to find the class's real name.
const CaseSource kSources[] = {
    {"class_0", &FromClass<0>}, {"class_1", &FromClass<1>},
    {"class_2", &FromClass<2>}, {"class_3", &FromClass<3>},
    {"class_4", &FromClass<4>}, {"class_5", &FromClass<5>},
    {"class_6", &FromClass<6>}, {"magnitudes_2_24_to_2_31", &Magnitudes},
};

// gtest finds this by argument-dependent lookup; without it a failing parameter would be printed
// as raw bytes.
void PrintTo(const CaseSource& source, std::ostream* out)
{
    *out << source.name;
}

class ExplainAgrees : public testing::TestWithParam<CaseSource> {};

// One gtest case covers a whole source: up to 400 generated triangles with their points, or 3000
// triangles with two points each.
TEST_P(ExplainAgrees, WithEachTestsOwnAnswerAndValues)
{
    GetParam().run(&ExpectSameAsTheTests);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExplainAgrees, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<CaseSource>& row) {
                             // gtest accepts only letters, digits and underscores in a parameter
                             // name, which is why hyphens are replaced.
                             std::string name = row.param.name;
                             if (name.starts_with("class_")) {
                                 // Reads a single digit: class_3 gives '3' - '0' = 3. An index of
                                 // 10 or more would be read by its last digit alone.
                                 name = ClassName(name.back() - '0');
                                 std::replace(name.begin(), name.end(), '-', '_');
                             }
                             return name;
                         });

// Points of doubles: each test's steps on float(x) of the coordinates reach the test's own
// answer with its own stored values, a reason stands exactly where the answer is not the exact
// one for the doubles, and the steps are left out only where an input or a value is infinite
// or not a number, saying so.
class ExplainRealAgrees : public testing::TestWithParam<const char*> {};

TEST_P(ExplainRealAgrees, WithEachTestsOwnAnswerAndValues)
{
    const analysis::InputClass* c = analysis::FindInputClass(GetParam());
    ASSERT_NE(c, nullptr);
    // Counts tests whose steps were shown for finite inputs. Without the final check on it, the
    // suite could pass even if the steps were left out everywhere.
    int shown = 0;
    for (std::uint64_t i = 0; i < 300 && !HasFailure(); ++i) {
        const analysis::RealCase k = std::get<analysis::RealCaseGenerator>(c->generate)(7, i);
        for (const analysis::RealPoint& p : k.points) {
            const Explanation x = analysis::ExplainReal(k.triangle, p.x, p.y);
            const auto& f = x.inputs;
            for (std::size_t t = 0; t < 4; ++t) {
                const TestExplanation& test = x.tests[t];
                EXPECT_EQ(Text(test.outcome),
                          Text(geometry::kOutcomeTests[t](f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7])))
                    << test.id << "\n"
                    << analysis::FormatExplanation(x);
                const bool answered = test.outcome == Outcome::Inside || test.outcome == Outcome::Outside;
                const bool agrees =
                    answered && (test.outcome == Outcome::Inside) == x.exact.InClosedTriangle();
                // The reason is compared only for an inside or outside answer; a division error is
                // left out of this comparison, unlike in the integer checker.
                if (answered) {
                    EXPECT_EQ(test.reason.empty(), agrees) << test.id << ": '" << test.reason << "'\n"
                                                           << analysis::FormatExplanation(x);
                }
                // A double beyond the float range becomes infinite when converted, so finite
                // inputs in double can still make this false.
                const bool finite = std::all_of(f.begin(), f.end(), [](float v) { return std::isfinite(v); });
                // Exactly one of the two is present: either blocks of steps or the text saying why
                // there are none.
                EXPECT_EQ(test.unexplained.empty(), !test.blocks.empty()) << test.id;
                if (finite && test.unexplained.empty())
                    ++shown;
                // The wording is demanded only for non-finite inputs. With finite inputs a value
                // computed on the way can still overflow, and then the steps may be missing
                // without this check applying.
                if (!finite) {
                    EXPECT_NE(test.unexplained.find("to infinity"), std::string::npos) << test.unexplained;
                }
            }
            if (x.tests[1].unexplained.empty()) { // the side test's stored values are LineSide's
                const float d1 = geometry::LineSide(f[0], f[1], f[2], f[3], f[6], f[7]);
                const auto step = StepOf(x.tests[1], "d1");
                ASSERT_TRUE(step);
                EXPECT_EQ(step->value, d1);
            }
        }
    }
    EXPECT_GT(shown, 0) << "no test's steps were shown";
}

INSTANTIATE_TEST_SUITE_P(Classes, ExplainRealAgrees,
                         testing::Values("ulp-edge", "decimal", "exponents", "flat", "extreme"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Where the float inputs are integers, each step has its exact value, from those floats.
TEST(ExplainReal, IntegerFloatsGiveExactSteps)
{
    // P = (5, 5) lies on the hypotenuse x + y = 10, so the orientation for B-C is exactly 0,
    // written as the fraction 0/1.
    const Explanation whole = analysis::ExplainReal({0, 0, 10, 0, 0, 10}, 5, 5);
    EXPECT_TRUE(whole.exactSteps);
    const auto d2 = StepOf(whole.tests[1], "d2");
    ASSERT_TRUE(d2 && d2->exact);
    EXPECT_TRUE(d2->exact->num == 0 && d2->exact->den == 1) << analysis::FormatExplanation(whole);
    // 0.1 and 0.9 are not integers as floats, so the exact values disappear for the whole
    // explanation, though the triangle itself is made of integers.
    const Explanation tenths = analysis::ExplainReal({0, 0, 1, 0, 0, 1}, 0.1, 0.9);
    EXPECT_FALSE(tenths.exactSteps);
    EXPECT_FALSE(StepOf(tenths.tests[1], "d2")->exact);
}

// The last check here can be worked out by hand: d2 lies between 2^54 and 2^55, where floats are
// 2^31 apart, so storing it can move it by up to 2^30 = 1073741824. Here it moves by 870572530,
// from 21642481067892238 to 21642481938464768.
TEST(Explain, SidesInExtendedPrecisionShowsTheZeroThatDecided)
{
    // At vertex A the side test is inside only because extended precision cancels d1 and d3
    // to exactly 0 (double leaves d3 = -2): the deciding value is 0, no ulp from the threshold.
    const Explanation x = analysis::Explain(
        {-191008055, -11736639, -226886385, 170757250, -29039486, -232365365}, -191008055, -11736639);
    const TestExplanation& sides = x.tests[1];
    EXPECT_EQ(Text(sides.outcome), "inside");
    // deciding is an optional index into comparisons, so it has to be checked before it is
    // dereferenced.
    ASSERT_TRUE(sides.deciding);
    const analysis::TestComparison& c = sides.comparisons[*sides.deciding];
    EXPECT_EQ(c.text, "d1 >= 0");
    EXPECT_TRUE(c.result);
    EXPECT_EQ(c.value, 0.0L);
    EXPECT_TRUE(analysis::UlpsFrom(c.precision, c.value, c.threshold) == 0);
    EXPECT_EQ(StepOf(sides, "d3")->value, 0.0L);
    // d2 is rounded when stored: the explanation shows the stored float's error.
    EXPECT_NE(
        analysis::FormatExplanation(x).find("(of the float inputs: 21642481067892238, off by +870572530)"),
        std::string::npos);
}

// The deciding comparison by each test's logic, and the one line that says why the answer is
// not the exact one.
struct ReasonCase {
    const char* name;
    IntTriangle triangle;
    std::int32_t px, py;
    // Index into x.tests, 0 to 3.
    std::size_t test;
    // Text of the comparison that settled the answer; empty when a division failed before one
    // could.
    const char* deciding;
    const char* reason; // empty: the test gives the exact answer
};

// Two rows worked out. In the area row twice the area is 18970590, above 2^24, where floats are 2
// apart, so one rounding step already gives |whole - sum| = 2, far over 0.01. In the row moved off
// the edge, 33554431 = 2^25 - 1 has no float and rounds to 2^25, so P's coordinates add up to 2^25
// + 1 and pass the hypotenuse x + y = 2^25.
const ReasonCase kReasons[] = {
    {"sides_edge_point",
     {10, 10, 200, 50, 60, 180},
     105,
     30,
     1,
     "d1 < 0",
     "d1 is exactly 0: P is on edge A-B; the test counts 0 as >= 0 while d2 and d3 are < 0, so an edge point "
     "is called outside"},
    {"sides_vertex",
     {10, 10, 200, 50, 60, 180},
     10,
     10,
     1,
     "d2 >= 0",
     "d1 and d3 are exactly 0: P is at vertex A; the test counts 0 as >= 0 while d2 is < 0, so a vertex is "
     "called outside"},
    {"lines_ray_through_vertex_B",
     {10, 10, 200, 50, 60, 180},
     100,
     50,
     3,
     "k >= 0 (B->C)",
     "the ray from P towards +X passes through vertex B and is counted crossing both of its edges, A->B at "
     "vertex B (k = 1) and B->C at vertex B (k = 0); two crossings mean outside, so an inside point is "
     "called "
     "outside"},
    {"area_rounding_above_2_24",
     {7494, 51, 4824, 3057, 1009, 247},
     4800,
     3010,
     0,
     "|whole - sum| <= 0.01",
     "|whole - sum| is 2 but exactly 0: rounding put it above 0.01, so an inside point is called outside"},
    // All four held, none near its threshold: the last made, not the one with the fewest ulps.
    {"vector_inside_far_from_every_threshold", {10, 10, 200, 50, 60, 180}, 80, 80, 2, "t + s > 1", ""},
    {"vector_input_moved_off_the_edge",
     {0, 0, 33554432, 0, 0, 33554432},
     33554431,
     1,
     2,
     "t + s > 1",
     "rounded to float, the inputs put P outside where the integers put it on the boundary: the conversion "
     "moved it, not the test's arithmetic"},
    {"vector_collinear_fails",
     {0, 0, 100, 100, 200, 200},
     50,
     50,
     2,
     "",
     "tDivisor = cx*by - bx*cy is 0: A, B and C are on one line as the test holds them, so t = tDividend / "
     "tDivisor fails with Invalid floating point operation"},
};

class ExplainReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(ExplainReason, NamesTheDecidingComparisonAndWhy)
{
    const ReasonCase& c = GetParam();
    const Explanation x = analysis::Explain(c.triangle, c.px, c.py);
    const TestExplanation& test = x.tests[c.test];
    // A test without a deciding comparison yields an empty string, which matches the empty entry
    // in the collinear row.
    EXPECT_EQ(test.deciding ? test.comparisons[*test.deciding].text : "", c.deciding);
    EXPECT_EQ(test.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplainReason, testing::ValuesIn(kReasons),
                         [](const testing::TestParamInfo<ReasonCase>& row) {
                             // Names become part of the test's full name, so they must be unique
                             // within a table as well as free of hyphens and spaces.
                             return std::string(row.param.name);
                         });

struct DistanceCase {
    const char* name;
    Precision precision;
    long double value, threshold;
    const char* text;
};

// Distances are counted in float ulps even for an extended value: 2^-25 above 1 is a quarter of
// the float step 2^-23, hence 0.25. The last distance still given in ulps is 1000; at 1001 the
// text changes to "far from". Just below 1 the step is 2^-24, and one such step counts as 1 ulp.
const DistanceCase kDistances[] = {
    {"at_the_threshold", Precision::Float, 0.0L, 0.0L, "0, exactly 0"},
    {"one_float_ulp_below", Precision::Float, std::nextafter(1.0f, 0.0f), 1.0L,
     "0.999999940395355224609375, 1 ulp below 1"},
    {"extended_in_float_ulps", Precision::Extended, 1.0L + 0x1p-25L, 1.0L,
     "1.0000000298023223876953125, 0.25 ulps above 1"},
    {"just_within", Precision::Float, 1.0L + 1000 * 0x1p-23L, 1.0L,
     "1.00011920928955078125, 1000 ulps above 1"},
    {"just_beyond", Precision::Float, 1.0L + 1001 * 0x1p-23L, 1.0L, "1.00011932849884033203125, far from 1"},
    // Near 0 every float is millions of ulps away: a small whole number is far.
    {"far_from_zero", Precision::Float, -10500.0L, 0.0L, "-10500, far from 0"},
};

class ExplainDistance : public testing::TestWithParam<DistanceCase> {};

TEST_P(ExplainDistance, InUlpsOnlyNearTheThreshold)
{
    const DistanceCase& c = GetParam();
    // Only the four members set below are filled in, so the expected text rests on the value, the
    // threshold with its text, and the precision.
    analysis::TestComparison comparison;
    comparison.precision = c.precision;
    comparison.value = c.value;
    comparison.threshold = c.threshold;
    comparison.thresholdText = analysis::DecimalText(c.threshold, c.precision);
    EXPECT_EQ(analysis::DistanceText(comparison), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplainDistance, testing::ValuesIn(kDistances),
                         [](const testing::TestParamInfo<DistanceCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(Explain, HexAndTheTestsShownFollowTheFormat)
{
    const Explanation x = analysis::Explain({10, 10, 200, 50, 60, 180}, 80, 80);
    const std::string all = analysis::FormatExplanation(x);
    // The input 80 would appear as 0x1.4p+6, so this search would find hexadecimal output if it
    // were on by default.
    EXPECT_EQ(all.find("0x1."), std::string::npos) << "no hexadecimal unless asked";
    EXPECT_NE(all.find("\nlines    PointInTriLines"), std::string::npos);

    analysis::ExplainFormat format;
    format.hex = true;
    // One list picks both kinds of output: "sides" selects a test's section and "cgal" a row of
    // the comparison with other methods.
    format.methods = {"sides", "cgal"};
    const std::string some = analysis::FormatExplanation(x, format);
    EXPECT_NE(some.find("  X2  200  0x1.9p+7\n"), std::string::npos) << some;
    EXPECT_NE(some.find("\nsides    PointInTriSides"), std::string::npos) << some;
    // The leading newline ties a name to the start of a section, and the four spaces to a row, so
    // the same word inside running text does not count as a match.
    for (const char* absent : {"\narea ", "\nvector ", "\nlines ", "    geos ", "    double "})
        EXPECT_EQ(some.find(absent), std::string::npos) << absent << " is not of --methods:\n" << some;
    EXPECT_NE(some.find("    cgal  "), std::string::npos) << some;
}

struct DivisionCase {
    const char* name;
    IntTriangle triangle;
    std::int32_t px, py;
    std::size_t test;
    // The full text: the operation, which operands are zero, and the error. A nonzero value over 0
    // is a division by zero; 0 over 0 is an invalid operation.
    const char* failure;
};

// The pairs differ in the dividend. For the collinear triangle tDivisor is 200*100 - 100*200 = 0;
// P = (50, 50) is on the line and gives 0/0, while (10, 50) is off it and gives a nonzero value
// over 0. For the horizontal edges py - uy is 10 - 10 = 0 in the first row and 100 - 10 = 90 in
// the second.
const DivisionCase kDivisions[] = {
    {"vector_collinear",
     {0, 0, 100, 100, 200, 200},
     10,
     50,
     2,
     "t = tDividend / tDivisor: tDivisor = 0 and tDividend != 0: Floating point division by zero"},
    {"vector_collinear_on_line",
     {0, 0, 100, 100, 200, 200},
     50,
     50,
     2,
     "t = tDividend / tDivisor: tDivisor = 0 and tDividend = 0: Invalid floating point operation"},
    {"vector_vertical_AB",
     {50, 10, 50, 200, 150, 100},
     80,
     100,
     2,
     "s = sDividend / bx: bx = 0 and sDividend != 0: Floating point division by zero"},
    {"lines_horizontal_AB_level",
     {10, 10, 200, 10, 100, 150},
     100,
     10,
     3,
     "edge A->B: k = (py - uy) / (vy - uy): vy - uy = 0 and py - uy = 0: Invalid floating point operation"},
    {"lines_horizontal_CA_examined",
     {10, 10, 100, 200, 200, 10},
     100,
     100,
     3,
     "edge C->A: k = (py - uy) / (vy - uy): vy - uy = 0 and py - uy != 0: Floating point division by zero"},
};

class ExplainDivision : public testing::TestWithParam<DivisionCase> {};

TEST_P(ExplainDivision, ShowsWhereTheDivisionFails)
{
    const DivisionCase& c = GetParam();
    const Explanation x = analysis::Explain(c.triangle, c.px, c.py);
    const TestExplanation& test = x.tests[c.test];
    EXPECT_EQ(test.failedDivision, c.failure);
    // The failed division ends the test before a comparison can settle it, so no comparison may be
    // marked as deciding.
    EXPECT_FALSE(test.deciding);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExplainDivision, testing::ValuesIn(kDivisions),
                         [](const testing::TestParamInfo<DivisionCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(Explain, SkippedEdgeIsNotExamined)
{
    // Both A->B and B->C are crossed, so C->A (horizontal) is never divided by.
    const Explanation x = analysis::Explain({10, 10, 100, 200, 200, 10}, 5, 100);
    const TestExplanation& lines = x.tests[3];
    EXPECT_EQ(Text(lines.outcome), "outside");
    EXPECT_TRUE(lines.failedDivision.empty());
    // Occurrence 2 asks for a third k; its absence shows that only two edges were divided. The
    // same triangle with P = (100, 100) is in kDivisions, where C->A is reached and fails.
    EXPECT_FALSE(StepOf(lines, "k", 2));
}

TEST(Explain, ExactValuesHoldAtTheCornersOfThePlane)
{
    // Products of 33-bit differences need 66 bits: the exact values come from 128-bit integers.
    const Explanation x =
        analysis::Explain({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}, 0, -1);
    EXPECT_EQ(analysis::ExactText({x.twiceArea, 1}), "18446744065119617025"); // (2^32 - 1)^2
    // The orientations come in edge order. For A-B the base is 2^32 - 1 and the height of P above
    // it is -1 - (-2^31) = 2^31 - 1; their product is 9223372030412324865, negative in this
    // orientation.
    const auto& v = *x.orientations[0].values;
    EXPECT_EQ(analysis::ExactText({v[1], 1}), "0"); // on the hypotenuse x + y = -1
    EXPECT_EQ(analysis::ExactText({v[0], 1}), "-9223372030412324865");
}

struct NumberCase {
    const char* name;
    long double value;
    Precision precision;
    const char* decimal;
    const char* hex;
};

// A leading ~ marks a decimal that is not the complete expansion. 0.1f is printed with all its
// stored digits, while a third in extended precision is shortened. Negative zero keeps its sign in
// both notations.
const NumberCase kNumbers[] = {
    {"twelve", 12, Precision::Float, "12", "0x1.8p+3"},
    {"negative_zero", -0.0L, Precision::Float, "-0", "-0x0p+0"},
    {"eighth", 0.125L, Precision::Extended, "0.125", "0x1p-3"},
    {"float_tenth", 0.1f, Precision::Float, "0.100000001490116119384765625", "0x1.99999ap-4"},
    {"float_above_2_24", 16777218.0f, Precision::Float, "16777218", "0x1.000002p+24"},
    {"extended_third", 1.0L / 3, Precision::Extended, "~0.333333333333333333342", "0x1.5555555555555556p-2"},
    {"area_tolerance", geometry::kAreaTolerance, Precision::Extended, "~0.0099999999999999999998",
     "0x1.47ae147ae147ae14p-7"},
    {"two_to_the_64", 18446744073709551616.0L, Precision::Extended, "18446744073709551616", "0x1p+64"},
};

class NumberText : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, DecimalAndHex)
{
    EXPECT_EQ(analysis::DecimalText(GetParam().value, GetParam().precision), GetParam().decimal);
    EXPECT_EQ(analysis::HexText(GetParam().value), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberText, testing::ValuesIn(kNumbers),
                         [](const testing::TestParamInfo<NumberCase>& row) {
                             return std::string(row.param.name);
                         });

struct UlpsCase {
    const char* name;
    Precision precision;
    long double value, threshold;
    // Positive when the value is above the threshold, negative when below.
    long long ulps;
};

// Counts are steps between neighbouring values, with -0 and +0 taken as one: from the smallest
// positive float to its negative is 2 steps. From 1 to 2 there are 2^23 floats; from 0.5 to 1
// there are 2^63 extended values. That last count is written as -(1LL << 62) * 2 because 2^63 does
// not fit a long long while -2^63 does.
const UlpsCase kUlps[] = {
    {"float_next_above_one", Precision::Float, std::nextafter(1.0f, 2.0f), 1.0L, 1},
    {"float_next_below_one", Precision::Float, std::nextafter(1.0f, 0.0f), 1.0L, -1},
    {"float_across_zero", Precision::Float, -std::nextafter(0.0f, 1.0f), std::nextafter(0.0f, 1.0f), -2},
    {"float_zero_signs", Precision::Float, -0.0L, 0.0L, 0},
    {"float_one_binade", Precision::Float, 2.0L, 1.0L, 1 << 23},
    {"extended_next_above_one", Precision::Extended, std::nextafter(1.0L, 2.0L), 1.0L, 1},
    {"extended_next_below_one", Precision::Extended, std::nextafter(1.0L, 0.0L), 1.0L, -1},
    {"extended_one_binade", Precision::Extended, 0.5L, 1.0L, -(1LL << 62) * 2},
    {"extended_subnormal_to_normal", Precision::Extended, std::numeric_limits<long double>::min(),
     std::nextafter(std::numeric_limits<long double>::min(), 0.0L), 1},
};

class Ulps : public testing::TestWithParam<UlpsCase> {};

TEST_P(Ulps, CountRepresentableValues)
{
    const UlpsCase& c = GetParam();
    // The comparison uses the full result; the cast to long long serves only the failure message.
    EXPECT_TRUE(analysis::UlpsFrom(c.precision, c.value, c.threshold) == c.ulps)
        << static_cast<long long>(analysis::UlpsFrom(c.precision, c.value, c.threshold));
}

INSTANTIATE_TEST_SUITE_P(Cases, Ulps, testing::ValuesIn(kUlps),
                         [](const testing::TestParamInfo<UlpsCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

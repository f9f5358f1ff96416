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
    return "?";
}

// The value of the step labelled so, as the explanation recorded it.
std::optional<analysis::Step> StepOf(const TestExplanation& test, std::string_view label, int occurrence = 0)
{
    for (const analysis::Block& block : test.blocks)
        for (const analysis::Step& step : block.steps)
            if (step.label == label && occurrence-- == 0)
                return step;
    return std::nullopt;
}

// The explanation reaches each test's own answer, and its stored values are the tests' values.
void ExpectSameAsTheTests(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const Explanation x = analysis::Explain(t, px, py);
    const auto& f = x.inputs;
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Text(x.tests[i].outcome),
                  Text(geometry::kOutcomeTests[i](f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7])))
            << x.tests[i].id << "\n"
            << analysis::FormatExplanation(x);

    const auto whole = StepOf(x.tests[0], "|v|", 3);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->value, geometry::TwiceArea(f[0], f[1], f[2], f[3], f[4], f[5]));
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
        EXPECT_TRUE(step->exact->num == (*x.orientations[0].values)[static_cast<std::size_t>(i)]) << names[i];
    }
}

struct CaseSource {
    const char* name;
    // Calls `check` on the cases of this source.
    void (*run)(void (*check)(const IntTriangle&, std::int32_t, std::int32_t));
};

template <int kClass>
void FromClass(void (*check)(const IntTriangle&, std::int32_t, std::int32_t))
{
    const analysis::InputClass& c = analysis::InputClasses()[kClass];
    for (std::uint64_t i = 0; i < 400 && !testing::Test::HasFailure(); ++i) {
        const analysis::Case k = c.generate(7, i);
        for (const analysis::IntPoint& p : k.points)
            check(k.triangle, p.x, p.y);
    }
}

// Vertices and points with magnitudes from 2^24 to 2^31, where floats no longer hold every integer.
void Magnitudes(void (*check)(const IntTriangle&, std::int32_t, std::int32_t))
{
    analysis::Random64 random(11);
    auto coordinate = [&] {
        const std::int64_t magnitude = random.Between(std::int64_t{1} << 24, (std::int64_t{1} << 31) - 1);
        return static_cast<std::int32_t>(random.Between(0, 1) ? magnitude : -magnitude);
    };
    for (int i = 0; i < 3000 && !testing::Test::HasFailure(); ++i) {
        const IntTriangle t{coordinate(), coordinate(), coordinate(),
                            coordinate(), coordinate(), coordinate()};
        check(t, coordinate(), coordinate());
        check(t, t[2], t[3]);
    }
}

std::string ClassName(int i)
{
    return std::string(analysis::InputClasses()[static_cast<std::size_t>(i)].name);
}

const CaseSource kSources[] = {
    {"class_0", &FromClass<0>}, {"class_1", &FromClass<1>},
    {"class_2", &FromClass<2>}, {"class_3", &FromClass<3>},
    {"class_4", &FromClass<4>}, {"class_5", &FromClass<5>},
    {"class_6", &FromClass<6>}, {"magnitudes_2_24_to_2_31", &Magnitudes},
};

void PrintTo(const CaseSource& source, std::ostream* out)
{
    *out << source.name;
}

class ExplainAgrees : public testing::TestWithParam<CaseSource> {};

TEST_P(ExplainAgrees, WithEachTestsOwnAnswerAndValues)
{
    GetParam().run(&ExpectSameAsTheTests);
}

INSTANTIATE_TEST_SUITE_P(Sources, ExplainAgrees, testing::ValuesIn(kSources),
                         [](const testing::TestParamInfo<CaseSource>& row) {
                             std::string name = row.param.name;
                             if (name.starts_with("class_")) {
                                 name = ClassName(name.back() - '0');
                                 std::replace(name.begin(), name.end(), '-', '_');
                             }
                             return name;
                         });

TEST(Explain, SidesInExtendedPrecisionShowsTheZeroThatDecided)
{
    // At vertex A the side test is inside only because extended precision cancels d1 and d3
    // to exactly 0 (double leaves d3 = -2): the deciding value is 0, no ulp from the threshold.
    const Explanation x = analysis::Explain(
        {-191008055, -11736639, -226886385, 170757250, -29039486, -232365365}, -191008055, -11736639);
    const TestExplanation& sides = x.tests[1];
    EXPECT_EQ(Text(sides.outcome), "inside");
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

struct DivisionCase {
    const char* name;
    IntTriangle triangle;
    std::int32_t px, py;
    std::size_t test;
    const char* failure;
};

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
    EXPECT_FALSE(StepOf(lines, "k", 2));
}

TEST(Explain, ExactValuesHoldAtTheCornersOfThePlane)
{
    // Products of 33-bit differences need 66 bits: the exact values come from 128-bit integers.
    const Explanation x =
        analysis::Explain({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}, 0, -1);
    EXPECT_EQ(analysis::ExactText({x.twiceArea, 1}), "18446744065119617025"); // (2^32 - 1)^2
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
    long long ulps;
};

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
    EXPECT_TRUE(analysis::UlpsFrom(c.precision, c.value, c.threshold) == c.ulps)
        << static_cast<long long>(analysis::UlpsFrom(c.precision, c.value, c.threshold));
}

INSTANTIATE_TEST_SUITE_P(Cases, Ulps, testing::ValuesIn(kUlps),
                         [](const testing::TestParamInfo<UlpsCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

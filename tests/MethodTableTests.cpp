// The rules of the table of methods, each a suite over the rows it applies to, chosen from the
// table by the field the rule reads: a row added to the table is checked by every rule that
// reads its fields, and each failure names the row.

#include "analysis/Bench.h"
#include "analysis/InputClasses.h"
#include "analysis/Methods.h"
#include "analysis/Study.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using analysis::Answer;
using analysis::Family;
using analysis::Input;
using analysis::Method;

std::vector<const Method*> RowsWhere(const std::function<bool(const Method&)>& rule)
{
    std::vector<const Method*> rows;
    for (const Method& m : analysis::MethodTable())
        if (rule(m))
            rows.push_back(&m);
    return rows;
}

std::string RowName(const testing::TestParamInfo<const Method*>& row)
{
    std::string name(row.param->name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// A few triangles and points of each kind: proper of either winding, degenerate, on the
// boundary and off it.
struct Probe {
    geometry::IntTriangle triangle;
    analysis::IntPoint point;
};

const Probe kProbes[] = {
    {{10, 10, 200, 50, 60, 180}, {80, 80}},
    {{10, 10, 60, 180, 200, 50}, {80, 80}},
    {{10, 10, 200, 50, 60, 180}, {105, 30}},
    {{10, 10, 200, 50, 60, 180}, {10, 10}},
    {{10, 10, 200, 50, 60, 180}, {300, 300}},
    {{0, 0, 100, 100, 200, 200}, {50, 50}},
    {{5, 5, 5, 5, 5, 5}, {5, 5}},
    {{0, 0, 10, 0, 0, 10}, {10, 0}},
};

geometry::RealTriangle Real(const geometry::IntTriangle& t)
{
    return {double(t[0]), double(t[1]), double(t[2]), double(t[3]), double(t[4]), double(t[5])};
}

// Every row: its stated family, input and whether it may throw agree with its check.
class EveryRow : public testing::TestWithParam<const Method*> {};

TEST_P(EveryRow, StatesWhatItsCheckIs)
{
    EXPECT_EQ(analysis::MethodFault(*GetParam()), "");
}

TEST_P(EveryRow, HasANameOfItsOwn)
{
    const Method& m = *GetParam();
    EXPECT_EQ(std::count_if(analysis::MethodTable().begin(), analysis::MethodTable().end(),
                            [&](const Method& other) { return other.name == m.name; }),
              1);
}

INSTANTIATE_TEST_SUITE_P(MethodTable, EveryRow,
                         testing::ValuesIn(RowsWhere([](const Method&) { return true; })), RowName);

// The rule that checks the rows catches each kind of row that breaks it.
bool Inside(double, double, double, double, double, double, double, double)
{
    return true;
}
bool InsideInt(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t, std::int32_t)
{
    return true;
}
bool InsideFloat(float, float, float, float, float, float, float, float)
{
    return true;
}
std::string Version()
{
    return "1";
}
const char* Absent()
{
    return "not loaded";
}

struct FaultCase {
    const char* name;
    Method row;
};

const FaultCase kFaults[] = {
    {"peer_of_doubles_said_to_get_integers",
     {.name = "p",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Integer,
      .mayThrow = true,
      .check = &Inside}},
    {"peer_that_may_not_throw",
     {.name = "p",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Double,
      .mayThrow = false,
      .check = &Inside}},
    {"integers_without_their_answer_for_doubles",
     {.name = "p",
      .caption = "c",
      .family = Family::Exact,
      .input = Input::Integer,
      .check = analysis::ExactChecks{&InsideInt, nullptr}}},
    {"a_test_that_is_not_of_the_four",
     {.name = "p",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Float,
      .mayThrow = true,
      .check = analysis::TestChecks{geometry::kPointTests[0], geometry::kOutcomeTests[0]}}},
    {"a_fifth_test_of_doubles",
     {.name = "p", .caption = "c", .family = Family::Test, .input = Input::Double, .check = &Inside}},
    {"a_test_under_a_catch",
     {.name = "p",
      .caption = "c",
      .family = Family::Test,
      .input = Input::Float,
      .mayThrow = true,
      .check = analysis::TestChecks{geometry::kPointTests[0], geometry::kOutcomeTests[0]}}},
    {"a_baseline_of_another_family",
     {.name = "p",
      .caption = "c",
      .family = Family::Test,
      .input = Input::Float,
      .check = analysis::BaselineCheck{&InsideFloat}}},
    {"a_method_with_the_baselines_check",
     {.name = "p", .caption = "c", .family = Family::Baseline, .input = Input::Double, .check = &Inside}},
    {"unavailable_but_never_throws",
     {.name = "p",
      .caption = "c",
      .family = Family::Exact,
      .input = Input::Integer,
      .check = analysis::ExactChecks{&InsideInt, &Inside},
      .unavailable = &Absent}},
    {"a_library_without_a_version",
     {.name = "p",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Double,
      .mayThrow = true,
      .check = &Inside,
      .library = "L"}},
    {"a_version_without_a_library",
     {.name = "p",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Double,
      .mayThrow = true,
      .check = &Inside,
      .version = &Version}},
    {"no_check",
     {.name = "p",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Double,
      .mayThrow = true,
      .check = analysis::DoubleCheck{nullptr}}},
    {"no_name",
     {.name = "",
      .caption = "c",
      .family = Family::Peer,
      .input = Input::Double,
      .mayThrow = true,
      .check = &Inside}},
};

class FaultyRow : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultyRow, IsFound)
{
    EXPECT_NE(analysis::MethodFault(GetParam().row), "");
}

INSTANTIATE_TEST_SUITE_P(MethodTable, FaultyRow, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(FaultyRow, AndARightOneIsNot)
{
    const Method right{.name = "p",
                       .caption = "c",
                       .family = Family::Peer,
                       .input = Input::Double,
                       .mayThrow = true,
                       .check = &Inside,
                       .library = "L",
                       .version = &Version,
                       .unavailable = &Absent};
    EXPECT_EQ(analysis::MethodFault(right), "");
}

// A method of integers states its answer for doubles: where the doubles are those integers,
// it is the integers' answer, by the same rule.
class IntegerRows : public testing::TestWithParam<const Method*> {};

TEST_P(IntegerRows, AnswerDoublesByTheFormTheyState)
{
    const Method& m = *GetParam();
    for (const Probe& p : kProbes) {
        const geometry::IntTriangle& t = p.triangle;
        const geometry::RealTriangle r = Real(t);
        EXPECT_EQ(analysis::AskReal(m, r, p.point.x, p.point.y), analysis::Ask(m, t, p.point))
            << analysis::TriangleText(t);
    }
}

INSTANTIATE_TEST_SUITE_P(MethodTable, IntegerRows, testing::ValuesIn(RowsWhere([](const Method& m) {
                             return m.input == Input::Integer;
                         })),
                         RowName);

// The exact family is the exact answer under its boundary rule, for integers and for doubles
// that are not integers alike.
class ExactRows : public testing::TestWithParam<const Method*> {};

TEST_P(ExactRows, AreTheExactAnswerUnderTheirRule)
{
    const Method& m = *GetParam();
    for (const Probe& p : kProbes) {
        const geometry::ExactAnswer exact = geometry::ClassifyExactly(p.triangle, p.point.x, p.point.y);
        EXPECT_EQ(analysis::Ask(m, p.triangle, p.point) == Answer::Inside,
                  analysis::InsideByRule(m.boundary, exact, p.triangle))
            << analysis::TriangleText(p.triangle);
        // Halved: the same shape at coordinates that are not all integers.
        geometry::RealTriangle half = Real(p.triangle);
        for (double& c : half)
            c /= 2;
        const double px = p.point.x / 2.0, py = p.point.y / 2.0;
        const geometry::ExactAnswer exactHalf = geometry::ClassifyExactly(half, px, py);
        EXPECT_EQ(analysis::AskReal(m, half, px, py) == Answer::Inside,
                  analysis::InsideByRule(m.boundary, exactHalf, half))
            << analysis::TriangleText(half);
    }
}

INSTANTIATE_TEST_SUITE_P(MethodTable, ExactRows, testing::ValuesIn(RowsWhere([](const Method& m) {
                             return m.family == Family::Exact;
                         })),
                         RowName);

// The exact answers a caller already has stand for the exact answer's row, and for no other:
// given answers that are not the point's, that row repeats them and the others answer for
// themselves.
TEST(AskRealPoints, TakesTheGivenExactAnswersForTheExactAnswerOnly)
{
    const geometry::RealTriangle t{0, 0, 10, 0, 0, 10};
    const std::vector<double> xs{20}, ys{20}; // outside
    const std::vector<geometry::ExactAnswer> given{{geometry::Shape::Proper, geometry::Region::Inside}};
    for (const Method& m : analysis::AllMethods()) {
        std::vector<Answer> answers(1, Answer::LibraryError);
        analysis::AskRealPoints(m, t, xs, ys, answers, geometry::BatchPath::Fastest, given);
        EXPECT_EQ(answers[0],
                  analysis::IsTheExactAnswer(m) ? Answer::Inside : analysis::AskReal(m, t, 20, 20))
            << m.name;
    }
}

// One row is the exact answer, and it is the exact family's under the closed rule: the one
// check shows apart from the methods.
TEST(TheExactAnswer, IsOneRowOfTheExactFamilyUnderTheClosedRule)
{
    const std::vector<const Method*> rows =
        RowsWhere([](const Method& m) { return analysis::IsTheExactAnswer(m); });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], analysis::FindMethod("exact"));
    EXPECT_EQ(rows[0]->family, Family::Exact);
    EXPECT_EQ(rows[0]->boundary, analysis::Boundary::Closed);
}

// A check that may throw is asked under a catch: its throw is a library error with its
// message, at integers and at doubles alike. The row's own check is replaced by one that
// throws, of the same kind.
bool ThrowsDouble(double, double, double, double, double, double, double, double)
{
    throw std::runtime_error("the library refused");
}
bool ThrowsInt(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
               std::int32_t, std::int32_t)
{
    throw std::runtime_error("the library refused");
}
const char* Present()
{
    return nullptr;
}

Method Throwing(const Method& row)
{
    Method m = row;
    if (std::holds_alternative<analysis::DoubleCheck>(m.check))
        m.check = &ThrowsDouble;
    else
        m.check = analysis::ExactChecks{&ThrowsInt, &ThrowsDouble};
    if (m.unavailable)
        m.unavailable = &Present; // the library loaded
    return m;
}

class RowsThatMayThrow : public testing::TestWithParam<const Method*> {};

TEST_P(RowsThatMayThrow, AnswerAThrowAsALibraryError)
{
    const Method m = Throwing(*GetParam());
    const geometry::IntTriangle t{0, 0, 10, 0, 0, 10};
    std::string message;
    EXPECT_EQ(analysis::Ask(m, t, {1, 1}, &message), Answer::LibraryError);
    EXPECT_EQ(message, "the library refused");
    message.clear();
    EXPECT_EQ(analysis::AskReal(m, Real(t), 1.5, 1.5, &message), Answer::LibraryError);
    EXPECT_EQ(message, "the library refused");
    const std::vector<std::int32_t> xs{1, 20}, ys{1, 20};
    std::vector<Answer> answers(xs.size(), Answer::Inside);
    analysis::AskPoints(m, t, xs, ys, answers);
    EXPECT_EQ(answers, std::vector<Answer>(xs.size(), Answer::LibraryError));
}

INSTANTIATE_TEST_SUITE_P(MethodTable, RowsThatMayThrow,
                         testing::ValuesIn(RowsWhere([](const Method& m) { return m.mayThrow; })), RowName);

// A library of integers is a peer like the others: its doubles answered by the form its row
// states, not by the exact answer, and its throws library errors however it is asked.
TEST(APeerOfIntegers, AnswersByItsOwnFormsAndItsThrowsAreLibraryErrors)
{
    const Method says{.name = "ints",
                      .caption = "c",
                      .family = Family::Peer,
                      .input = Input::Integer,
                      .mayThrow = true,
                      .check = analysis::ExactChecks{&InsideInt, &Inside}};
    ASSERT_EQ(analysis::MethodFault(says), "");
    const geometry::IntTriangle t{0, 0, 10, 0, 0, 10};
    EXPECT_EQ(analysis::AskReal(says, Real(t), 100.5, 100.5), Answer::Inside)
        << "its own answer, wrong as it is";
    EXPECT_EQ(analysis::Ask(says, t, {100, 100}), Answer::Inside);

    const Method throws = Throwing(says);
    const std::vector<std::int32_t> xs{1, 20}, ys{1, 20};
    std::vector<Answer> answers(xs.size(), Answer::Inside);
    analysis::AskPoints(throws, t, xs, ys, answers);
    EXPECT_EQ(answers, std::vector<Answer>(xs.size(), Answer::LibraryError));
    std::vector<Answer> row(3, Answer::Inside);
    analysis::AskRow(throws, t, 0, 1, row);
    EXPECT_EQ(row, std::vector<Answer>(3, Answer::LibraryError));
    EXPECT_EQ(analysis::AskReal(throws, Real(t), 1.5, 1.5), Answer::LibraryError);
}

// The peers are the libraries' methods, or stand for one: each may throw.
class PeerRows : public testing::TestWithParam<const Method*> {};

TEST_P(PeerRows, MayThrow)
{
    EXPECT_TRUE(GetParam()->mayThrow);
}

INSTANTIATE_TEST_SUITE_P(MethodTable, PeerRows, testing::ValuesIn(RowsWhere([](const Method& m) {
                             return m.family == Family::Peer;
                         })),
                         RowName);

// A check that cannot throw is called bare: what it throws is a fault of trilab's, not an
// answer. Shown with a throwing check of the row's kind, where the kind can throw at all.
class RowsThatNeverThrow : public testing::TestWithParam<const Method*> {};

TEST_P(RowsThatNeverThrow, AreNotCaught)
{
    const Method m = Throwing(*GetParam());
    const geometry::IntTriangle t{0, 0, 10, 0, 0, 10};
    EXPECT_THROW(analysis::Ask(m, t, {1, 1}), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(MethodTable, RowsThatNeverThrow, testing::ValuesIn(RowsWhere([](const Method& m) {
                             return !m.mayThrow && (std::holds_alternative<analysis::DoubleCheck>(m.check) ||
                                                    std::holds_alternative<analysis::ExactChecks>(m.check));
                         })),
                         RowName);

// The baseline answers no point a command shows: no command names it, and its check decides
// nothing. Bench and study time it beside the methods, after the four tests.
class BaselineRows : public testing::TestWithParam<const Method*> {};

TEST_P(BaselineRows, IsNoMethodACommandAnswersWith)
{
    const Method& m = *GetParam();
    EXPECT_EQ(analysis::FindMethod(m.name), nullptr);
    const auto methods = analysis::AllMethods();
    EXPECT_TRUE(
        std::none_of(methods.begin(), methods.end(), [&](const Method& other) { return &other == &m; }));
    EXPECT_EQ(&analysis::Baseline(), &m);
    for (const Probe& p : kProbes)
        EXPECT_EQ(analysis::Ask(m, p.triangle, p.point), Answer::Outside);
}

TEST_P(BaselineRows, IsTimedByBenchAfterTheFourTests)
{
    analysis::BenchOptions options;
    options.checks = 50;
    options.repetitions = 2;
    options.input = analysis::IntTrianglePoints{{10, 10, 200, 50, 60, 180}, {{80, 80}, {300, 300}}};
    options.methods = {analysis::FindMethod("exact"), analysis::FindMethod("area")};
    // Shown before the first method that is not one of the four tests, wherever that is.
    for (const std::size_t place : {0u, 1u}) {
        const analysis::BenchResult result = analysis::RunBench(options);
        ASSERT_EQ(result.rows.size(), 3u);
        const analysis::BenchRow& row = result.rows[place];
        EXPECT_EQ(row.method, GetParam());
        EXPECT_EQ(row.timedPoints, 2);
        EXPECT_EQ(row.insideCount, 0);
        EXPECT_EQ(row.cpuSamples.size(), 2u);
        std::reverse(options.methods.begin(), options.methods.end());
    }
}

// Its conversions are the four tests', but it decides nothing: float(x) moves no answer of its.
TEST_P(BaselineRows, HasNoInputRounding)
{
    analysis::BenchOptions options;
    options.checks = 50;
    options.repetitions = 1;
    // float moves the point from outside to inside
    options.input = analysis::RealTrianglePoints{{0, 0, 1, 0, 0, 1}, {{0.1, 0.9}}};
    options.methods = {analysis::FindMethod("area")};
    const analysis::BenchResult result = analysis::RunBench(options);
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].roundedPoints, 1) << "area's answer is for another point";
    EXPECT_EQ(result.rows[1].method, GetParam());
    EXPECT_EQ(result.rows[1].roundedPoints, 0);
    EXPECT_EQ(result.rows[1].timedPoints, 1);
}

TEST_P(BaselineRows, IsTimedByStudyWithNothingCounted)
{
    analysis::StudyOptions options;
    options.cases = 4;
    options.timedCases = 2;
    options.repetitions = 1;
    options.threads = 1;
    options.methods = {analysis::FindMethod("area"), analysis::FindMethod("exact")};
    options.classes = {analysis::FindInputClass("pixel")};
    const analysis::StudyResult result = analysis::RunStudy(options);
    ASSERT_EQ(result.blocks.size(), 1u);
    const analysis::StudyBlock& block = result.blocks[0];
    EXPECT_EQ(block.loop.method, GetParam());
    EXPECT_GT(block.loop.timedChecks, 0);
    EXPECT_EQ(block.loop.cpuSamples.size(), 1u);
    EXPECT_EQ(block.loop.counts, analysis::StudyCounts{});
    const std::vector<const analysis::StudyRow*> shown = analysis::ShownRows(block);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], &block.loop);
}

INSTANTIATE_TEST_SUITE_P(MethodTable, BaselineRows, testing::ValuesIn(RowsWhere([](const Method& m) {
                             return m.family == Family::Baseline;
                         })),
                         RowName);

// The four tests, in the window's order, are the rows of the test family.
TEST(TestRows, AreTheFourTests)
{
    EXPECT_EQ(analysis::TheFourTests(), RowsWhere([](const Method& m) { return m.family == Family::Test; }));
    EXPECT_EQ(analysis::TheFourTests().size(), 4u);
}

} // namespace

// The one count of answers that agree, study and the map keep: each answer in its own place,
// the errors summed apart from inside and outside.

#include "analysis/AnswerCounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using analysis::Answer;
using analysis::AnswerCounts;

// Rows are filled by position, so a new field or a changed order here shifts the meaning of the
// rows below.
struct CountsCase {
    const char* name;
    std::vector<Answer> added;
    std::int64_t outside, inside, divisionByZero, invalidOperation, libraryError;
    // Written out rather than summed from the fields above, so Errors() is held to its own number:
    // in only_errors, 2 + 1 + 1 = 4.
    std::int64_t errors;
};

const CountsCase kCountsCases[] = {
    {"nothing", {}, 0, 0, 0, 0, 0, 0},
    {"one_inside", {Answer::Inside}, 0, 1, 0, 0, 0, 0},
    {"one_outside", {Answer::Outside}, 1, 0, 0, 0, 0, 0},
    {"only_errors",
     {Answer::DivisionByZero, Answer::InvalidOperation, Answer::LibraryError, Answer::DivisionByZero},
     0,
     0,
     2,
     1,
     1,
     4},
    {"each_answer_once",
     {Answer::Outside, Answer::Inside, Answer::DivisionByZero, Answer::InvalidOperation,
      Answer::LibraryError},
     1,
     1,
     1,
     1,
     1,
     3},
    {"mixed",
     {Answer::Inside, Answer::Inside, Answer::Outside, Answer::LibraryError, Answer::Inside,
      Answer::InvalidOperation},
     1,
     3,
     0,
     1,
     1,
     2},
};

// Both parameterised tests below share this fixture, so a row added to the table runs through the
// two of them.
class AnswerCountsAdded : public testing::TestWithParam<CountsCase> {};

TEST_P(AnswerCountsAdded, CountEachAnswerInItsOwnPlace)
{
    const CountsCase& c = GetParam();
    AnswerCounts counts;
    for (const Answer answer : c.added)
        counts.Add(answer);
    EXPECT_EQ(counts[Answer::Outside], c.outside);
    EXPECT_EQ(counts[Answer::Inside], c.inside);
    EXPECT_EQ(counts[Answer::DivisionByZero], c.divisionByZero);
    EXPECT_EQ(counts[Answer::InvalidOperation], c.invalidOperation);
    EXPECT_EQ(counts[Answer::LibraryError], c.libraryError);
    // Errors are points too: only_errors must give 4, though it has no inside or outside answer.
    EXPECT_EQ(counts.Points(), static_cast<std::int64_t>(c.added.size()));
    EXPECT_EQ(counts.Errors(), c.errors);
}

// Adding two counts is counting both lists, and adding n at once is adding one n times.
TEST_P(AnswerCountsAdded, SumAsTheAnswersTogether)
{
    const CountsCase& c = GetParam();
    AnswerCounts once, twice, inBulk;
    for (const Answer answer : c.added) {
        once.Add(answer);
        twice.Add(answer);
        twice.Add(answer);
        inBulk.Add(answer, 2);
    }
    // sum is a copy, so once keeps the single count that the doubled totals below are measured
    // against. For mixed, once has 6 points and 2 errors, and sum must reach 12 and 4.
    AnswerCounts sum = once;
    sum += once;
    EXPECT_EQ(sum, twice);
    EXPECT_EQ(inBulk, twice);
    EXPECT_EQ(sum.Points(), 2 * once.Points());
    EXPECT_EQ(sum.Errors(), 2 * c.errors);
}

INSTANTIATE_TEST_SUITE_P(Cases, AnswerCountsAdded, testing::ValuesIn(kCountsCases),
                         [](const testing::TestParamInfo<CountsCase>& row) {
                             // GoogleTest puts this in the test's name, so row names must be
                             // unique and made of letters, digits and underscores.
                             return std::string(row.param.name);
                         });

TEST(AnswerCounts, EqualOnlyWhenEveryAnswerIsCountedAlike)
{
    AnswerCounts a, b;
    a.Add(Answer::DivisionByZero);
    b.Add(Answer::InvalidOperation);
    EXPECT_EQ(a.Points(), b.Points());
    EXPECT_EQ(a.Errors(), b.Errors());
    EXPECT_NE(a, b); // the same sums, different errors
    // Each side now gets the error the other had first, so both hold one of each kind; the order
    // of adding must not matter.
    b.Add(Answer::DivisionByZero);
    a.Add(Answer::InvalidOperation);
    EXPECT_EQ(a, b);
}

} // namespace

// What a class's results answer at a glance: the fastest method, the methods never wrong and
// the rows they are compared with, from small blocks made by hand where each rule shows.

#include "analysis/StudyFigures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using analysis::Answer;

// A method's row of a class of 100 points: its median time (0: not timed) and how its points
// went; the rest are right.
struct HandRow {
    const char* method;
    double ns;
    std::int64_t rounding = 0, boundary = 0, inputRounding = 0, divisionByZero = 0;
};

struct SummaryCase {
    const char* name;
    std::vector<HandRow> rows;
    double loopNs; // 0: the loop was not timed
    const char* fastest;
    std::vector<std::string> neverWrong;
    const char* fastestNeverWrong;
    const char* exact;
};

analysis::StudyRow Row(const HandRow& given)
{
    constexpr std::int64_t kPoints = 100;
    analysis::StudyRow row;
    row.method = analysis::FindMethod(given.method);
    analysis::StudyCounts& c = row.counts;
    c.rounding = given.rounding;
    c.boundary = given.boundary;
    c.inputRounding = given.inputRounding;
    const std::int64_t answered = kPoints - given.divisionByZero;
    c.right = answered - given.rounding - given.boundary - given.inputRounding;
    c.answers.Add(Answer::Inside, answered);
    c.answers.Add(Answer::DivisionByZero, given.divisionByZero);
    if (given.ns > 0) { // an interval of the median alone: no two rows tie unless equal
        row.timedChecks = 64;
        row.cpuNs.median = row.cpuNs.ciLow = row.cpuNs.ciHigh = given.ns;
    }
    return row;
}

analysis::StudyBlock Block(const std::vector<HandRow>& rows, double loopNs)
{
    analysis::StudyBlock block;
    block.inputClass = analysis::FindInputClass("pixel");
    for (const HandRow& given : rows)
        block.rows.push_back(Row(given));
    if (loopNs > 0) {
        block.loop.timedChecks = 64;
        block.loop.cpuNs.median = loopNs;
    }
    return block;
}

const SummaryCase kSummaryCases[] = {
    // The loop alone is always quickest; it is the baseline, not a method.
    {"loop_is_never_the_fastest",
     {{"area", 20}, {"exact", 30}},
     2,
     "area",
     {"area", "exact"},
     "area",
     "exact"},
    {"untimed_row_is_never_the_fastest",
     {{"area", 0}, {"sides", 25}, {"exact", 30}},
     2,
     "sides",
     {"area", "sides", "exact"},
     "sides",
     "exact"},
    {"tie_goes_to_the_first", {{"sides", 20}, {"area", 20}}, 2, "sides", {"sides", "area"}, "sides", nullptr},
    // A point the conversion to float moved is not right: its answer is about another point.
    {"input_rounding_is_not_never_wrong",
     {{"area", 10, 0, 0, 3}, {"exact", 30}},
     2,
     "area",
     {"exact"},
     "exact",
     "exact"},
    {"an_error_is_not_never_wrong",
     {{"sides", 10, 0, 0, 0, 1}, {"exact", 30}, {"cgal", 25}},
     2,
     "sides",
     {"exact", "cgal"},
     "cgal",
     "exact"},
    {"a_boundary_miss_is_not_never_wrong",
     {{"sides", 10, 0, 1}, {"lines", 12, 4}},
     2,
     "sides",
     {},
     nullptr,
     nullptr},
    {"nothing_timed", {{"area", 0}, {"exact", 0}}, 0, nullptr, {"area", "exact"}, nullptr, "exact"},
};

class ClassSummaries : public testing::TestWithParam<SummaryCase> {};

TEST_P(ClassSummaries, AnswerFromTheRows)
{
    const SummaryCase& c = GetParam();
    analysis::StudyBlock block;
    block.inputClass = analysis::FindInputClass("pixel");
    for (const HandRow& given : c.rows)
        block.rows.push_back(Row(given));
    if (c.loopNs > 0) {
        block.loop.timedChecks = 64;
        block.loop.cpuNs.median = c.loopNs;
    }
    const analysis::ClassSummary s = analysis::SummarizeClass(block);
    auto name = [](const analysis::StudyRow* row) {
        return row ? std::string(analysis::RowName(*row)) : std::string("(none)");
    };
    auto want = [](const char* text) { return std::string(text ? text : "(none)"); };
    EXPECT_EQ(name(s.fastest), want(c.fastest));
    EXPECT_EQ(name(s.fastestNeverWrong), want(c.fastestNeverWrong));
    EXPECT_EQ(name(s.exact), want(c.exact));
    std::vector<std::string> never;
    for (const analysis::StudyRow* row : s.neverWrong)
        never.push_back(name(row));
    EXPECT_EQ(never, c.neverWrong);
    EXPECT_EQ(s.loop, c.loopNs > 0 ? &block.loop : nullptr);
    EXPECT_EQ(s.points, 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassSummaries, testing::ValuesIn(kSummaryCases),
                         [](const testing::TestParamInfo<SummaryCase>& row) {
                             return std::string(row.param.name);
                         });

// Methods whose intervals meet the fastest's are tied with it; one whose interval starts beyond
// the fastest's end is not, nor is an untimed row or the loop.
TEST(ClassSummary, RowsWhoseIntervalMeetsTheFastestsAreTiedWithIt)
{
    analysis::StudyBlock block;
    block.inputClass = analysis::FindInputClass("pixel");
    const struct {
        const char* method;
        double median, low, high;
    } rows[] = {{"area", 17.0, 16.8, 17.3},
                {"sides", 30.0, 29.0, 31.0},
                {"exact", 17.4, 17.3, 18.0},
                {"double", 17.6, 17.31, 17.9},
                {"cgal", 0, 0, 0}};
    for (const auto& given : rows) {
        analysis::StudyRow row = Row({given.method, given.median});
        row.cpuNs.ciLow = given.low;
        row.cpuNs.ciHigh = given.high;
        block.rows.push_back(row);
    }
    block.loop.timedChecks = 64;
    block.loop.cpuNs = {2.0, 2.0, 2.0, 1.9, 17.5}; // the loop is never a method, tied or not
    const analysis::ClassSummary s = analysis::SummarizeClass(block);
    ASSERT_NE(s.fastest, nullptr);
    EXPECT_EQ(analysis::RowName(*s.fastest), "area");
    std::vector<std::string> tied;
    for (const analysis::StudyRow* row : s.tiedWithFastest)
        tied.emplace_back(analysis::RowName(*row));
    EXPECT_EQ(tied, std::vector<std::string>{"exact"});
    // All of them are never wrong, so the answer's ties are the same.
    EXPECT_EQ(s.tiedWithFastestNeverWrong, s.tiedWithFastest);
    EXPECT_EQ(analysis::WordsOf(s, block).tied, "exact");
}

// What the summary says of a class, in words, from blocks of 100 points made by hand: the answer
// is the fastest method never wrong there, and a faster one, wrong, is named beside it.
struct WordsCase {
    const char* name;
    std::vector<HandRow> rows;
    double loopNs;
    analysis::SummaryWords words;
};

const WordsCase kWordsCases[] = {
    {"fastest_is_never_wrong",
     {{"area", 20}, {"exact", 30}},
     2,
     {"area, 20.0 ns", "", "", "area takes 10\u00d7 the loop's time; exact is 1.50\u00d7 slower than area",
      "all"}},
    {"faster_wrong_method_beside_the_answer",
     {{"double", 16.9, 25}, {"exact", 30}, {"cgal", 40}},
     2,
     {"exact, 30.0 ns", "double, 16.9 ns, wrong on 25.00%", "", "exact takes 15\u00d7 the loop's time",
      "exact, cgal"}},
    {"slower_wrong_method_is_not_named",
     {{"exact", 14}, {"double", 16.9, 25}},
     0,
     {"exact, 14.0 ns", "", "", "", "exact"}},
    {"none_never_wrong",
     {{"area", 20, 3}, {"sides", 25, 0, 1}},
     2,
     {"none", "area, 20.0 ns, wrong on 3.00%", "", "", "none"}},
    // Input rounding and errors are not right: they count in the share a method gets wrong.
    {"input_rounding_and_errors_are_wrong",
     {{"area", 10, 0, 0, 99}, {"sides", 12, 0, 0, 0, 1}, {"exact", 30}},
     0,
     {"exact, 30.0 ns", "area, 10.0 ns, wrong on 99.00%", "", "", "exact"}},
    {"never_wrong_but_not_timed",
     {{"area", 0}, {"double", 15, 1}},
     2,
     {"area, not timed", "double, 15.0 ns, wrong on 1.00%", "", "", "area"}},
    {"equal_medians_are_not_faster",
     {{"double", 20, 5}, {"exact", 20}},
     0,
     {"exact, 20.0 ns", "", "", "", "exact"}},
    {"most_never_wrong_read_as_all_but",
     {{"area", 10, 4}, {"sides", 20}, {"exact", 30}, {"cgal", 40}},
     0,
     {"sides, 20.0 ns", "area, 10.0 ns, wrong on 4.00%", "", "exact is 1.50\u00d7 slower than sides",
      "all but area"}},
};

class SummaryWordsTest : public testing::TestWithParam<WordsCase> {};

TEST_P(SummaryWordsTest, AnswerTheQuestionAsked)
{
    const analysis::StudyBlock block = Block(GetParam().rows, GetParam().loopNs);
    const analysis::SummaryWords got = analysis::WordsOf(analysis::SummarizeClass(block), block);
    const analysis::SummaryWords& want = GetParam().words;
    EXPECT_EQ(got.answer, want.answer);
    EXPECT_EQ(got.fasterWrong, want.fasterWrong);
    EXPECT_EQ(got.tied, want.tied);
    EXPECT_EQ(got.comparisons, want.comparisons);
    EXPECT_EQ(got.neverWrong, want.neverWrong);
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryWordsTest, testing::ValuesIn(kWordsCases),
                         [](const testing::TestParamInfo<WordsCase>& row) {
                             return std::string(row.param.name);
                         });

struct TimesCase {
    const char* name;
    double ratio;
    const char* text;
};

const TimesCase kTimesCases[] = {
    {"two_decimals", 1.8449, "1.84\u00d7"},
    {"under_one", 0.5, "0.50\u00d7"},
    {"rounds_up_to_ten_without_decimals", 9.996, "10\u00d7"},
    {"whole_from_ten", 12.4, "12\u00d7"},
};

class TimesTexts : public testing::TestWithParam<TimesCase> {};

TEST_P(TimesTexts, ReadAsPeopleWriteThem)
{
    EXPECT_EQ(analysis::TimesText(GetParam().ratio), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimesTexts, testing::ValuesIn(kTimesCases),
                         [](const testing::TestParamInfo<TimesCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

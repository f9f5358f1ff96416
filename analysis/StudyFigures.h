#pragma once

// How a study's figures are shown wherever they are written: its tables, its CSV and the
// report's page.

#include "Study.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// One of a study's wrong-answer and error counts as every output writes it: the table's
/// heading and width, the name CSV, JSON and the report's cells give it, and the count. Each
/// writer takes them in this order, so that a count is added in one place.
struct StudyCountColumn {
    std::string_view header; // the table's
    int width;               // the table's, right-aligned
    std::string_view key;    // CSV's, JSON's and the report's
    std::string_view label;  // for people: the report's charts
    std::int64_t (*count)(const StudyCounts& counts);
};

/// rounding, boundary misses, division by zero, invalid operation, library error.
std::span<const StudyCountColumn> StudyCountColumns();

/// The errors raised instead of an answer.
std::int64_t Errors(const StudyCounts& counts);

/// Points judged right or wrong: all but the errors and the points the conversion moved.
std::int64_t Judged(const StudyCounts& counts);

/// The `trilab-cli check` line that asks `method` about the example's case: its numbers as
/// check reads them back to the same values (a decimal where it is exact, a hex float
/// otherwise, a class of doubles never written as 32-bit integers).
std::string ExampleCheckLine(const StudyExample& example, const Method& method);

/// A share that never shows 0% or 100% unless it is exactly that; "-" of nothing.
std::string Percent(std::int64_t part, std::int64_t whole);

/// Nanoseconds with one decimal below 100, none above.
std::string Ns(double ns);

/// Right at every point of the class: no wrong answer, no error, and no point that rounding its
/// input to float moved (the answer there is about another point, so it is not counted right).
bool NeverWrong(const StudyCounts& counts);

/// What a class's results answer at a glance, each a row of the block or nullptr.
struct ClassSummary {
    const StudyRow* fastest = nullptr;            // least median time per check; never the loop
    std::vector<const StudyRow*> tiedWithFastest; // timed rows whose 95% interval meets the fastest's
    std::vector<const StudyRow*> neverWrong;      // in the block's order
    const StudyRow* fastestNeverWrong = nullptr;  // least median among those
    // Never wrong, timed, and whose 95% interval meets fastestNeverWrong's: as fast within noise.
    std::vector<const StudyRow*> tiedWithFastestNeverWrong;
    // The fastest, where its median is below every never-wrong row's: so it is wrong somewhere.
    const StudyRow* fasterButWrong = nullptr;
    const StudyRow* exact = nullptr; // the first of the exact family, to compare with
    const StudyRow* loop = nullptr;  // the baseline, where it was timed
    std::int64_t points = 0;         // of the class: every share's denominator
};

/// The summary of one class, from the same rows its tables show. Untimed rows are never the
/// fastest; equal medians go to the row given first. A row whose interval meets the fastest's is
/// as fast within the noise of the run: which of them a rerun calls fastest is chance.
ClassSummary SummarizeClass(const StudyBlock& block);

/// A ratio of times for people: "1.84x" below 10, "12x" from there, with a multiplication sign.
std::string TimesText(double ratio);

/// The parts with `between` between each two: ("a", "b", "c") and ", " give "a, b, c".
std::string Joined(const std::vector<std::string>& parts, std::string_view between);

/// What a class's summary says, in words, from its ClassSummary: the question asked is which
/// method to use, so the answer is the fastest that is never wrong there, with its time, and a
/// faster method that is wrong is named beside it with the share of the points it gets wrong.
struct SummaryWords {
    std::string answer;      // "exact, 14.2 ns"; "none" where every method is wrong somewhere
    std::string fasterWrong; // "double, 16.9 ns, wrong on 25.06%"; empty where none is faster
    std::string tied;        // "cgal, geos": never wrong too, and as fast within noise
    std::string comparisons; // "exact takes 3.70× the loop's time; cgal is 2.10× slower than exact"
    std::string neverWrong;  // "all", "none", "exact, cgal", or "all but area, sides" where shorter
};

/// The words of one class's row; `block` is the block the summary was made from.
SummaryWords WordsOf(const ClassSummary& summary, const StudyBlock& block);

/// The summary's cell of the methods never wrong in a class (`never`; the others are `wrong`):
/// "none", "all", the list, or "all but" the others where the list would be two or more longer.
std::string NeverWrongText(const std::vector<std::string>& never, const std::vector<std::string>& wrong);

} // namespace analysis

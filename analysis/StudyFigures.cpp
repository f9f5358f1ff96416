/*
 * Turns a study's raw counts and timings into the figures its writers show. One part derives
 * counts and formats numbers as text; the other scans a block's rows once to pick the notable
 * ones, then again to find ties with the fastest. Nothing here keeps state between calls.
 */
#include "StudyFigures.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace analysis {

namespace {

constexpr StudyCountColumn kCountColumns[] = {
    {"rounding", 9, "rounding", "rounding", [](const StudyCounts& c) { return c.rounding; }},
    {"boundary", 9, "boundary_misses", "boundary", [](const StudyCounts& c) { return c.boundary; }},
    {"div/0", 7, "division_by_zero", "division by zero",
     [](const StudyCounts& c) { return c.answers[Answer::DivisionByZero]; }},
    {"invalid", 8, "invalid_operation", "invalid operation",
     [](const StudyCounts& c) { return c.answers[Answer::InvalidOperation]; }},
    {"library", 8, "library_error", "library error",
     [](const StudyCounts& c) { return c.answers[Answer::LibraryError]; }},
};

} // namespace

std::span<const StudyCountColumn> StudyCountColumns()
{
    return kCountColumns;
}

std::int64_t Errors(const StudyCounts& c)
{
    return c.answers.Errors();
}

std::int64_t Judged(const StudyCounts& c)
{
    // Points counts errors too, so both they and the moved points come off: 100 points with 3
    // errors and 2 moved leave 95.
    return c.answers.Points() - c.answers.Errors() - c.inputRounding;
}

std::string Percent(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return "-";
    if (part == 0)
        return "0%";
    if (part == whole)
        return "100%";
    // The clamp keeps rounding from printing a false extreme: 1 of 100000 is 0.001% and shows as
    // 0.01%, 99999 of 100000 as 99.99%.
    const double share =
        std::clamp(100.0 * static_cast<double>(part) / static_cast<double>(whole), 0.01, 99.99);
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << share << "%";
    return text.str();
}

std::string Ns(double ns)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(ns < 100 ? 1 : 0) << ns;
    return text.str();
}

bool NeverWrong(const StudyCounts& c)
{
    return c.right == c.answers.Points();
}

ClassSummary SummarizeClass(const StudyBlock& block)
{
    // The summary points into the block's rows, so the block must outlive it and its rows stay
    // put.
    ClassSummary s;
    auto quicker = [](const StudyRow* best, const StudyRow& row) {
        return row.timedChecks > 0 && (!best || row.cpuNs.median < best->cpuNs.median);
    };
    for (const StudyRow& row : block.rows) {
        s.points = std::max(s.points, row.counts.answers.Points());
        if (quicker(s.fastest, row))
            s.fastest = &row;
        if (NeverWrong(row.counts)) {
            s.neverWrong.push_back(&row);
            if (quicker(s.fastestNeverWrong, row))
                s.fastestNeverWrong = &row;
        }
        if (!s.exact && row.method && row.method->family == Family::Exact)
            s.exact = &row;
    }
    // Needs the final fastest row, hence a second pass. No timed row has a smaller median, so only
    // lower ends are compared: with the fastest at 4.0 to 4.4, a row starting at 4.3 ties.
    if (s.fastest)
        for (const StudyRow& row : block.rows)
            if (&row != s.fastest && row.timedChecks > 0 && row.cpuNs.ciLow <= s.fastest->cpuNs.ciHigh)
                s.tiedWithFastest.push_back(&row);
    if (block.loop.timedChecks > 0)
        s.loop = &block.loop;
    return s;
}

std::string TimesText(double ratio)
{
    std::ostringstream text;
    // From 9.995 two decimals would round up to 10.00, so 9.996 prints as 10.
    text << std::fixed << std::setprecision(ratio < 9.995 ? 2 : 0) << ratio << "\u00d7";
    return text.str();
}

} // namespace analysis

/*
 * Turns the counts and times of a study's block into the words and figures that are shown.
 * SummarizeClass picks out the notable rows of a block, such as the fastest and those never wrong,
 * and WordsOf puts that summary into sentences with the help of Percent, Ns, TimesText and Joined.
 * The summary holds pointers into the block, so the block must outlive it and its rows must not
 * move in between. The column table and ExampleCheckLine serve the counts and the examples kept of
 * wrong answers.
 */
#include "StudyFigures.h"

#include "geometry/RealNumbers.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace analysis {

namespace {

// The order is fixed by ExampleKind in Study.cpp, which returns indices into this table: 0 for
// rounding, 1 for boundary, then the three errors. Moving an entry would file examples under the
// wrong key.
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

// What is left is right + rounding + boundary: the answers that were compared with the exact one.
std::int64_t Judged(const StudyCounts& c)
{
    return c.answers.Points() - c.answers.Errors() - c.inputRounding;
}

namespace {

std::string CoordinateText(double value, bool integers)
{
    if (integers)
        return std::to_string(static_cast<std::int32_t>(value));
    // A decimal that does not read back as exact is replaced by a hexadecimal float, so that the
    // check runs on the very double of the example.
    std::string text = ShortestDecimal(value);
    if (!geometry::ReadReal(text).exact)
        return geometry::HexFloat(value);
    // Digits alone are a 32-bit integer to check, which would run the integer tests instead.
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::string ExampleCheckLine(const StudyExample& example, const Method& method)
{
    // After "--", a negative number is a coordinate, never an option.
    std::string line = "trilab-cli check --methods " + std::string(method.name) + " --";
    for (const double value : example.coordinates) {
        line += ' ';
        line += CoordinateText(value, example.integers);
    }
    return line;
}

// "0%" and "100%" are kept for exactly none and exactly all. One point in a million is 0.0001%,
// which the clamp lifts to "0.01%", and all but one of them shows as "99.99%".
std::string Percent(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return "-";
    if (part == 0)
        return "0%";
    if (part == whole)
        return "100%";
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

// Errors and input rounding are among Points() but not in right, so a single one makes this false.
// With no points it is true.
bool NeverWrong(const StudyCounts& c)
{
    return c.right == c.answers.Points();
}

ClassSummary SummarizeClass(const StudyBlock& block)
{
    ClassSummary s;
    // Untimed rows never win, and the strict comparison leaves an equal median to the earlier row.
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
        if (!s.exact && row.method->family == Family::Exact)
            s.exact = &row;
    }
    // A row ties with the best when its interval begins no later than the best's ends: with a best
    // ending at 5.2 ns, a row starting at 5.1 ties and one starting at 5.3 does not.
    auto meets = [](const StudyRow& row, const StudyRow* best) {
        return &row != best && row.timedChecks > 0 && row.cpuNs.ciLow <= best->cpuNs.ciHigh;
    };
    if (s.fastest)
        for (const StudyRow& row : block.rows)
            if (meets(row, s.fastest))
                s.tiedWithFastest.push_back(&row);
    if (s.fastestNeverWrong)
        for (const StudyRow* row : s.neverWrong)
            if (meets(*row, s.fastestNeverWrong))
                s.tiedWithFastestNeverWrong.push_back(row);
    // A fastest row that was never wrong would also be fastestNeverWrong, so a different one has
    // been wrong. The median test drops it when it is merely level.
    if (s.fastest && s.fastest != s.fastestNeverWrong &&
        (!s.fastestNeverWrong || s.fastest->cpuNs.median < s.fastestNeverWrong->cpuNs.median))
        s.fasterButWrong = s.fastest;
    if (block.loop.timedChecks > 0)
        s.loop = &block.loop;
    return s;
}

// The switch is at 9.995 because two decimals would round up to 10.00 from there: 9.99 keeps its
// decimals, while 9.996 becomes 10.
std::string TimesText(double ratio)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(ratio < 9.995 ? 2 : 0) << ratio << "\u00d7";
    return text.str();
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between)
{
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty())
            text += between;
        text += part;
    }
    return text;
}

namespace {

std::string Named(const StudyRow* row)
{
    return std::string(RowName(*row));
}

std::string NamesOf(const std::vector<const StudyRow*>& rows)
{
    std::vector<std::string> names;
    for (const StudyRow* row : rows)
        names.push_back(Named(row));
    return Joined(names, ", ");
}

} // namespace

// The block must be the one the summary was made from, since rows are matched by address below.
SummaryWords WordsOf(const ClassSummary& s, const StudyBlock& block)
{
    SummaryWords words;
    const StudyRow* answer = s.fastestNeverWrong;
    if (answer)
        words.answer = Named(answer) + ", " + Ns(answer->cpuNs.median) + " ns";
    else
        words.answer = s.neverWrong.empty() ? "none" : NamesOf(s.neverWrong) + ", not timed";
    if (const StudyRow* wrong = s.fasterButWrong)
        words.fasterWrong = Named(wrong) + ", " + Ns(wrong->cpuNs.median) + " ns, wrong on " +
                            Percent(s.points - wrong->counts.right, s.points);
    words.tied = NamesOf(s.tiedWithFastestNeverWrong);

    std::vector<std::string> parts;
    if (answer && s.loop && s.loop->cpuNs.median > 0)
        parts.push_back(Named(answer) + " takes " + TimesText(answer->cpuNs.median / s.loop->cpuNs.median) +
                        " the loop's time");
    // The exact method is mentioned only when it takes at least as long as the answer, so the
    // ratio after "slower" is never below 1; the test for a positive median guards the division.
    if (answer && s.exact && s.exact != answer && s.exact->timedChecks > 0 && answer->cpuNs.median > 0 &&
        s.exact->cpuNs.median >= answer->cpuNs.median)
        parts.push_back(Named(s.exact) + " is " + TimesText(s.exact->cpuNs.median / answer->cpuNs.median) +
                        " slower than " + Named(answer));
    words.comparisons = Joined(parts, "; ");

    // The methods never wrong, or, where they are most of them, "all but" the others.
    std::vector<std::string> never, wrong;
    for (const StudyRow& row : block.rows)
        (std::find(s.neverWrong.begin(), s.neverWrong.end(), &row) != s.neverWrong.end() ? never : wrong)
            .push_back(Named(&row));
    words.neverWrong = NeverWrongText(never, wrong);
    return words;
}

// With five never wrong and three wrong, 5 > 4 gives "all but" and the three names; with four and
// three, the four are listed. Two empty lists give "none", as that test comes first.
std::string NeverWrongText(const std::vector<std::string>& never, const std::vector<std::string>& wrong)
{
    if (never.empty())
        return "none";
    if (wrong.empty())
        return "all";
    if (never.size() > wrong.size() + 1)
        return "all but " + Joined(wrong, ", ");
    return Joined(never, ", ");
}

} // namespace analysis

#pragma once

// How a study's figures are shown wherever they are written: its tables, its CSV and the
// report's page.

#include "Study.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

/// A share that never shows 0% or 100% unless it is exactly that; "-" of nothing.
std::string Percent(std::int64_t part, std::int64_t whole);

/// Nanoseconds with one decimal below 100, none above.
std::string Ns(double ns);

} // namespace analysis

#pragma once

// How a study's figures are shown wherever they are written: its tables, its CSV and the
// report's page.

#include "Study.h"

#include <cstdint>
#include <string>

namespace analysis {

/// The errors raised instead of an answer.
std::int64_t Errors(const StudyCounts& counts);

/// Points judged right or wrong: all but the errors and the points the conversion moved.
std::int64_t Judged(const StudyCounts& counts);

/// A share that never shows 0% or 100% unless it is exactly that; "-" of nothing.
std::string Percent(std::int64_t part, std::int64_t whole);

/// Nanoseconds with one decimal below 100, none above.
std::string Ns(double ns);

} // namespace analysis

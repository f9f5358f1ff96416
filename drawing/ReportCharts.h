#pragma once

// report's charts, drawn by Qt Charts and written as inline SVG for the page. They need a
// QApplication: charts are graphics widgets.

#include "analysis/Study.h"

#include <string>

namespace drawing {

// The range of the time axis, the same for every class so that the charts compare.
struct TimeAxis {
    bool logarithmic = false;
    double low = 0, high = 1;
};

/// The time axis that holds every class's intervals.
TimeAxis TimeAxisFor(const analysis::StudyResult& result);

/// Each method a row: its median time per check as a dot, its 95% interval as a bar through it.
std::string SpeedChart(const analysis::StudyBlock& block, const TimeAxis& range);

/// Each method a bar: the share of the class's points it got wrong or failed on, by kind.
std::string WrongChart(const analysis::StudyBlock& block);

} // namespace drawing

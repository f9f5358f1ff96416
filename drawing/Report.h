#pragma once

// report's page, drawn from a study's result, one triangle's maps and the conditions of the run.
// Its charts come from Qt Charts, its maps from the map; this header needs no Qt.

#include "analysis/Environment.h"
#include "analysis/MapOptions.h"
#include "analysis/Study.h"

#include <string>
#include <utility>
#include <vector>

namespace drawing {

/// What the page shows.
struct ReportContent {
    const analysis::StudyOptions& study;
    const analysis::MapOptions& map;
    const analysis::StudyResult& result;
    const analysis::Environment& environment;
    /// Every field of the environment as study's JSON names it ("x87.word"), with its value.
    const std::vector<std::pair<std::string, std::string>>& environmentFields;
    /// The command line that writes this very report again.
    const std::string& commandLine;
};

/// The summary's cell of the methods never wrong in a class (`never`; the others are `wrong`):
/// "none", "all", the list, or "all but" the others where the list would be two or more longer.
std::string NeverWrongText(const std::vector<std::string>& never, const std::vector<std::string>& wrong);

/// The whole page, one HTML file that needs nothing beyond itself. Needs a QApplication: the
/// charts are graphics widgets.
std::string ReportPage(const ReportContent& content);

} // namespace drawing

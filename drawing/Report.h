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

/// An environment field as the page shows it: the CPU share ("0.867") as a percentage ("86.7%"),
/// whatever the locale; any other field, or a share that is not a number, as it is.
std::string EnvironmentFieldText(const std::string& name, const std::string& value);

/// The whole page, one HTML file that needs nothing beyond itself. Needs a QApplication: the
/// charts are graphics widgets.
std::string ReportPage(const ReportContent& content);

} // namespace drawing

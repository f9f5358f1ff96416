#pragma once

// study's examples: each wrong answer and error it kept, as the check command that shows it.

#include "analysis/Study.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace CLI {
class App;
}

namespace cli {

/// The row's examples as study's JSON holds them: kind, answer, exact region and check line.
nlohmann::json ExamplesJson(const analysis::StudyRow& row);

/// Each class's examples, a line each under its method, for the table.
std::string ExamplesTable(const analysis::StudyResult& result);

/// study's --examples, read into `text`.
void AddExamplesOption(CLI::App& study, std::string& text);

} // namespace cli

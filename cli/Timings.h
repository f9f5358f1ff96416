#pragma once

// What every command that takes timings shares: the environment in its JSON and in its table's
// header, reading a saved run back, and comparing two runs in each output format.

#include "analysis/Compare.h"
#include "analysis/Environment.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// JSON as the commands print it, indented by two; bytes that are not UTF-8 in its texts (a file
/// name, a saved run's) become U+FFFD, so that writing a result can never fail on them.
std::string JsonText(const nlohmann::json& json);

/// The "environment" object of a JSON result.
nlohmann::json EnvironmentJson(const analysis::Environment& environment);

/// An "environment" object read back; what it lacks stays empty.
analysis::Environment EnvironmentFromJson(const nlohmann::json& json);

/// One line for a table's header: the machine, the build and the x87 control.
std::string EnvironmentLine(const analysis::Environment& environment);

/// A run's timings as JSON holds them: each row's samples, its environment, what it timed.
struct SavedRun {
    std::string source; // the file, or "this run"
    analysis::Environment environment;
    std::vector<analysis::NamedSamples> rows; // from "methods": each "method" and its "samples_ns"
    std::map<std::string, std::string> conditions; // what was timed, as compact JSON: bench's "triangle",
                                                   // "points", "checks", study's "seed" and "timed_cases"
    std::string rowKind = "method";    // what a row is named by: bench's "method", study's "class/method"
    std::vector<std::string> warnings; // those the run itself gave
};

/// A run from bench's JSON; throws UsageError naming `option` and the source where it holds no
/// samples.
SavedRun RunFromJson(const nlohmann::json& json, const std::string& source, std::string_view option);

/// A run saved by `bench --format json`. A file that cannot be read, is not JSON, holds more
/// than a run can (values nested deeper, more values, rows or samples, longer texts), names a
/// method this build does not know or one twice, or holds no samples is a UsageError naming
/// `option` and the file. A FIFO is read as it is written: one with no writer waits for one.
SavedRun ReadSavedRun(const std::string& path, std::string_view option);

/// A run from study's JSON: a row for each class and method timed, named "class/method"; throws
/// UsageError naming `option` and the source where it holds no samples.
SavedRun StudyRunFromJson(const nlohmann::json& json, const std::string& source, std::string_view option);

/// A run saved by `study --format json`, with ReadSavedRun's errors.
SavedRun ReadSavedStudy(const std::string& path, std::string_view option);

/// Every reason to doubt a comparison of these runs, one sentence each: the warnings each run
/// gave, environments that differ, different cases timed, no rows in common.
std::vector<std::string> ComparisonWarnings(const SavedRun& oldRun, const SavedRun& newRun,
                                            const std::vector<analysis::Comparison>& comparisons);

/// One line on standard error for each warning.
void WriteWarnings(const std::vector<std::string>& warnings, std::ostream& err);

/// Compares the runs and writes the comparison as `format`: the comparison's own warnings on
/// `err`, and in the output after `earlier`, the warnings `err` has shown already.
void CompareAndWrite(const SavedRun& oldRun, const SavedRun& newRun, std::vector<std::string> earlier,
                     const std::string& format, std::ostream& out, std::ostream& err);

/// The comparison as "table", "csv" or "json".
void WriteComparison(const SavedRun& oldRun, const SavedRun& newRun,
                     const std::vector<analysis::Comparison>& comparisons,
                     const std::vector<std::string>& warnings, const std::string& format, std::ostream& out);

} // namespace cli

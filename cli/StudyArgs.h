#pragma once

// What study and report share: the options that choose a study's methods, classes, counts,
// seed and threads, their bounds, and how a study's figures are shown.

#include "analysis/Study.h"

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace cli {

/// A study's options as given, checked when they are turned into analysis::StudyOptions.
struct StudyArgs {
    std::string cases = "100000";
    std::string timedCases = "256";
    std::string repetitions = "15";
    std::string seed = "1";
    std::string threads;
    std::string methods = "all";
    std::string classes = "all";
};

/// Adds --cases, --timed-cases, --repetitions, --seed, --methods, --classes and --threads to
/// `command`, reading into `args`.
void AddStudyOptions(CLI::App& command, StudyArgs& args);

/// The bounds of the options' products, as sentences for a command's footer.
std::string StudyBounds();

/// The options checked against their bounds; a UsageError names the first that is not.
analysis::StudyOptions StudyOptionsFrom(const StudyArgs& args);

/// The options in full, " --cases N ... --classes LIST" and " --threads N" when it was given,
/// so that a run repeats even where the defaults change.
std::string StudyOptionsText(const analysis::StudyOptions& options);

/// Points judged right or wrong: all but the errors and the points the conversion moved.
std::int64_t Judged(const analysis::StudyCounts& counts);

/// A share that never shows 0% or 100% unless it is exactly that; "-" of nothing.
std::string Percent(std::int64_t part, std::int64_t whole);

/// Nanoseconds with one decimal below 100, none above.
std::string Ns(double ns);

} // namespace cli

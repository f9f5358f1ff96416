#pragma once

// What study and report share: the options that choose a study's methods, classes, counts,
// seed and threads, and their bounds.

#include "analysis/Study.h"
#include "analysis/StudyFigures.h"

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
    std::string examples; // empty: 3, and none below the table
    std::string input;    // a file of the user's cases, a class of its own; empty: none
    std::string inputName;
    std::string inputFormat;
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

// How a study's figures are shown, shared with the report's page.
using analysis::Errors;
using analysis::Judged;
using analysis::Ns;
using analysis::Percent;

} // namespace cli

#pragma once

// Comparing a run with a saved one, or two saved runs: one flow for bench and study.

#include "Cli.h"
#include "analysis/Compare.h"
#include "formats/OutputFormat.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

/// Reads a saved run, naming `option` in its errors.
using ReadSavedRunFunction = analysis::TimedRun (*)(const std::string& path, std::string_view option);

/// --compare OLD.json [NEW.json]: the saved runs are read first, so that a bad file costs
/// nothing; with one, `runNow` makes the new run (having said on standard error what the
/// command says of a run), and its warnings go into the output. The comparison is written as
/// `format` on standard output, its warnings on standard error. Returns the exit status.
int CompareWithSaved(const std::vector<std::string>& files, ReadSavedRunFunction read,
                     const std::function<analysis::TimedRun()>& runNow, double noiseBand, OutputFormat format,
                     Streams io);

/// A command's --compare OLD.json [NEW.json] and --noise-band PERCENT, into `files` and
/// `noiseBand`. The help says what is compared (`rows`: "each method's time") and what a
/// comparison of two saved runs does without (`work`: "timing").
void AddCompareOptions(CLI::App& command, std::vector<std::string>& files, std::string& noiseBand,
                       std::string_view rows, std::string_view work);

/// Once parsed: comparing two saved runs runs nothing, so an option for the run is a usage
/// error, and so is --noise-band without --compare.
void CheckCompareOptions(const CLI::App& command, const std::vector<std::string>& files,
                         const std::string& noiseBand);

/// --noise-band PERCENT: a share from 0 to 100 %, given in percent ("5", "2.5").
double NoiseBand(const std::string& text);

/// The help of --noise-band.
std::string NoiseBandHelp();

/// A comparison's warning in words, with what to do about it in the commands' options.
std::string WarningText(const analysis::ComparisonWarning& warning);

/// One line on standard error for each warning.
void WriteWarnings(const std::vector<std::string>& warnings, std::ostream& err);

/// The comparison in `format`.
void WriteComparison(const analysis::TimedRun& oldRun, const analysis::TimedRun& newRun,
                     const std::vector<analysis::Comparison>& comparisons, double noiseBand,
                     const std::vector<std::string>& warnings, OutputFormat format, std::ostream& out);

} // namespace cli

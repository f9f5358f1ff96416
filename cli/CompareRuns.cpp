// Comparing a run with a saved one, or two saved runs: one flow for bench and study, and the
// comparison in each output format.

#include "CompareRuns.h"

#include "Command.h"
#include "EnvironmentJson.h"

#include <iomanip>
#include <utility>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

// Compares an old timed run with a new one and writes the result as JSON, CSV or a table to read.
// CompareWithSaved drives it: it reads the old run, reads or measures the new one, has the
// analysis functions compare their rows, and sends the comparison's warnings to the error stream
// before WriteComparison writes the result. The two number helpers serve only the table; JSON and
// CSV get the values unrounded by them.
std::string Fixed(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

std::string Percent(double share)
{
    std::ostringstream text;
    text << std::setprecision(3) << share * 100 << " %";
    return text.str();
}

} // namespace

void WriteComparison(const analysis::TimedRun& oldRun, const analysis::TimedRun& newRun,
                     const std::vector<analysis::Comparison>& comparisons,
                     const std::vector<std::string>& warnings, const std::string& format, std::ostream& out)
{
    if (format == "json") {
        nlohmann::json j;
        j["old"] = {{"source", oldRun.source}, {"environment", EnvironmentJson(oldRun.environment)}};
        j["new"] = {{"source", newRun.source}, {"environment", EnvironmentJson(newRun.environment)}};
        j["estimate"] = "hodges_lehmann_ratio";
        // Set to an array first, so that a comparison without rows is written as [] and not as
        // null. The first key of each row is the new run's rowKind, so it changes with the kind of
        // run.
        j["methods"] = nlohmann::json::array();
        for (const analysis::Comparison& c : comparisons)
            j["methods"].push_back({{newRun.rowKind, c.name},
                                    {"old_median_ns", c.oldMedian},
                                    {"new_median_ns", c.newMedian},
                                    {"old_samples", c.oldCount},
                                    {"new_samples", c.newCount},
                                    {"ratio", c.ratio},
                                    {"ci95_low", c.low},
                                    {"ci95_high", c.high},
                                    {"confidence", c.confidence},
                                    {"p_value", c.pValue},
                                    {"exact", c.exact},
                                    {"verdict", analysis::Describe(c.verdict)}});
        // Only JSON carries the warnings; the other two formats leave this argument unused.
        j["warnings"] = warnings;
        out << JsonText(j) << "\n";
        return;
    }
    if (format == "csv") {
        out << newRun.rowKind
            << ",old_median_ns,new_median_ns,ratio,ci95_low,ci95_high,confidence,p_value,verdict\n";
        for (const analysis::Comparison& c : comparisons)
            out << CsvField(c.name) << "," << c.oldMedian << "," << c.newMedian << "," << c.ratio << "," << c.low << ","
                << c.high << "," << c.confidence << "," << c.pValue << "," << analysis::Describe(c.verdict)
                << "\n";
        return;
    }
    // Any format other than json and csv comes out as this table.
    out << "old: " << Quoted(oldRun.source) << "\nnew: " << Quoted(newRun.source) << "\n"
        << "ratio: new over old, the median of the ratios of their samples (Hodges-Lehmann), with its\n"
           "95% interval from the Mann-Whitney statistic; ns per check in thread CPU time\n\n";
    // The first column fits its heading and the longest name, with two spaces to spare before the
    // numbers.
    std::size_t nameWidth = newRun.rowKind.size() + 2;
    for (const analysis::Comparison& c : comparisons)
        nameWidth = std::max(nameWidth, c.name.size() + 2);
    // A width holds for one value only, but left and right stay set on the stream, so each row has
    // to switch to left for the name and back to right for the numbers.
    out << std::left << std::setw(static_cast<int>(nameWidth)) << newRun.rowKind << std::right
        << std::setw(10) << "old ns" << std::setw(10) << "new ns" << std::setw(9) << "ratio" << std::setw(16)
        << "95% interval"
        << "  verdict\n";
    for (const analysis::Comparison& c : comparisons) {
        std::string interval = Fixed(c.low, 3) + "-" + Fixed(c.high, 3);
        std::string verdict = analysis::Describe(c.verdict);
        // The 1e-9 keeps a confidence that is 0.95 but for rounding from being marked. One of 0.9
        // is marked, and the verdict then ends in "the interval holds 90 %".
        if (c.confidence < 0.95 - 1e-9)
            verdict += " (too few samples: the interval holds " + Percent(c.confidence) + ")";
        out << std::left << std::setw(static_cast<int>(nameWidth)) << c.name << std::right << std::setw(10)
            << Fixed(c.oldMedian, 2) << std::setw(10) << Fixed(c.newMedian, 2) << std::setw(9)
            << Fixed(c.ratio, 3) << std::setw(16) << interval << "  " << verdict << "\n";
    }
}

void WriteWarnings(const std::vector<std::string>& warnings, std::ostream& err)
{
    for (const std::string& w : warnings)
        err << "trilab-cli: warning: " << OneLine(w) << "\n";
}

int CompareWithSaved(const std::vector<std::string>& files, ReadSavedRunFunction read,
                     const std::function<analysis::TimedRun()>& runNow, const std::string& format, Streams io)
{
    // The old run is read before runNow can start, so a saved file that makes read throw costs no
    // time measuring.
    const analysis::TimedRun oldRun = read(files.at(0), "--compare");
    // With two files nothing is measured: runNow is not called.
    analysis::TimedRun newRun = files.size() == 2 ? read(files[1], "--compare") : runNow();
    std::vector<std::string> warnings;
    // Moving the warnings out also leaves newRun without any when ComparisonWarnings gets it
    // below.
    if (files.size() == 1)
        warnings = std::exchange(newRun.warnings, {}); // said by the run; repeated in the output
    const std::vector<analysis::Comparison> comparisons = analysis::CompareRuns(oldRun.rows, newRun.rows);
    const std::vector<std::string> comparing = analysis::ComparisonWarnings(oldRun, newRun, comparisons);
    // Only the comparison's own warnings go to the error stream here, before the two lists are
    // joined; writing the joined list would say the run's warnings twice.
    WriteWarnings(comparing, io.err);
    warnings.insert(warnings.end(), comparing.begin(), comparing.end());
    WriteComparison(oldRun, newRun, comparisons, warnings, format, io.out);
    // The verdicts do not affect the exit code: a slower new run still ends in success.
    return kExitOk;
}

} // namespace cli

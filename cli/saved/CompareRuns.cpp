// Comparing a run with a saved one, or two saved runs: one flow for bench and study, and the
// comparison in each output format.

#include "saved/CompareRuns.h"

#include "Command.h"
#include "formats/Columns.h"
#include "formats/EnvironmentJson.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <utility>

namespace cli {

namespace {

// Rounds to `digits` decimals and keeps trailing zeros: Fixed(1.5, 3) gives "1.500".
std::string Fixed(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

// Without std::fixed, the precision counts significant digits and trailing zeros are dropped:
// 0.875 gives "87.5 %" and 0.5 gives "50 %".
std::string Percent(double share)
{
    std::ostringstream text;
    text << std::setprecision(3) << share * 100 << " %";
    return text.str();
}

} // namespace

namespace {

using analysis::Comparison;

// Every column of a comparison, for every format: a row is a method (bench) or a class and a
// method (study).
std::vector<Column<Comparison>> ComparisonColumns(const std::string& rowKind)
{
    // Pairs the unrounded value with its rounded text, so rounding for display loses nothing in
    // the cell. The columns capture this lambda by value because they outlive this call.
    const auto number = [](double value, int digits) { return Cell{value, Fixed(value, digits)}; };
    // A table, a column a line.
    // clang-format off
    return {
        {rowKind, rowKind, [](const Comparison& c) { return Cell{c.name, Quoted(c.name)}; }, kLeft},
        {"old ns", "old_median_ns", [=](const Comparison& c) { return number(c.oldMedian, 2); }},
        {"new ns", "new_median_ns", [=](const Comparison& c) { return number(c.newMedian, 2); }},
        {"", "old_samples", [](const Comparison& c) { return Cell{c.oldCount, ""}; }},
        {"", "new_samples", [](const Comparison& c) { return Cell{c.newCount, ""}; }},
        {"ratio", "ratio", [=](const Comparison& c) { return number(c.ratio, 3); }},
        {"95% interval", "",
         [](const Comparison& c) { return Cell{nullptr, Fixed(c.low, 3) + "-" + Fixed(c.high, 3)}; }},
        {"", "ci95_low", [](const Comparison& c) { return Cell{c.low, ""}; }},
        {"", "ci95_high", [](const Comparison& c) { return Cell{c.high, ""}; }},
        {"", "confidence", [](const Comparison& c) { return Cell{c.confidence, ""}; }},
        {"", "p_value", [](const Comparison& c) { return Cell{c.pValue, ""}; }},
        {"", "exact", [](const Comparison& c) { return Cell{c.exact, ""}; }},
        {"verdict", "verdict",
         [](const Comparison& c) {
             std::string shown = analysis::Describe(c.verdict);
             // The tolerance keeps a confidence that rounding left a hair under 0.95 from being
             // reported as too low. At 0.9 the verdict gains " (too few samples: the interval
             // holds 90 %)".
             if (c.confidence < 0.95 - 1e-9)
                 shown += " (too few samples: the interval holds " + Percent(c.confidence) + ")";
             // The note goes into the shown text only; the cell's value stays the bare verdict, so
             // it can be matched exactly.
             return Cell{analysis::Describe(c.verdict), shown};
         },
         kLeft},
    };
    // clang-format on
}

} // namespace

// Only the JSON branch writes `warnings`. For the other formats the caller has to have put them on
// standard error, as CompareWithSaved does.
void WriteComparison(const analysis::TimedRun& oldRun, const analysis::TimedRun& newRun,
                     const std::vector<analysis::Comparison>& comparisons, double noiseBand,
                     const std::vector<std::string>& warnings, OutputFormat format, std::ostream& out)
{
    // One column list serves all three branches, so a column added there reaches every writer. The
    // first column is headed by the new run's row kind.
    const std::vector<Column<Comparison>> columns = ComparisonColumns(newRun.rowKind);
    if (format == OutputFormat::Json) {
        nlohmann::json j;
        j["old"] = {{"source", oldRun.source}, {"environment", EnvironmentJson(oldRun.environment)}};
        j["new"] = {{"source", newRun.source}, {"environment", EnvironmentJson(newRun.environment)}};
        j["estimate"] = "hodges_lehmann_ratio";
        j["noise_band"] = noiseBand;
        j["methods"] = JsonRows<Comparison>(columns, comparisons);
        j["warnings"] = warnings;
        out << JsonText(j) << "\n";
    } else if (format == OutputFormat::Csv) {
        WriteCsvRows<Comparison>(columns, comparisons, out);
    } else {
        std::ostringstream text;
        text << "old: " << Quoted(oldRun.source) << "\nnew: " << Quoted(newRun.source) << "\n"
             << "ratio: new over old, the median of the ratios of their samples (Hodges-Lehmann), with its\n"
                "95% interval from the Mann-Whitney statistic; ns per check in thread CPU time. Faster or\n"
                "slower: the whole interval beyond "
             << Fixed(noiseBand * 100, 1)
             << " % of 1 (--noise-band); within noise: the interval excludes 1\n"
                "but reaches into that band; no significant change: the interval holds 1\n\n";
        WriteTextLines(text.str(), format, out);
        WriteTableRows<Comparison>(columns, comparisons, out, format);
    }
}

// Kinds that carry data are worded here and return inside the switch; Stated breaks out of it and
// its own text is returned unchanged.
std::string WarningText(const analysis::ComparisonWarning& warning)
{
    using Kind = analysis::ComparisonWarning::Kind;
    switch (warning.kind) {
    case Kind::Stated:
        break;
    case Kind::DifferentCondition: {
        // What to give both runs: bench's inputs are its triangle and points, study's its seed.
        const std::string_view c = warning.condition;
        // The keys are those under which the saved-run readers store conditions. Any key not named
        // here gets bench's remedy, so a new study condition needs a branch of its own. "threads"
        // gives "the runs timed different threads: give both the same --threads".
        const std::string remedy = c == "seed" || c == "timed_cases"
                                       ? "give both the same --seed and --timed-cases"
                                   : c == "threads" ? "give both the same --threads"
                                                    : "give both the same --triangle and --point (or --seed)";
        return "the runs timed different " + warning.condition + ": " + remedy;
    }
    case Kind::DifferentPointOrders: {
        const auto order = [](bool moving) {
            return moving ? "took a new point at every check"
                          : "repeated each point --checks times in a row, which a branch predictor learns";
        };
        // The std::string comes first because `order` returns a plain C string, and two of those
        // cannot be joined with +.
        return std::string("the runs timed different point orders: the old ") + order(warning.oldMoving) +
               ", the new " + order(warning.newMoving) + ": time both with --repeat-points or both without";
    }
    }
    return warning.text;
}

void WriteWarnings(const std::vector<std::string>& warnings, std::ostream& err)
{
    for (const std::string& w : warnings)
        err << "trilab-cli: warning: " << OneLine(w) << "\n";
}

// `files` must hold one or two paths: at(0) throws on an empty list. Errors from reading or
// running pass through to the caller before anything is written here.
int CompareWithSaved(const std::vector<std::string>& files, ReadSavedRunFunction read,
                     const std::function<analysis::TimedRun()>& runNow, double noiseBand, OutputFormat format,
                     Streams io)
{
    const analysis::TimedRun oldRun = read(files.at(0), "--compare");
    // A separate statement after the old run's read, so a refused old file throws before runNow
    // spends any time.
    analysis::TimedRun newRun = files.size() == 2 ? read(files[1], "--compare") : runNow();
    std::vector<std::string> warnings;
    // Moving the fresh run's warnings out hides them from ComparisonWarnings below, so they cannot
    // come back as comparison warnings and be printed a second time. With two files nothing is
    // moved.
    if (files.size() == 1)
        warnings = std::exchange(newRun.warnings, {}); // said by the run; repeated in the output
    // The 0.95 asked for here is repeated in the "95% interval" heading, the explanatory text and
    // the verdict's threshold; change them together.
    const std::vector<analysis::Comparison> comparisons =
        analysis::CompareRuns(oldRun.rows, newRun.rows, 0.95, noiseBand);
    std::vector<std::string> comparing;
    for (const analysis::ComparisonWarning& w : analysis::ComparisonWarnings(oldRun, newRun, comparisons))
        comparing.push_back(WarningText(w));
    WriteWarnings(comparing, io.err);
    // The output lists the run's own warnings first, then the comparison's; standard error got
    // only the latter.
    warnings.insert(warnings.end(), comparing.begin(), comparing.end());
    WriteComparison(oldRun, newRun, comparisons, noiseBand, warnings, format, io.out);
    // The verdict does not affect the status: a slower method still exits with success.
    return kExitOk;
}

// CLI11 keeps references to `files` and `noiseBand` and fills them while parsing, so both must
// outlive the parse. The band stays text, so that empty can mean not given and NoiseBand can check
// its spelling.
void AddCompareOptions(CLI::App& command, std::vector<std::string>& files, std::string& noiseBand,
                       std::string_view rows, std::string_view work)
{
    // The space in the type name matters to the manual page: Values in ManPage.cpp then prints it
    // once, not once per accepted file.
    command
        .add_option("--compare", files,
                    "Compare with a run saved by --format json: " + std::string(rows) +
                        " now over then, with its 95% interval and a verdict; with a second file, compare "
                        "the two saved runs without " +
                        std::string(work) +
                        " anything. A FIFO or a pipe is read as it is written, its first byte waited for "
                        "10 s at most; a device is refused")
        ->type_name("OLD.json [NEW.json]")
        ->expected(1, 2);
    command.add_option("--noise-band", noiseBand, NoiseBandHelp())->type_name("PERCENT");
}

void CheckCompareOptions(const CLI::App& command, const std::vector<std::string>& files,
                         const std::string& noiseBand)
{
    if (files.size() == 2) // nothing is run: an option for the run would be ignored
        RefuseOptionsExcept(command, {"--compare", "--format", "--noise-band"},
                            "when --compare names two saved runs");
    // An empty string counts as the option not being given.
    if (files.empty() && !noiseBand.empty())
        throw UsageError("--noise-band is used only with --compare");
}

// Turns "2.5" into 0.025. Empty text is refused, so a caller must choose the default itself when
// the option is absent.
double NoiseBand(const std::string& text)
{
    double percent = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), percent);
    // The negated range test also refuses NaN, for which both comparisons are false. The character
    // test refuses spellings from_chars accepts, such as "1e1" or "-0", and the end test refuses
    // trailing text, as in "5%". "99.9" passes, "100" does not.
    if (error != std::errc{} || end != text.data() + text.size() || !(percent >= 0 && percent < 100) ||
        text.find_first_not_of("0123456789.") != std::string::npos)
        throw UsageError("--noise-band must be a percentage from 0 to below 100, such as 5 or 2.5");
    return percent / 100;
}

std::string NoiseBandHelp()
{
    // The default is taken from the constant, so the help follows it. It is shown without
    // decimals, so a default that is not a whole percent would appear rounded.
    return "With --compare: a change whose 95% interval does not lie wholly beyond this many percent of "
           "1 is within noise, whatever the test says (default " +
           Fixed(analysis::kDefaultNoiseBand * 100, 0) + ")";
}

} // namespace cli

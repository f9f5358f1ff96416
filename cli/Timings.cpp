/*
 * Reads runs saved as JSON by bench and study, and writes how a new run's times compare with an
 * old one's. A file is read whole, parsed, and turned into a SavedRun of named samples, the
 * environment, the conditions and the warnings; bench and study differ only in where their rows
 * lie and how these are named. CompareAndWrite then pairs two such runs, gathers the warnings and
 * writes JSON, CSV or a table. Reading is strict about the samples, where a fault is a UsageError,
 * and lenient about the environment, where a missing field is left blank. EnvironmentJson and
 * EnvironmentFromJson must agree on their keys, since one reads what the other wrote.
 */
#include "Timings.h"

#include "Command.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace cli {

namespace {

// A saved run is a few megabytes at most (100 000 points); more is not one, and reading on
// would only fill memory (/dev/zero).
constexpr std::size_t kMaxSavedRunBytes = 64u << 20;

// bench's own bound on --repetitions. The comparison forms every pair of samples, so a file
// with millions would take gigabytes.
constexpr std::size_t kMaxSamplesPerRow = 1000;

// Four digits with leading zeros, so 0x37f is written "0x037f". The fill and the width matter only
// for the number, which is the one item after setw.
std::string Hex(std::uint16_t word)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::setw(4) << std::setfill('0') << word;
    return text.str();
}

// The text under `key`, or an empty string when the key is missing, null or of another type. Since
// EnvironmentJson writes null for an unknown text, the two give back the same empty string after a
// save and a read.
std::string StringOr(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The number under `key`, or `otherwise` when it is missing or not a number.
double NumberOr(const nlohmann::json& json, const char* key, double otherwise)
{
    const auto found = json.find(key);
    return found != json.end() && found->is_number() ? found->get<double>() : otherwise;
}

// Returns a reference, either into `json`, which must then outlive its use, or to one shared empty
// object. With the empty object, lookups nested below a missing section simply find nothing, so
// callers need no test at each level.
const nlohmann::json& ObjectOr(const nlohmann::json& json, const char* key)
{
    static const nlohmann::json empty = nlohmann::json::object();
    const auto found = json.find(key);
    return found != json.end() && found->is_object() ? *found : empty;
}

// The whole file, through pipes and FIFOs too; the system's reason when it cannot be read.
std::string ReadFile(const std::string& path, std::string_view option)
{
    // Opening a FIFO for reading waits here until something opens it for writing. O_CLOEXEC keeps
    // the descriptor out of programs this process may start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw UsageError(std::string(option) + ": cannot read " + path + ": " + std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; it is not a failure, so the read is
        // tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Kept before close, which may overwrite errno and so change the reason reported.
            const int error = errno;
            ::close(fd);
            throw UsageError(std::string(option) + ": cannot read " + path + ": " + std::strerror(error));
        }
        // Zero means the end of a file, or for a pipe that its last writer has closed it. A short
        // read is not the end, which is why the loop goes on until it sees 0.
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each piece, so an endless source is stopped at most one buffer of 64 KiB
        // past the limit. A size asked for beforehand would say nothing about a pipe or a device.
        if (text.size() > kMaxSavedRunBytes) {
            ::close(fd);
            throw UsageError(std::string(option) + ": " + path + " is larger than a saved run can be");
        }
    }
    ::close(fd);
    return text;
}

// Always `digits` decimals, so that the figures of a column line up: 1.5 with 3 digits gives
// "1.500".
std::string Fixed(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

// Three significant digits, not three decimals: 0.9 gives "90 %" and 0.8765 gives "87.7 %".
std::string Percent(double share)
{
    std::ostringstream text;
    text << std::setprecision(3) << share * 100 << " %";
    return text.str();
}

} // namespace

// The environment as both commands save it. A text that may be unknown becomes null instead of an
// empty string. The x87 precision and rounding are there for the reader; EnvironmentFromJson takes
// back only the control word.
nlohmann::json EnvironmentJson(const analysis::Environment& e)
{
    const auto textOrNull = [](const std::string& text) {
        return text.empty() ? nlohmann::json() : nlohmann::json(text);
    };
    return {
        {"cpu",
         {{"model", textOrNull(e.cpuModel)},
          {"logical_cores", e.logicalCores},
          {"governor", textOrNull(e.governor)}}},
        {"kernel", textOrNull(e.kernel)},
        {"compiler",
         {{"id", e.compiler},
          {"build_type", e.buildType},
          {"flags", e.flags},
          {"geometry_flags", e.geometryFlags}}},
        {"libraries", e.libraries},
        {"clock",
         {{"name", e.clock},
          {"resolution_ns", e.clockResolutionNs},
          {"steady_clock_resolution_ns", e.steadyClockResolutionNs}}},
        {"cpu_share", e.cpuShare},
        {"x87",
         {{"control_word", Hex(e.x87.word)},
          {"precision", e.x87.Precision()},
          {"rounding", e.x87.Rounding()}}},
    };
}

// The reverse of EnvironmentJson, for files that may be incomplete or edited. Nothing here is
// refused: what is missing or of the wrong type becomes an empty text or 0, so that a run with
// usable samples can still be compared.
analysis::Environment EnvironmentFromJson(const nlohmann::json& json)
{
    analysis::Environment e;
    const nlohmann::json& cpu = ObjectOr(json, "cpu");
    e.cpuModel = StringOr(cpu, "model");
    const double cores = NumberOr(cpu, "logical_cores", 0);
    // Converting a double that does not fit an unsigned is undefined in C++, so the range is
    // tested first. A negative number or one of a million or more becomes 0.
    e.logicalCores = cores >= 0 && cores < 1e6 ? static_cast<unsigned>(cores) : 0;
    e.governor = StringOr(cpu, "governor");
    e.kernel = StringOr(json, "kernel");
    const nlohmann::json& compiler = ObjectOr(json, "compiler");
    e.compiler = StringOr(compiler, "id");
    e.buildType = StringOr(compiler, "build_type");
    e.flags = StringOr(compiler, "flags");
    e.geometryFlags = StringOr(compiler, "geometry_flags");
    // Entries that are not texts are skipped, and the rest keep their order.
    if (const auto libraries = json.find("libraries"); libraries != json.end() && libraries->is_array())
        for (const nlohmann::json& library : *libraries)
            if (library.is_string())
                e.libraries.push_back(library.get<std::string>());
    const nlohmann::json& clock = ObjectOr(json, "clock");
    e.clock = StringOr(clock, "name");
    e.clockResolutionNs = NumberOr(clock, "resolution_ns", 0);
    e.steadyClockResolutionNs = NumberOr(clock, "steady_clock_resolution_ns", 0);
    e.cpuShare = NumberOr(json, "cpu_share", 0);
    const std::string word = StringOr(ObjectOr(json, "x87"), "control_word");
    // With base 16, strtoul accepts the "0x" that Hex writes, so "0x037f" comes back as the same
    // word. Without a saved word the field keeps the value it was constructed with.
    if (!word.empty())
        e.x87.word = static_cast<std::uint16_t>(std::strtoul(word.c_str(), nullptr, 16));
    return e;
}

// The environment on one line. The governor and the flags appear only when known, while an unknown
// CPU is said to be unknown.
std::string EnvironmentLine(const analysis::Environment& e)
{
    std::ostringstream line;
    line << (e.cpuModel.empty() ? "unknown CPU" : e.cpuModel) << ", " << e.logicalCores << " cores";
    if (!e.governor.empty())
        line << " (" << e.governor << ")";
    // Keeps the text up to its second space: "Linux 6.1.0 #1 SMP" becomes "Linux 6.1.0". With
    // fewer than two spaces the inner or outer search returns npos, and the whole text is kept;
    // npos + 1 wraps to 0, so a text without a space is just searched again from its start.
    const std::string kernel = e.kernel.substr(0, e.kernel.find(' ', e.kernel.find(' ') + 1));
    line << ", " << kernel << "; " << e.compiler << ", " << e.buildType;
    if (!e.flags.empty())
        line << " " << e.flags;
    line << "; x87 " << e.x87.Precision() << ", " << e.x87.Rounding();
    return line.str();
}

namespace {

// A row's "samples_ns", or nothing where the row was not timed.
std::optional<analysis::NamedSamples> SamplesOf(const nlohmann::json& row, const std::string& name,
                                                const std::string& where)
{
    // A missing key means the row was not timed, which is normal; a key with anything but an array
    // is an error.
    const auto samples = row.find("samples_ns");
    if (samples == row.end())
        return std::nullopt;
    if (!samples->is_array())
        throw UsageError(where + ": " + name + "'s samples_ns is malformed");
    analysis::NamedSamples named{name, {}};
    for (const nlohmann::json& s : *samples) {
        // The comparison is made of ratios between samples, so a zero or a negative time would
        // spoil it. The type is tested first, because get<double> throws on a text or a null.
        if (!s.is_number() || !std::isfinite(s.get<double>()) || s.get<double>() <= 0)
            throw UsageError(where + ": " + name + "'s samples_ns holds something not a positive number");
        named.samples.push_back(s.get<double>());
    }
    // At the limit two rows of 1000 samples form a million pairs, which is still manageable; the
    // number of pairs grows with the product of the two counts.
    if (named.samples.size() > kMaxSamplesPerRow)
        throw UsageError(where + ": " + name + " has more than " + std::to_string(kMaxSamplesPerRow) +
                         " samples, a run's most");
    return named;
}

// Warnings are optional in a saved run. Those present are carried along, so that a doubt about the
// old run is repeated when it is compared.
void ReadWarnings(const nlohmann::json& json, SavedRun& run)
{
    if (const auto warnings = json.find("warnings"); warnings != json.end() && warnings->is_array())
        for (const nlohmann::json& w : *warnings)
            if (w.is_string())
                run.warnings.push_back(w.get<std::string>());
}

nlohmann::json ParseFile(const std::string& path, std::string_view option)
{
    const std::string text = ReadFile(path, option);
    // parse_error derives from the library's general exception, so its handler has to stand first,
    // or the byte position would be lost to the general one.
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw UsageError(std::string(option) + ": " + path + " is not JSON (at byte " +
                         std::to_string(e.byte) + ")");
    } catch (const nlohmann::json::exception& e) { // e.g. a number beyond double's range
        // The library's messages begin with an identifier in square brackets. The text after "] "
        // is the part of use to the person who gave the file.
        const std::string what = e.what();
        throw UsageError(std::string(option) + ": " + path +
                         " is JSON trilab-cli cannot read: " + what.substr(what.find("] ") + 2));
    }
}

} // namespace

// Turns a saved study into a run. `source` is the name shown for it and `option` the one that
// errors blame. One malformed class or row refuses the whole file, so that a comparison is not
// silently made on part of it.
SavedRun StudyRunFromJson(const nlohmann::json& json, const std::string& source, std::string_view option)
{
    const std::string where = std::string(option) + ": " + source;
    // The type is tested before the search and again below, so an array or a bare number as the
    // document gets the message about the wrong kind of file.
    const auto classes = json.is_object() ? json.find("classes") : json.end();
    if (!json.is_object() || classes == json.end() || !classes->is_array())
        throw UsageError(where + " is not a run of 'trilab-cli study --format json'");
    SavedRun run;
    run.source = source;
    run.rowKind = "class/method";
    for (const nlohmann::json& block : *classes) {
        const auto methods = block.is_object() ? block.find("methods") : block.end();
        const std::string className = block.is_object() ? StringOr(block, "class") : std::string();
        if (className.empty() || methods == block.end() || !methods->is_array())
            throw UsageError(where + ": a class's name or methods is malformed");
        for (const nlohmann::json& row : *methods) {
            const std::string method = row.is_object() ? StringOr(row, "method") : std::string();
            if (method.empty())
                throw UsageError(where + ": a row of " + className + " has no method");
            // A method occurs once in every class where it was timed, so the class is part of the
            // name; without it, rows of different classes would share one. An untimed row gives
            // nothing and is passed over.
            if (auto named = SamplesOf(row, className + "/" + method, where))
                run.rows.push_back(std::move(*named));
        }
    }
    // A study in which nothing was timed parses well but leaves nothing to compare.
    if (run.rows.empty())
        throw UsageError(where + " holds no samples_ns: save a run with 'trilab-cli study --format json'");
    run.environment = EnvironmentFromJson(ObjectOr(json, "environment"));
    run.conditions = nlohmann::json::object();
    // Only keys the file has are copied; ComparisonWarnings takes a key found in just one of the
    // runs as a difference.
    for (const char* key : {"seed", "timed_cases"})
        if (json.contains(key))
            run.conditions[key] = json[key];
    ReadWarnings(json, run);
    return run;
}

SavedRun ReadSavedStudy(const std::string& path, std::string_view option)
{
    return StudyRunFromJson(ParseFile(path, option), path, option);
}

// The same for a run of bench, whose rows lie directly under "methods" and are named by the method
// alone.
SavedRun RunFromJson(const nlohmann::json& json, const std::string& source, std::string_view option)
{
    const std::string where = std::string(option) + ": " + source;
    const auto methods = json.is_object() ? json.find("methods") : json.end();
    if (!json.is_object() || methods == json.end() || !methods->is_array())
        throw UsageError(where + " is not a run of 'trilab-cli bench --format json'");
    SavedRun run;
    run.source = source;
    for (const nlohmann::json& row : *methods) {
        // Comes before the check of the name, so an untimed row is passed over whatever else it
        // holds.
        if (!row.is_object() || !row.contains("samples_ns"))
            continue; // a row that was not timed
        const std::string name = StringOr(row, "method");
        if (name.empty())
            throw UsageError(where + ": a row's method or samples_ns is malformed");
        if (auto named = SamplesOf(row, name, where))
            run.rows.push_back(std::move(*named));
    }
    if (run.rows.empty())
        throw UsageError(where + " holds no samples_ns: save a run with 'trilab-cli bench --format json'");
    run.environment = EnvironmentFromJson(ObjectOr(json, "environment"));
    run.conditions = nlohmann::json::object();
    // What bench measured on. Times taken on another triangle, on other points or on other checks
    // are not the same measurement, and ComparisonWarnings says so.
    for (const char* key : {"triangle", "points", "checks"})
        if (json.contains(key))
            run.conditions[key] = json[key];
    ReadWarnings(json, run);
    return run;
}

SavedRun ReadSavedRun(const std::string& path, std::string_view option)
{
    return RunFromJson(ParseFile(path, option), path, option);
}

// Collects the reasons to doubt a comparison: first the old run's own warnings, then the new
// run's, then differences of environment and of conditions, and last that nothing was compared. It
// only reports; the comparison is written all the same.
std::vector<std::string> ComparisonWarnings(const SavedRun& oldRun, const SavedRun& newRun,
                                            const std::vector<analysis::Comparison>& comparisons)
{
    std::vector<std::string> warnings;
    for (const std::string& w : oldRun.warnings)
        warnings.push_back("the old run: " + w);
    for (const std::string& w : newRun.warnings)
        warnings.push_back("the new run: " + w);
    for (const std::string& d : analysis::EnvironmentDifferences(oldRun.environment, newRun.environment))
        warnings.push_back(d + ": the ratios mix that change with the code's");
    struct Condition {
        const char* key;
        const char* remedy;
    };
    // One list serves both commands. A key that neither run has, such as "triangle" for two
    // studies, counts as equal and gives no warning.
    for (const auto& [key, remedy] :
         {Condition{"triangle", "give both the same --triangle and --point (or --seed)"},
          Condition{"points", "give both the same --triangle and --point (or --seed)"},
          Condition{"checks", "give both the same --triangle and --point (or --seed)"},
          Condition{"seed", "give both the same --seed and --timed-cases"},
          Condition{"timed_cases", "give both the same --seed and --timed-cases"}}) {
        const bool before = oldRun.conditions.contains(key), now = newRun.conditions.contains(key);
        // The first test settles the case where only one run has the key. The lookups come after
        // it because operator[] on a const JSON object requires the key to exist.
        if (before != now || (before && oldRun.conditions[key] != newRun.conditions[key]))
            warnings.push_back(std::string("the runs timed different ") + key + ": " + remedy);
    }
    if (comparisons.empty())
        warnings.push_back(newRun.rowKind == "method" ? "no method was timed in both runs"
                                                      : "no class and method was timed in both runs");
    return warnings;
}

// Writes the comparison in one of three formats. Of these only the JSON contains `warnings`; for
// the CSV and the table they are on standard error, where CompareAndWrite puts the ones about the
// comparison.
void WriteComparison(const SavedRun& oldRun, const SavedRun& newRun,
                     const std::vector<analysis::Comparison>& comparisons,
                     const std::vector<std::string>& warnings, const std::string& format, std::ostream& out)
{
    if (format == "json") {
        nlohmann::json j;
        j["old"] = {{"source", oldRun.source}, {"environment", EnvironmentJson(oldRun.environment)}};
        j["new"] = {{"source", newRun.source}, {"environment", EnvironmentJson(newRun.environment)}};
        j["estimate"] = "hodges_lehmann_ratio";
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
        j["warnings"] = warnings;
        out << j.dump(2) << "\n";
        return;
    }
    if (format == "csv") {
        out << newRun.rowKind
            << ",old_median_ns,new_median_ns,ratio,ci95_low,ci95_high,confidence,p_value,verdict\n";
        for (const analysis::Comparison& c : comparisons)
            out << c.name << "," << c.oldMedian << "," << c.newMedian << "," << c.ratio << "," << c.low << ","
                << c.high << "," << c.confidence << "," << c.pValue << "," << analysis::Describe(c.verdict)
                << "\n";
        return;
    }
    out << "old: " << oldRun.source << "\nnew: " << newRun.source << "\n"
        << "ratio: new over old, the median of the ratios of their samples (Hodges-Lehmann), with its\n"
           "95% interval from the Mann-Whitney statistic; ns per check in thread CPU time\n\n";
    // The first column is two wider than its longest entry, the heading included, so that names of
    // any length stay apart from the figures.
    std::size_t nameWidth = newRun.rowKind.size() + 2;
    for (const analysis::Comparison& c : comparisons)
        nameWidth = std::max(nameWidth, c.name.size() + 2);
    out << std::left << std::setw(static_cast<int>(nameWidth)) << newRun.rowKind << std::right
        << std::setw(10) << "old ns" << std::setw(10) << "new ns" << std::setw(9) << "ratio" << std::setw(16)
        << "95% interval"
        << "  verdict\n";
    for (const analysis::Comparison& c : comparisons) {
        std::string interval = Fixed(c.low, 3) + "-" + Fixed(c.high, 3);
        std::string verdict = analysis::Describe(c.verdict);
        // The small tolerance keeps a confidence that rounding put a hair below 0.95 from being
        // reported as too low. With few samples the interval may be unable to reach 95%; one that
        // holds 0.9 adds "the interval holds 90 %" to the verdict.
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
        err << "trilab-cli: warning: " << w << "\n";
}

// The last step for two runs already read or made. `earlier` holds warnings from before the
// comparison: they are not written to `err` here, only passed on with the new ones, ahead of them.
// It is taken by value because it is extended.
void CompareAndWrite(const SavedRun& oldRun, const SavedRun& newRun, std::vector<std::string> earlier,
                     const std::string& format, std::ostream& out, std::ostream& err)
{
    const std::vector<analysis::Comparison> comparisons = analysis::CompareRuns(oldRun.rows, newRun.rows);
    const std::vector<std::string> comparing = ComparisonWarnings(oldRun, newRun, comparisons);
    // Written before the comparison itself and to a separate stream, so that redirected output
    // stays valid JSON or CSV.
    WriteWarnings(comparing, err);
    earlier.insert(earlier.end(), comparing.begin(), comparing.end());
    WriteComparison(oldRun, newRun, comparisons, earlier, format, out);
}

} // namespace cli

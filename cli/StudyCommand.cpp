// trilab-cli study: every method against every class of input, its speed, its answers judged
// against the exact ones, and whether the order of the vertices changes them.

#include "Command.h"
#include "Progress.h"
#include "Timings.h"
#include "analysis/Environment.h"
#include "analysis/Study.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

// A billion points judged take some minutes on every core, and a billion timed checks about
// as long on one; the memory stays the same whatever the counts.
constexpr std::int64_t kMaxCases = 100'000'000;
constexpr std::int64_t kMaxTimedCases = 100'000;
constexpr std::int64_t kMaxRepetitions = 1'000;
constexpr std::int64_t kMaxPointsInAll = 1'000'000'000;
constexpr std::int64_t kMaxTimedChecks = 1'000'000'000;

constexpr auto kPointsPerCase = static_cast<std::int64_t>(analysis::kPointsPerCase);

struct StudyArgs {
    std::string cases = "100000";
    std::string timedCases = "256";
    std::string repetitions = "15";
    std::string seed = "1";
    std::string threads;
    std::string format = "table";
    std::string methods = "all";
    std::string classes = "all";
    std::vector<std::string> compare; // OLD.json, and NEW.json to compare saved runs only
};

// A product of counts, or a usage error that says which bound it exceeds.
std::int64_t Bounded(const std::vector<std::int64_t>& factors, std::int64_t max, const std::string& what)
{
    std::int64_t product = 1;
    for (const std::int64_t f : factors) {
        const std::optional<std::int64_t> next = CheckedProduct(product, f);
        if (!next || *next > max)
            throw UsageError(what + " must be at most " + std::to_string(max));
        product = *next;
    }
    return product;
}

analysis::StudyOptions Options(const StudyArgs& a)
{
    analysis::StudyOptions o;
    o.methods = MethodList(a.methods);
    o.classes = NamedRows(a.classes, analysis::InputClasses(), "--classes", "class", "classes");
    o.cases = Count(a.cases, "--cases", kMaxCases);
    o.timedCases = Count(a.timedCases, "--timed-cases", kMaxTimedCases);
    o.repetitions = static_cast<std::int32_t>(Count(a.repetitions, "--repetitions", kMaxRepetitions));
    o.seed = Seed(a.seed, "--seed");
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    const auto classes = static_cast<std::int64_t>(o.classes.size());
    const auto methods = static_cast<std::int64_t>(o.methods.size());
    Bounded({o.cases, kPointsPerCase, classes}, kMaxPointsInAll, "--cases x 8 points x the classes");
    Bounded(
        {std::min(o.timedCases, o.cases), kPointsPerCase, o.repetitions + std::int64_t{1}, methods, classes},
        kMaxTimedChecks, "--timed-cases x 8 points x (--repetitions + 1) x the methods x the classes");
    return o;
}

// The options in full, so that the run repeats even where the defaults change.
std::string CommandLine(const analysis::StudyOptions& o, const StudyArgs& a)
{
    auto names = [](const auto& items) {
        std::string list;
        for (const auto* item : items)
            list += (list.empty() ? "" : ",") + std::string(item->name);
        return list;
    };
    std::string line = "trilab-cli study --cases " + std::to_string(o.cases) + " --timed-cases " +
                       std::to_string(o.timedCases) + " --repetitions " + std::to_string(o.repetitions) +
                       " --seed " + std::to_string(o.seed) + " --methods " + names(o.methods) +
                       " --classes " + names(o.classes);
    if (o.threads > 0)
        line += " --threads " + std::to_string(o.threads);
    return line + " --format " + a.format;
}

std::string_view Describe(analysis::Family family)
{
    switch (family) {
    case analysis::Family::Test:
        return "test";
    case analysis::Family::Exact:
        return "exact";
    case analysis::Family::Peer:
        return "peer";
    }
    return "?";
}

std::string_view Describe(analysis::Input input)
{
    switch (input) {
    case analysis::Input::Float:
        return "float";
    case analysis::Input::Double:
        return "double";
    case analysis::Input::Integer:
        return "integer";
    }
    return "?";
}

std::int64_t Errors(const analysis::StudyCounts& c)
{
    return c.divisionByZero + c.invalidOperation + c.libraryError;
}

// Points judged right or wrong: all but the errors and the points the conversion moved.
std::int64_t Judged(const analysis::StudyCounts& c)
{
    return c.points - Errors(c) - c.inputRounding;
}

// A share that never shows 0% or 100% unless it is exactly that.
std::string Percent(std::int64_t part, std::int64_t whole)
{
    if (whole == 0)
        return "-";
    if (part == 0)
        return "0%";
    if (part == whole)
        return "100%";
    const double share =
        std::clamp(100.0 * static_cast<double>(part) / static_cast<double>(whole), 0.01, 99.99);
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << share << "%";
    return text.str();
}

std::string Ns(double ns)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(ns < 100 ? 1 : 0) << ns;
    return text.str();
}

nlohmann::json StudyJson(const analysis::StudyOptions& o, const StudyArgs& a,
                         const analysis::StudyResult& result, const analysis::Environment& environment,
                         const std::vector<std::string>& warnings)
{
    nlohmann::json j{{"command_line", CommandLine(o, a)},
                     {"trilab_version", TRILAB_VERSION},
                     {"libraries", analysis::LibraryVersions()},
                     {"seed", o.seed},
                     {"cases_per_class", o.cases},
                     {"points_per_case", kPointsPerCase},
                     {"timed_cases", std::min(o.timedCases, o.cases)},
                     {"repetitions", o.repetitions},
                     {"clock", "thread_cpu_time"},
                     {"cpu_share", result.cpuShare},
                     {"environment", EnvironmentJson(environment)},
                     {"warnings", warnings},
                     {"classes", nlohmann::json::array()}};
    for (const analysis::StudyBlock& block : result.blocks) {
        nlohmann::json rows = nlohmann::json::array();
        for (const analysis::StudyRow& row : block.rows) {
            const analysis::Method& m = *row.method;
            const analysis::StudyCounts& c = row.counts;
            nlohmann::json r{{"method", m.name},
                             {"caption", m.caption},
                             {"family", Describe(m.family)},
                             {"boundary_rule", analysis::Describe(m.boundary)},
                             {"input", Describe(m.input)},
                             {"library", m.library.empty() ? "trilab" : std::string(m.library)},
                             {"version", m.version ? m.version() : std::string(TRILAB_VERSION)},
                             {"points", c.points},
                             {"right", c.right},
                             {"rounding", c.rounding},
                             {"boundary_misses", c.boundary},
                             {"division_by_zero", c.divisionByZero},
                             {"invalid_operation", c.invalidOperation},
                             {"library_error", c.libraryError},
                             {"input_rounding", c.inputRounding},
                             {"order_inconsistent", c.orderInconsistent},
                             {"timed_checks", row.timedChecks},
                             {"ns_per_check", nullptr}};
            if (row.timedChecks > 0) {
                r["ns_per_check"] = {{"median", row.cpuNs.median},
                                     {"ci95_low", row.cpuNs.ciLow},
                                     {"ci95_high", row.cpuNs.ciHigh},
                                     {"min", row.cpuNs.min},
                                     {"max", row.cpuNs.max}};
                r["samples_ns"] = row.cpuSamples; // for study --compare
            }
            rows.push_back(std::move(r));
        }
        j["classes"].push_back({{"class", block.inputClass->name},
                                {"description", block.inputClass->description},
                                {"methods", std::move(rows)}});
    }
    return j;
}

void WriteCsv(const analysis::StudyResult& result, std::ostream& out)
{
    // The counts first and the times last: a script comparing runs cuts the times off.
    out << "class,method,family,boundary_rule,input,points,right,rounding,boundary_misses,division_by_zero,"
           "invalid_operation,library_error,input_rounding,order_inconsistent,timed_checks,ns_median,"
           "ns_ci95_low,ns_ci95_high\n";
    for (const analysis::StudyBlock& block : result.blocks)
        for (const analysis::StudyRow& row : block.rows) {
            const analysis::Method& m = *row.method;
            const analysis::StudyCounts& c = row.counts;
            out << block.inputClass->name << "," << m.name << "," << Describe(m.family) << ","
                << analysis::Describe(m.boundary) << "," << Describe(m.input) << "," << c.points << ","
                << c.right << "," << c.rounding << "," << c.boundary << "," << c.divisionByZero << ","
                << c.invalidOperation << "," << c.libraryError << "," << c.inputRounding << ","
                << c.orderInconsistent << "," << row.timedChecks << ",";
            if (row.timedChecks > 0)
                out << row.cpuNs.median << "," << row.cpuNs.ciLow << "," << row.cpuNs.ciHigh << "\n";
            else
                out << ",,\n";
        }
}

void WriteTable(const analysis::StudyOptions& o, const analysis::StudyResult& result, std::ostream& out)
{
    out << "study: " << o.cases << " cases of " << kPointsPerCase << " points in each class, seed " << o.seed
        << "; times over the first " << std::min(o.timedCases, o.cases) << " cases, " << o.repetitions
        << " samples\n"
        << "ns: median thread CPU time per check, with its 95% confidence interval\n"
        << "right: share of the points judged (all but errors and input)\n"
        << "rounding, boundary: wrong inside or outside; wrong on an edge or at a vertex\n"
        << "div/0, invalid, library: the errors raised instead of an answer\n"
        << "input: float inputs whose exact class the conversion changed, not judged\n"
        << "order: share of points whose answer changes when the vertices are rotated or reversed\n"
        << "* open boundary: an edge or a vertex is outside; the others count it inside\n";
    if (result.cpuShare < 0.9)
        out << "the timing thread had " << std::llround(result.cpuShare * 100)
            << "% of a CPU: the machine was busy; ratios hold better than times\n";
    for (const analysis::StudyBlock& block : result.blocks) {
        out << "\n"
            << block.inputClass->name << ": " << block.inputClass->description << "\n"
            << std::left << std::setw(18) << "method" << std::right << std::setw(6) << "ns" << std::setw(12)
            << "95% CI" << std::setw(8) << "right" << std::setw(9) << "rounding" << std::setw(9) << "boundary"
            << std::setw(7) << "div/0" << std::setw(8) << "invalid" << std::setw(8) << "library"
            << std::setw(7) << "input" << std::setw(7) << "order"
            << "\n";
        for (const analysis::StudyRow& row : block.rows) {
            const analysis::Method& m = *row.method;
            const analysis::StudyCounts& c = row.counts;
            const bool timed = row.timedChecks > 0;
            out << std::left << std::setw(18)
                << std::string(m.name) + (m.boundary == analysis::Boundary::Open ? "*" : "") << std::right
                << std::setw(6) << (timed ? Ns(row.cpuNs.median) : "-") << std::setw(12)
                << (timed ? Ns(row.cpuNs.ciLow) + "-" + Ns(row.cpuNs.ciHigh) : "-") << std::setw(8)
                << Percent(c.right, Judged(c)) << std::setw(9) << c.rounding << std::setw(9) << c.boundary
                << std::setw(7) << c.divisionByZero << std::setw(8) << c.invalidOperation << std::setw(8)
                << c.libraryError << std::setw(7)
                << (m.input == analysis::Input::Float ? std::to_string(c.inputRounding) : "-") << std::setw(7)
                << Percent(c.orderInconsistent, c.points) << "\n";
        }
    }
}

int Study(const StudyArgs& a, Streams io)
{
    // Saved runs are read before any work, so that a bad file is a usage error at once.
    const bool compare = !a.compare.empty();
    const SavedRun oldRun = compare ? ReadSavedStudy(a.compare[0], "--compare") : SavedRun{};
    if (a.compare.size() == 2) {
        CompareAndWrite(oldRun, ReadSavedStudy(a.compare[1], "--compare"), {}, a.format, io.out, io.err);
        return kExitOk;
    }

    const analysis::StudyOptions options = Options(a);
    analysis::StudyResult result;
    {
        Progress progress(io.err, io.errIsTerminal, "study", analysis::StudyUnits(options));
        result = analysis::RunStudy(options, [&progress](std::int64_t done) { progress.Add(done); });
    }
    const analysis::Environment environment =
        analysis::CurrentEnvironment(result.cpuShare, result.x87ControlWord);
    // In the JSON and, when comparing, on stderr; the table says what it must about a busy machine.
    const std::vector<std::string> warnings = analysis::EnvironmentWarnings(environment);
    const nlohmann::json json = StudyJson(options, a, result, environment, warnings);
    if (compare) {
        SavedRun newRun = StudyRunFromJson(json, "this run", "study");
        newRun.warnings.clear(); // added to the output below
        WriteWarnings(warnings, io.err);
        CompareAndWrite(oldRun, newRun, warnings, a.format, io.out, io.err);
        return kExitOk;
    }
    if (a.format == "json")
        io.out << json.dump(2) << "\n";
    else if (a.format == "csv")
        WriteCsv(result, io.out);
    else
        WriteTable(options, result, io.out);
    return kExitOk;
}

} // namespace

CommandRun AddStudyCommand(CLI::App& app)
{
    auto a = std::make_shared<StudyArgs>();
    CLI::App* study = app.add_subcommand(
        "study", "Every method on every class of input: its speed, its answers against the exact ones, and "
                 "whether the order of the vertices changes them");
    study
        ->add_option("--cases", a->cases,
                     "Cases of each class, a triangle and 8 points each, judged on every core (default "
                     "100000, at most " +
                         std::to_string(kMaxCases) + ")")
        ->type_name("N");
    study
        ->add_option("--timed-cases", a->timedCases,
                     "The first cases of each class timed, on one thread (default 256, at most " +
                         std::to_string(kMaxTimedCases) + ")")
        ->type_name("N");
    study
        ->add_option("--repetitions", a->repetitions,
                     "Timed samples of each method and class (default 15, at most " +
                         std::to_string(kMaxRepetitions) + ")")
        ->type_name("N");
    study->add_option("--seed", a->seed, "Seed, 0 to 2^64-1 (default 1)")->type_name("SEED");
    study->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    study
        ->add_option("--classes", a->classes,
                     "Classes of input, separated by commas, or all (default: all): " +
                         RowNames(analysis::InputClasses()))
        ->type_name("LIST");
    study
        ->add_option("--threads", a->threads,
                     "Threads to count in, 1 for none beside the main one (default: every core; at most " +
                         std::to_string(kMaxThreads) +
                         "); the counts are the same for any number, and the times are taken on one")
        ->type_name("N");
    study
        ->add_option("--compare", a->compare,
                     "Compare with a run saved by --format json: each class and method's time now over then, "
                     "with its 95% interval and a verdict; with a second file, compare the two saved runs "
                     "without running anything")
        ->type_name("OLD.json [NEW.json]")
        ->expected(1, 2);
    study->add_option("--format", a->format, "table, csv or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"table", "csv", "json"}));
    study->footer("--cases x 8 points x the classes is at most " + std::to_string(kMaxPointsInAll) +
                  "; --timed-cases x 8 points x (--repetitions + 1) x the methods x the classes is at most " +
                  std::to_string(kMaxTimedChecks) +
                  ". At the defaults a run takes well under a minute on two cores.");
    return [a](Streams io) { return Study(*a, io); };
}

} // namespace cli

// trilab-cli study: every method against every class of input, its speed, its answers judged
// against the exact ones, and whether the order of the vertices changes them.

#include "Command.h"
#include "Progress.h"
#include "StudyArgs.h"
#include "StudyExamples.h"
#include "CompareRuns.h"
#include "EnvironmentJson.h"
#include "OutputFormat.h"
#include "SavedRuns.h"
#include "analysis/Environment.h"
#include "analysis/Study.h"
#include "analysis/UserClass.h"
#include "trilab/Version.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

namespace cli {

namespace {

// Runs each chosen method over each class of input and writes speed, correctness and order
// dependence as a table, CSV or JSON, or compares the times with saved runs. The lambda from
// AddStudyCommand checks the compare options and calls Study. RunNow turns the option text into a
// StudyRun, which holds the options, result, environment and warnings together. That run goes
// either to one of the three writers or, reduced by Timed to names and samples, to the comparison.
// The writers take their rows from ShownRows, where a row without a method is the loop timed
// alone.
constexpr auto kPointsPerCase = static_cast<std::int64_t>(analysis::kPointsPerCase);
constexpr const char* kLoopCaption =
    "the loop alone: eight conversions and a call of a test that does nothing";

// The study's own options sit in run and are checked only when RunNow converts them. A compare
// that is not empty switches Study from writing results to comparing times.
struct StudyCommandArgs {
    StudyArgs run;
    OutputFormat format = OutputFormat::Table;
    std::vector<std::string> compare; // OLD.json, and NEW.json to compare saved runs only
    std::string noiseBand;            // percent; the default when empty
};

// The threads the study ran on: those asked for, or every core.
unsigned Threads(const analysis::StudyOptions& o)
{
    // hardware_concurrency may return 0 when the number of cores is unknown, so at least 1 is
    // reported.
    return o.threads > 0 ? static_cast<unsigned>(o.threads) : std::max(1u, std::thread::hardware_concurrency());
}

// The options in full, so that the run repeats even where the defaults change.
std::string CommandLine(const analysis::StudyOptions& o, const StudyCommandArgs& a)
{
    // The format is added to the study's options; --compare and --noise-band are left out, so the
    // line repeats the measurement and not a comparison.
    return "trilab-cli study" + StudyOptionsText(o) + " --format " + std::string(FormatName(a.format));
}

std::string_view Describe(analysis::Family family)
{
    // Without a default case, compilers can warn when a new Family value is not handled. The
    // return after the switch serves values outside the enumeration.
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

void AddTimes(const analysis::StudyRow& row, nlohmann::json& r)
{
    // The callers have already set ns_per_check to null, so a row that was not timed keeps that
    // null and has no samples_ns at all.
    if (row.timedChecks == 0)
        return;
    r["ns_per_check"] = {{"median", row.cpuNs.median},
                         {"ci95_low", row.cpuNs.ciLow},
                         {"ci95_high", row.cpuNs.ciHigh},
                         {"min", row.cpuNs.min},
                         {"max", row.cpuNs.max}};
    // The samples are saved beside their summary because a comparison works from the samples:
    // Timed hands over the same cpuSamples for a fresh run.
    r["samples_ns"] = row.cpuSamples; // for study --compare
}

// How many of a case's triangles claim each point: none, one, or two and more.
nlohmann::json SeamsJson(const analysis::SeamCounts& s)
{
    return {
        {"points", s.points}, {"cracks", s.cracks}, {"overlaps", s.overlaps}, {"watertight", s.watertight}};
}

// The loop alone has a time and nothing to count.
nlohmann::json LoopJson(const analysis::StudyRow& row)
{
    // The loop's object has no family, points or counts, so a reader of the JSON must not expect
    // those keys in each entry of methods.
    nlohmann::json r{{"method", analysis::kLoopRowName},
                     {"caption", kLoopCaption},
                     {"timed_checks", row.timedChecks},
                     {"ns_per_check", nullptr}};
    AddTimes(row, r);
    return r;
}

nlohmann::json StudyJson(const analysis::StudyOptions& o, const StudyCommandArgs& a,
                         const analysis::StudyResult& result, const analysis::Environment& environment,
                         const std::vector<std::string>& warnings)
{
    // timed_cases is what could really be timed: with 256 asked for but only 100 cases a class, it
    // says 100. The thread count is likewise the number resolved by Threads, not the 0 that stands
    // for every core.
    nlohmann::json j{{"command_line", CommandLine(o, a)},
                     {"trilab_version", TRILAB_VERSION},
                     {"libraries", analysis::LibraryVersions()},
                     {"seed", o.seed},
                     {"cases_per_class", o.cases},
                     {"points_per_case", kPointsPerCase},
                     {"timed_cases", std::min(o.timedCases, o.cases)},
                     {"threads", Threads(o)},
                     {"repetitions", o.repetitions},
                     {"clock", "thread_cpu_time"},
                     {"cpu_share", result.cpuShare},
                     {"environment", EnvironmentJson(environment)},
                     {"warnings", warnings},
                     {"classes", nlohmann::json::array()}};
    for (const analysis::StudyBlock& block : result.blocks) {
        nlohmann::json rows = nlohmann::json::array();
        // ShownRows yields pointers, and the method of a row may be null for the loop, so that
        // test must come before anything reads the method.
        for (const analysis::StudyRow* shown : analysis::ShownRows(block)) {
            const analysis::StudyRow& row = *shown;
            if (!row.method) {
                rows.push_back(LoopJson(row));
                continue;
            }
            const analysis::Method& m = *row.method;
            const analysis::StudyCounts& c = row.counts;
            // An empty library means the method is trilab's own, and a method without a version
            // function reports TRILAB_VERSION. ns_per_check starts as null and is replaced by
            // AddTimes if the row was timed.
            nlohmann::json r{{"method", m.name},
                             {"caption", m.caption},
                             {"family", Describe(m.family)},
                             {"boundary_rule", analysis::Describe(m.boundary)},
                             {"input", analysis::Describe(m.input)},
                             {"library", m.library.empty() ? "trilab" : std::string(m.library)},
                             {"version", m.version ? m.version() : std::string(TRILAB_VERSION)},
                             {"points", c.answers.Points()},
                             {"right", c.right},
                             {"input_rounding", c.inputRounding},
                             {"order_inconsistent", c.orderInconsistent},
                             {"timed_checks", row.timedChecks},
                             {"ns_per_check", nullptr}};
            // The JSON, the CSV and the table all take these counts from StudyCountColumns, so a
            // column added there appears in all three, under its key here and in the CSV and its
            // header in the table.
            for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
                r[std::string(column.key)] = column.count(c);
            // The seams key is there only for classes that have seams; its absence means the
            // question was not asked, not that the counts were zero.
            if (analysis::HasSeams(*block.inputClass))
                r["seams"] = SeamsJson(row.seams);
            AddTimes(row, r);
            r["examples"] = ExamplesJson(row);
            rows.push_back(std::move(r));
        }
        nlohmann::json c = {{"class", block.inputClass->name},
                            {"description", block.inputClass->description},
                            {"methods", std::move(rows)}};
        // The user's class is recognised by its address, not its name, so the options passed in
        // must be the ones whose class the result refers to. A drawn class that happened to share
        // the name would not be mistaken for it.
        if (o.userClass && block.inputClass == &o.userClass->inputClass) // not one of cases_per_class
            c["input"] = {{"file", o.userClass->source}, {"cases", block.inputClass->cases},
                          {"points", o.userClass->points}};
        j["classes"].push_back(std::move(c));
    }
    return j;
}

void WriteCsv(const analysis::StudyResult& result, std::ostream& out)
{
    // The counts first and the times last: a script comparing runs cuts the times off.
    const auto counts = analysis::StudyCountColumns();
    // Each row below must fill exactly these fields in this order. A field added here needs its
    // place in the loop's row, the method's row and the branch without seams.
    out << "class,method,family,boundary_rule,input,points,right";
    for (const analysis::StudyCountColumn& column : counts)
        out << "," << column.key;
    out << ",input_rounding,order_inconsistent,seam_points,cracks,overlaps,watertight,timed_checks,ns_median,"
           "ns_ci95_low,ns_ci95_high\n";
    for (const analysis::StudyBlock& block : result.blocks)
        for (const analysis::StudyRow* shown : analysis::ShownRows(block)) {
            const analysis::StudyRow& row = *shown;
            if (!row.method) { // a time and no counts
                // Empty fields keep the loop's row aligned: five from family to right, one for
                // each count column, and six from input_rounding to watertight. The seventh comma
                // of the last group opens timed_checks.
                out << block.inputClass->name << "," << analysis::kLoopRowName << ",,,,,"
                    << std::string(counts.size(), ',') << ",,,,,,," << row.timedChecks << ",";
                // A row that was not timed leaves its three time fields empty, so that a missing
                // time cannot be read as 0 ns.
                if (row.timedChecks > 0)
                    out << row.cpuNs.median << "," << row.cpuNs.ciLow << "," << row.cpuNs.ciHigh << "\n";
                else
                    out << ",,\n";
                continue;
            }
            const analysis::Method& m = *row.method;
            const analysis::StudyCounts& c = row.counts;
            out << block.inputClass->name << "," << m.name << "," << Describe(m.family) << ","
                << analysis::Describe(m.boundary) << "," << analysis::Describe(m.input) << ","
                << c.answers.Points() << "," << c.right;
            for (const analysis::StudyCountColumn& column : counts)
                out << "," << column.count(c);
            out << "," << c.inputRounding << "," << c.orderInconsistent << ",";
            // A class without seams leaves its four seam fields empty; the fourth comma opens
            // timed_checks.
            if (analysis::HasSeams(*block.inputClass))
                out << row.seams.points << "," << row.seams.cracks << "," << row.seams.overlaps << ","
                    << row.seams.watertight << ",";
            else
                out << ",,,,";
            out << row.timedChecks << ",";
            if (row.timedChecks > 0)
                out << row.cpuNs.median << "," << row.cpuNs.ciLow << "," << row.cpuNs.ciHigh << "\n";
            else
                out << ",,\n";
        }
}

// Under a class's rows, the points judged of the methods that could not judge them all (errors,
// input rounding), so that a share of all the points is read against what was judged:
// "judged of 800000 points: area 187, sides 187", wrapped within the table's 100 columns. Empty
// where every method judged every point.
std::string JudgedNote(const analysis::StudyBlock& block)
{
    std::vector<std::string> listed;
    std::int64_t points = 0;
    // The rows come from block.rows and not from ShownRows, and their method is read without a
    // test, so each of them must have one.
    for (const analysis::StudyRow& row : block.rows) {
        // Judged leaves out errors and moved points: of 800000 points with 799813 errors, 187
        // remain and the method is listed. One that judged them all is not.
        const std::int64_t judged = Judged(row.counts);
        points = std::max(points, row.counts.answers.Points());
        if (judged != row.counts.answers.Points())
            listed.push_back(std::string(row.method->name) + " " + std::to_string(judged));
    }
    // With nothing to list the result is empty, without even a newline, so WriteTable can print it
    // unconditionally.
    if (listed.empty())
        return {};
    // note gathers the whole text while line follows only the current line, whose length decides
    // the wrapping; the introduction counts towards the first line.
    std::string note = "judged of " + std::to_string(points) + " points:", line = note;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string item = " " + listed[i] + (i + 1 < listed.size() ? "," : "");
        // The item's leading space and its comma are counted too: at 95 characters, an item of 8
        // would reach 103 and moves to the next line. An item is never split, so one too long for
        // a line of its own would still exceed the limit.
        if (line.size() + item.size() > 100) {
            note += "\n ";
            line = " ";
        }
        note += item;
        line += item;
    }
    return note + "\n";
}

// Each point of a seam class asked of every triangle of its case's mesh: the shares of the
// points that none claims, two or more, and exactly one.
void WriteSeams(const analysis::StudyBlock& block, std::ostream& out)
{
    out << "\n"
        << block.inputClass->name
        << ": the triangles that claim each point of the mesh, as shares of the points\n"
        << std::left << std::setw(18) << "method" << std::setw(10) << "rule" << std::right << std::setw(9)
        << "cracks" << std::setw(10) << "overlaps" << std::setw(12) << "watertight"
        << "\n";
    // The method is read unchecked here as well, which block.rows allows and ShownRows would not:
    // the loop claims no points.
    for (const analysis::StudyRow& row : block.rows) {
        const analysis::SeamCounts& s = row.seams;
        // setw holds for one output only, while left and right persist, so each row sets its
        // alignment again. The widths 18, 10, 9, 10 and 12 must match those of the heading.
        out << std::left << std::setw(18) << row.method->name << std::setw(10)
            << analysis::Describe(row.method->boundary) << std::right << std::setw(9)
            << Percent(s.cracks, s.points) << std::setw(10) << Percent(s.overlaps, s.points) << std::setw(12)
            << Percent(s.watertight, s.points) << "\n";
    }
}

void WriteTable(const analysis::StudyOptions& o, const analysis::StudyResult& result, std::ostream& out)
{
    // The user's class is counted in o.classes, so it is discounted here: with that class alone, 1
    // > 1 is false and the line about drawn cases is left out; with three drawn ones beside it, 4
    // > 1 keeps it.
    const bool drawn = o.classes.size() > (o.userClass ? 1u : 0u);
    out << "study: ";
    if (o.userClass)
        out << o.userClass->points << " points of " << o.userClass->name << (drawn ? ", " : "");
    if (drawn)
        out << o.cases << " cases of " << kPointsPerCase << " points in each class drawn";
    out << ", seed " << o.seed << "; times over the first " << o.timedCases << " cases";
    // A user's class may have fewer cases than are to be timed: with 40 cases and 256 asked for,
    // the line adds that all 40 were timed.
    if (o.userClass && o.userClass->inputClass.cases < o.timedCases)
        out << " (all " << o.userClass->inputClass.cases << " of " << o.userClass->name << ")";
    out << ", " << o.repetitions << " samples\n"
        << "ns: median thread CPU time per check, with its 95% confidence interval\n"
        << "right: share of all the class's points where the answer is right\n"
        << "judged: below a class, how many points were judged (all but errors and input), where not all\n"
        << "rounding, boundary: wrong inside or outside; wrong on an edge or at a vertex\n"
        << "div/0, invalid, library: the errors raised instead of an answer\n"
        << "input: float inputs whose exact class the conversion changed, not judged\n"
        << "order: share of points whose answer changes when the vertices are rotated or reversed\n"
        << "* open boundary: an edge or a vertex is outside; the others count it inside\n"
        << "^ top-left rule: inside on a top or a left edge (y down) only, so that a mesh has no point "
           "twice\n"
        << "seams: of a point inside a mesh, a crack where no triangle claims it, an overlap where two or "
           "more\n";
    // cpuShare is a fraction of one CPU: 0.834 prints as 83%, while 0.9 and above say nothing.
    if (result.cpuShare < 0.9)
        out << "the timing thread had " << std::llround(result.cpuShare * 100)
            << "% of a CPU: the machine was busy; ratios hold better than times\n";
    for (const analysis::StudyBlock& block : result.blocks) {
        // The widths of this heading are repeated in both kinds of row below, so a change to one
        // has to be made in all three places. The count columns bring their own width.
        out << "\n"
            << block.inputClass->name << ": " << block.inputClass->description << "\n"
            << std::left << std::setw(18) << "method" << std::right << std::setw(6) << "ns" << std::setw(12)
            << "95% CI" << std::setw(8) << "right";
        for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
            out << std::setw(column.width) << column.header;
        out << std::setw(7) << "input" << std::setw(7) << "order"
            << "\n";
        for (const analysis::StudyRow* shown : analysis::ShownRows(block)) {
            const analysis::StudyRow& row = *shown;
            // Without timed checks there is no median or interval to show, so both time columns
            // get a dash instead of a zero.
            const bool timed = row.timedChecks > 0;
            if (!row.method) { // a time and no counts
                // The loop gives no answers, so its remaining columns hold dashes; they are still
                // written, one for each count column, to keep the columns in line.
                out << std::left << std::setw(18) << analysis::kLoopRowName << std::right << std::setw(6)
                    << (timed ? Ns(row.cpuNs.median) : "-") << std::setw(12)
                    << (timed ? Ns(row.cpuNs.ciLow) + "-" + Ns(row.cpuNs.ciHigh) : "-") << std::setw(8) << "-";
                for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
                    out << std::setw(column.width) << "-";
                out << std::setw(7) << "-" << std::setw(7) << "-"
                    << "\n";
                continue;
            }
            const analysis::Method& m = *row.method;
            const analysis::StudyCounts& c = row.counts;
            out << std::left << std::setw(18) << std::string(m.name) + std::string(analysis::Mark(m.boundary))
                << std::right << std::setw(6) << (timed ? Ns(row.cpuNs.median) : "-") << std::setw(12)
                << (timed ? Ns(row.cpuNs.ciLow) + "-" + Ns(row.cpuNs.ciHigh) : "-") << std::setw(8)
                << Percent(c.right, c.answers.Points());
            for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
                out << std::setw(column.width) << column.count(c);
            // Only a method that takes floats has its input converted, so the others show a dash:
            // a 0 would suggest that a conversion was made and moved nothing.
            out << std::setw(7) << (m.input == analysis::Input::Float ? std::to_string(c.inputRounding) : "-")
                << std::setw(7)
                << Percent(c.orderInconsistent, c.answers.Points()) << "\n";
        }
        // The note about judged points belongs to the rows just above it, so it is written before
        // the seam table starts a block of its own.
        out << JudgedNote(block);
        if (analysis::HasSeams(*block.inputClass))
            WriteSeams(block, out);
    }
}

// A study as the command makes it.
struct StudyRun {
    // The options stay with the result because the writers need both: StudyJson finds the user's
    // class by comparing a block's class with the one in these options.
    analysis::StudyOptions options;
    analysis::StudyResult result;
    analysis::Environment environment;
    std::vector<std::string> warnings; // in the JSON and, when comparing, on standard error; the
                                       // table says what it must about a busy machine
};

StudyRun RunNow(const StudyCommandArgs& a, Streams io)
{
    StudyRun run;
    // The options are converted before the progress display is created, so an option out of bounds
    // is reported without any progress on the terminal.
    run.options = StudyOptionsFrom(a.run);
    {
        // The block ends the life of the progress display as soon as the study is done, before
        // warnings or results are written. The callback refers to it and must not be kept beyond
        // RunStudy.
        Progress progress(io.err, io.errIsTerminal, "study", analysis::StudyUnits(run.options));
        run.result = analysis::RunStudy(run.options, [&progress](std::int64_t done) { progress.Add(done); });
    }
    // The environment is taken after the run because it includes two things the run measured, the
    // share of the CPU and the x87 control word; the warnings are then drawn from it.
    run.environment = analysis::CurrentEnvironment(run.result.cpuShare, run.result.x87ControlWord);
    run.warnings = analysis::EnvironmentWarnings(run.environment);
    return run;
}

// The study as a comparison reads it: a row for each class and method timed.
analysis::TimedRun Timed(const StudyRun& run)
{
    analysis::TimedRun timed;
    timed.source = "this run";
    timed.rowKind = "class/method";
    timed.environment = run.environment;
    // Rows that were not timed have no samples to compare and are skipped. The loop's row is kept
    // when timed, under the name RowName gives it, since an empty method cannot be asked for one.
    for (const analysis::StudyBlock& block : run.result.blocks)
        for (const analysis::StudyRow* row : analysis::ShownRows(block))
            if (row->timedChecks > 0)
                timed.rows.push_back({std::string(block.inputClass->name) + "/" + std::string(analysis::RowName(*row)),
                                      row->cpuSamples});
    // The conditions use the same keys and values as StudyJson, written as JSON text. They must
    // change together, or a fresh run would describe itself differently from a saved one made the
    // same way.
    timed.conditions["seed"] = nlohmann::json(run.options.seed).dump();
    timed.conditions["timed_cases"] = nlohmann::json(std::min(run.options.timedCases, run.options.cases)).dump();
    timed.conditions["threads"] = nlohmann::json(Threads(run.options)).dump();
    timed.warnings = run.warnings;
    return timed;
}

int Study(const StudyCommandArgs& a, Streams io)
{
    if (!a.compare.empty()) {
        // The study is passed as a function and not as a result, so that comparing two saved files
        // does not require a new run. Its warnings go to standard error, apart from the comparison
        // on standard output.
        const auto runNow = [&] {
            const StudyRun run = RunNow(a, io);
            WriteWarnings(run.warnings, io.err);
            return Timed(run);
        };
        // An empty noise band means the option was not given and selects the default; any other
        // text is parsed by NoiseBand.
        return CompareWithSaved(a.compare, ReadSavedStudy, runNow,
                                a.noiseBand.empty() ? analysis::kDefaultNoiseBand : NoiseBand(a.noiseBand), a.format,
                                io);
    }
    const StudyRun run = RunNow(a, io);
    // Only the JSON carries the whole list of warnings; the table tells of a busy machine from
    // cpuShare itself, and the CSV has no place for either.
    if (a.format == OutputFormat::Json)
        io.out << JsonText(StudyJson(run.options, a, run.result, run.environment, run.warnings)) << "\n";
    else if (a.format == OutputFormat::Csv)
        WriteCsv(run.result, io.out);
    else
        WriteTable(run.options, run.result, io.out);
    if (a.format == OutputFormat::Table && !a.run.examples.empty())
        io.out << ExamplesTable(run.result);
    return kExitOk;
}

} // namespace

CommandRun AddStudyCommand(CLI::App& app)
{
    // Parsing fills this object after the function has returned, through references the options
    // hold; the lambda's copy of the pointer keeps it alive.
    auto a = std::make_shared<StudyCommandArgs>();
    CLI::App* study = app.add_subcommand(
        "study", "Every method on every class of input: its speed, its answers against the exact ones, and "
                 "whether the order of the vertices changes them");
    AddStudyOptions(*study, a->run);
    AddExamplesOption(*study, a->run.examples);
    AddCompareOptions(*study, a->compare, a->noiseBand, "each class and method's time", "running");
    AddFormatOption(*study, a->format, kTableFormats);
    study->footer(
        "What it times: each method, and the loop alone (a test that does nothing), in a pass of its own "
        "over the first --timed-cases cases of each class, the methods in turn in every round; each round "
        "takes the checks in a new order, so that no branch predictor learns them and a method's time does "
        "not depend on the methods timed beside it. These are times at a point that keeps moving, as "
        "bench --moving-point takes them, not at bench's repeated point, which a branch predictor learns.\n" +
        StudyBounds() + " At the defaults a run takes well under a minute on two cores.");
    // The compare options are checked here and not at registration because their values exist only
    // after parsing, and before Study so that a bad combination costs no run. The subcommand is
    // owned by app, which must therefore outlive this function.
    return [a, study](Streams io) {
        CheckCompareOptions(*study, a->compare, a->noiseBand);
        return Study(*a, io);
    };
}

} // namespace cli

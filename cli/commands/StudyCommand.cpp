// trilab-cli study: every method against every class of input, its speed, its answers judged
// against the exact ones, and whether the order of the vertices changes them.

#include "Command.h"
#include "Progress.h"
#include "analysis/Environment.h"
#include "analysis/Study.h"
#include "analysis/UserClass.h"
#include "commands/StudyArgs.h"
#include "commands/StudyExamples.h"
#include "formats/Columns.h"
#include "formats/EnvironmentJson.h"
#include "formats/OutputFormat.h"
#include "saved/CompareRuns.h"
#include "saved/SavedRuns.h"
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

constexpr auto kPointsPerCase = static_cast<std::int64_t>(analysis::kPointsPerCase);

// What the parser fills and the command later runs on; AddStudyCommand keeps it in shared
// ownership between the two.
struct StudyCommandArgs {
    StudyArgs run;
    OutputFormat format = OutputFormat::Table;
    std::vector<std::string> compare; // OLD.json, and NEW.json to compare saved runs only
    std::string noiseBand;            // percent; the default when empty
};

// The threads the study ran on: those asked for, or every core.
unsigned Threads(const analysis::StudyOptions& o)
{
    // The standard lets hardware_concurrency return 0 where the number is unknown, and the max
    // turns that into 1.
    return o.threads > 0 ? static_cast<unsigned>(o.threads)
                         : std::max(1u, std::thread::hardware_concurrency());
}

// The options in full, so that the run repeats even where the defaults change.
std::string CommandLine(const analysis::StudyOptions& o, const StudyCommandArgs& a)
{
    // No space is needed after "study", because StudyOptionsText starts each option with one.
    return "trilab-cli study" + StudyOptionsText(o) + " --format " + std::string(FormatName(a.format));
}

// These words are values of the family column in the CSV and JSON, so changing one changes the
// data that scripts read. The loop's row leaves that column out, so "baseline" does not appear
// there.
std::string_view Describe(analysis::Family family)
{
    // There is no default case, which lets a compiler warn when an enumerator is added; the "?" is
    // reached only by a value outside those listed.
    switch (family) {
    case analysis::Family::Test:
        return "test";
    case analysis::Family::Exact:
        return "exact";
    case analysis::Family::Peer:
        return "peer";
    case analysis::Family::Baseline:
        return "baseline";
    }
    return "?";
}

// A row of a class's block: a method's, or the loop alone's, which has a time and no counts.
struct StudyLine {
    // Both pointers are borrowed from a StudyResult, which has to outlive every line made from it.
    const analysis::StudyBlock* block;
    const analysis::StudyRow* row;

    bool Loop() const { return row->method->family == analysis::Family::Baseline; }
    // Times and samples are read only behind this test. A row without timed checks shows "-" in
    // the table and leaves its times out of the data.
    bool Timed() const { return row->timedChecks > 0; }
};

// Every column of a row, for every format: the table's order is not CSV's, and JSON nests the
// times and the seams, so a few columns are the table's only or the data's only. The loop's
// row leaves every count out.
std::vector<Column<StudyLine>> StudyColumns()
{
    // A method's value, which the loop's row leaves out; the table shows "-" for it.
    const auto counted = [](auto of, auto shown) {
        // A cell holds the value for the data first and the table's text second, so a count can be
        // exact in one and a percentage in the other. Both functions are captured by value because
        // the returned one outlives this call.
        return [of, shown](const StudyLine& l) {
            if (l.Loop())
                return Cell{Absent(), "-"};
            return Cell{of(*l.row), shown(*l.row)};
        };
    };
    const auto text = [](auto of) {
        return [of](const StudyLine& l) {
            // The text is empty because these columns have no table header. `of` is called only
            // for a method's row, so the loop is never asked for a boundary rule or an input kind.
            return Cell{l.Loop() ? Absent() : nlohmann::json(std::string(of(*l.row->method))), ""};
        };
    };
    const auto json = [](std::string key, auto of) {
        // With the table header and the CSV name both empty, the value reaches the JSON alone,
        // under `key`.
        return Column<StudyLine>{"", "",
                                 [of](const StudyLine& l) {
                                     return Cell{of(l), ""};
                                 },
                                 kRight, std::move(key)};
    };
    // A time where the row was timed.
    const auto time = [](double analysis::Summary::*part) {
        // Takes a pointer to a member of Summary, so that the median, the interval's ends and the
        // extremes share one rule for untimed rows.
        return [part](const StudyLine& l) {
            return Cell{l.Timed() ? nlohmann::json(l.row->cpuNs.*part) : Absent(), ""};
        };
    };
    const auto seams = [](std::int64_t analysis::SeamCounts::*part) {
        return [part](const StudyLine& l) {
            // Two conditions must hold: the row is a method's and its class has seams. Without the
            // second, a class with no mesh would report zero cracks as if they had been looked
            // for.
            return Cell{!l.Loop() && analysis::HasSeams(*l.block->inputClass)
                            ? nlohmann::json(l.row->seams.*part)
                            : Absent(),
                        ""};
        };
    };
    // One list serves every format, so a column's place matters only to the formats that show it.
    // The ns and 95% CI columns stand early for the table, while the CSV gets its times from
    // separate columns near the end.
    std::vector<Column<StudyLine>> columns = {
        {"", "class",
         [](const StudyLine& l) {
             // The JSON key is empty because StudyJson puts the class's name on the object around
             // the rows.
             return Cell{std::string(l.block->inputClass->name), ""};
         },
         kRight, ""},
        {"method", "method",
         [](const StudyLine& l) {
             const analysis::Method& m = *l.row->method;
             if (l.Loop())
                 return Cell{std::string(m.name), std::string(m.name)};
             // The boundary mark goes into the table's text only, so the method's name in the data
             // stays plain and can serve as a key.
             return Cell{std::string(m.name), std::string(m.name) + std::string(analysis::Mark(m.boundary))};
         },
         Fixed(Align::Left, 18)},
        json("caption", [](const StudyLine& l) { return std::string(l.row->method->caption); }),
        {"ns", "",
         [](const StudyLine& l) {
             // The data value is null since the column is the table's alone; the median reaches
             // the CSV and JSON through ns_median further down.
             return Cell{nullptr, l.Timed() ? Ns(l.row->cpuNs.median) : "-"};
         },
         Fixed(Align::Right, 6), ""},
        {"95% CI", "",
         [](const StudyLine& l) {
             return Cell{nullptr, l.Timed() ? Ns(l.row->cpuNs.ciLow) + "-" + Ns(l.row->cpuNs.ciHigh) : "-"};
         },
         Fixed(Align::Right, 12), ""},
        {"", "family", text([](const analysis::Method& m) { return Describe(m.family); })},
        {"", "boundary_rule", text([](const analysis::Method& m) { return analysis::Describe(m.boundary); })},
        {"", "input", text([](const analysis::Method& m) { return analysis::Describe(m.input); })},
        json("library",
             [](const StudyLine& l) {
                 if (l.Loop())
                     return Absent();
                 const analysis::Method& m = *l.row->method;
                 // An empty library name marks one of trilab's own methods, which is written as
                 // "trilab" so that readers of the data need no special case.
                 return nlohmann::json(m.library.empty() ? "trilab" : std::string(m.library));
             }),
        json("version",
             [](const StudyLine& l) {
                 if (l.Loop())
                     return Absent();
                 const analysis::Method& m = *l.row->method;
                 // A method without a version function takes trilab's own version. The function is
                 // tested before the call, as calling an empty one would fail.
                 return nlohmann::json(m.version ? m.version() : std::string(TRILAB_VERSION));
             }),
        {"", "points",
         counted([](const analysis::StudyRow& r) { return r.counts.answers.Points(); },
                 [](const analysis::StudyRow&) { return std::string(); })},
        {"right", "right",
         counted(
             [](const analysis::StudyRow& r) { return r.counts.right; },
             [](const analysis::StudyRow& r) { return Percent(r.counts.right, r.counts.answers.Points()); }),
         Fixed(Align::Right, 8)},
    };
    // The columns come from the analysis side's list, so an entry added there appears here with no
    // further change. Each count function is copied into the lambdas, which live on after the
    // loop.
    for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
        columns.push_back(
            {std::string(column.header), std::string(column.key),
             counted([count = column.count](const analysis::StudyRow& r) { return count(r.counts); },
                     [count = column.count](const analysis::StudyRow& r) {
                         return std::to_string(count(r.counts));
                     }),
             Fixed(Align::Right, static_cast<std::size_t>(column.width))});
    // Kept apart from the first list so that these columns land after the counts added by the loop
    // above.
    const std::vector<Column<StudyLine>> rest = {
        {"input", "input_rounding",
         counted([](const analysis::StudyRow& r) { return r.counts.inputRounding; },
                 [](const analysis::StudyRow& r) {
                     // A method that takes another kind of input shows "-" in the table, where a 0
                     // would suggest that a conversion to float had been examined. The data keeps
                     // the number.
                     return r.method->input == analysis::Input::Float ? std::to_string(r.counts.inputRounding)
                                                                      : "-";
                 }),
         Fixed(Align::Right, 7)},
        {"order", "order_inconsistent",
         counted([](const analysis::StudyRow& r) { return r.counts.orderInconsistent; },
                 [](const analysis::StudyRow& r) {
                     // The share is of all the points, those not judged included, while the CSV
                     // and JSON carry the plain count.
                     return Percent(r.counts.orderInconsistent, r.counts.answers.Points());
                 }),
         Fixed(Align::Right, 7)},
        {"", "seam_points", seams(&analysis::SeamCounts::points), kRight, "seams.points"},
        {"", "cracks", seams(&analysis::SeamCounts::cracks), kRight, "seams.cracks"},
        {"", "overlaps", seams(&analysis::SeamCounts::overlaps), kRight, "seams.overlaps"},
        {"", "watertight", seams(&analysis::SeamCounts::watertight), kRight, "seams.watertight"},
        {"", "timed_checks",
         [](const StudyLine& l) {
             // Written for untimed rows too, as 0, which tells a reader of the data why their
             // times are missing.
             return Cell{l.row->timedChecks, ""};
         }},
        // null where the row was not timed; else an object of the times below.
        json("ns_per_check", [](const StudyLine& l) { return l.Timed() ? Absent() : nlohmann::json(); }),
        {"", "ns_median", time(&analysis::Summary::median), kRight, "ns_per_check.median"},
        {"", "ns_ci95_low", time(&analysis::Summary::ciLow), kRight, "ns_per_check.ci95_low"},
        {"", "ns_ci95_high", time(&analysis::Summary::ciHigh), kRight, "ns_per_check.ci95_high"},
        {"", "", time(&analysis::Summary::min), kRight, "ns_per_check.min"},
        {"", "", time(&analysis::Summary::max), kRight, "ns_per_check.max"},
        json("samples_ns", // for study --compare
             [](const StudyLine& l) { return l.Timed() ? nlohmann::json(l.row->cpuSamples) : Absent(); }),
        json("examples", [](const StudyLine& l) { return l.Loop() ? Absent() : ExamplesJson(*l.row); }),
    };
    columns.insert(columns.end(), rest.begin(), rest.end());
    return columns;
}

// The rows of a class's block as the outputs show them, the loop's among them.
std::vector<StudyLine> Lines(const analysis::StudyBlock& block)
{
    std::vector<StudyLine> lines;
    // The block travels with each row because the columns need the class's name and whether it has
    // seams, which the row does not hold.
    for (const analysis::StudyRow* row : analysis::ShownRows(block))
        lines.push_back({&block, row});
    return lines;
}

nlohmann::json StudyJson(const analysis::StudyOptions& o, const StudyCommandArgs& a,
                         const analysis::StudyResult& result, const analysis::Environment& environment,
                         const std::vector<std::string>& warnings)
{
    // The values written are those in effect rather than those typed: 256 timed cases with --cases
    // 100 are recorded as 100, and threads is the resolved number, never 0. Timed derives its
    // conditions by the same expressions.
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
    const std::vector<Column<StudyLine>> columns = StudyColumns();
    for (const analysis::StudyBlock& block : result.blocks) {
        nlohmann::json rows = JsonRows<StudyLine>(columns, Lines(block));
        nlohmann::json c = {{"class", block.inputClass->name},
                            {"description", block.inputClass->description},
                            {"methods", std::move(rows)}};
        // Compares addresses, not names: the block points at the very InputClass that
        // StudyOptionsFrom put into the class list. The extra object is needed because this class
        // has as many cases as its file, whatever cases_per_class says.
        if (o.userClass && block.inputClass == &o.userClass->inputClass) // not one of cases_per_class
            c["input"] = {{"file", o.userClass->source},
                          {"cases", block.inputClass->cases},
                          {"points", o.userClass->points}};
        j["classes"].push_back(std::move(c));
    }
    return j;
}

void WriteCsv(const analysis::StudyResult& result, std::ostream& out)
{
    // The counts first and the times last: a script comparing runs cuts the times off.
    const std::vector<Column<StudyLine>> columns = StudyColumns();
    // One header serves the whole output; the class column tells the blocks' rows apart.
    WriteCsvHeader<StudyLine>(columns, out);
    for (const analysis::StudyBlock& block : result.blocks)
        WriteCsvLines<StudyLine>(columns, Lines(block), out);
}

// Under a class's rows, the points judged of the methods that could not judge them all (errors,
// input rounding), so that a share of all the points is read against what was judged:
// "judged of 800000 points: area 187, sides 187", wrapped within the table's 100 columns. Empty
// where every method judged every point.
std::string JudgedNote(const analysis::StudyBlock& block)
{
    std::vector<std::string> listed;
    std::int64_t points = 0;
    for (const analysis::StudyRow& row : block.rows) {
        const std::int64_t judged = Judged(row.counts);
        // The maximum gives the class's number of points whichever row carries it, and stays 0 for
        // a block without rows.
        points = std::max(points, row.counts.answers.Points());
        if (judged != row.counts.answers.Points())
            listed.push_back(std::string(row.method->name) + " " + std::to_string(judged));
    }
    if (listed.empty())
        return {};
    // `note` gathers the whole text while `line` mirrors only the line being filled, so that its
    // length can be measured.
    std::string note = "judged of " + std::to_string(points) + " points:", line = note;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string item = " " + listed[i] + (i + 1 < listed.size() ? "," : "");
        // The comma is already part of the item and counts towards the width. With 95 characters
        // on the line, " sides 187" would make 105 and so moves to the next, which starts with two
        // spaces, one from the break and one from the item. An item too long for any line is still
        // written whole.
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
// points that none claims, two or more, and exactly one. A table of its own, of the same rows.
std::vector<Column<analysis::StudyRow>> SeamColumns()
{
    const auto share = [](std::int64_t analysis::SeamCounts::*part) {
        return [part](const analysis::StudyRow& r) {
            // The share is of the seam points, which are counted apart from the points that the
            // right column is measured against.
            return Cell{r.seams.*part, Percent(r.seams.*part, r.seams.points)};
        };
    };
    // These columns go to WriteTableRows alone, so they have no CSV names; the same counts reach
    // the CSV and JSON through StudyColumns.
    return {
        {"method", "",
         [](const analysis::StudyRow& r) {
             return Cell{nullptr, std::string(r.method->name)};
         },
         Fixed(Align::Left, 18)},
        {"rule", "",
         [](const analysis::StudyRow& r) {
             // The rule stands beside the shares because it bears on them: for a point on an edge
             // that two triangles share, exact answers give a crack under an open boundary, an
             // overlap under one that counts edges inside, and a single claim under the top-left
             // rule.
             return Cell{nullptr, std::string(analysis::Describe(r.method->boundary))};
         },
         Fixed(Align::Left, 10)},
        {"cracks", "", share(&analysis::SeamCounts::cracks), Fixed(Align::Right, 9)},
        {"overlaps", "", share(&analysis::SeamCounts::overlaps), Fixed(Align::Right, 10)},
        {"watertight", "", share(&analysis::SeamCounts::watertight), Fixed(Align::Right, 12)},
    };
}

void WriteTable(const analysis::StudyOptions& o, const analysis::StudyResult& result, OutputFormat format,
                std::ostream& out)
{
    std::ostringstream text;
    // True when there are classes besides the user's. With --input and --classes none the list has
    // one entry, 1 > 1 fails, and the sentence about drawn cases is left out.
    const bool drawn = o.classes.size() > (o.userClass ? 1u : 0u);
    text << "study: ";
    if (o.userClass)
        text << o.userClass->points << " points of " << o.userClass->name << (drawn ? ", " : "");
    if (drawn)
        text << o.cases << " cases of " << kPointsPerCase << " points in each class drawn";
    text << ", seed " << o.seed << "; times over the first " << o.timedCases << " cases";
    // A file can hold fewer cases than are timed: with 40 cases and --timed-cases 256 the line
    // adds that all 40 of that class were used.
    if (o.userClass && o.userClass->inputClass.cases < o.timedCases)
        text << " (all " << o.userClass->inputClass.cases << " of " << o.userClass->name << ")";
    text << ", " << o.repetitions << " samples\n"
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
    // A share of 0.874 is printed as 87%. The remark appears only below 0.9, so small losses to
    // other processes stay unmentioned.
    if (result.cpuShare < 0.9)
        text << "the timing thread had " << std::llround(result.cpuShare * 100)
             << "% of a CPU: the machine was busy; ratios hold better than times\n";
    WriteTextLines(text.str(), format, out);
    const std::vector<Column<StudyLine>> columns = StudyColumns();
    for (const analysis::StudyBlock& block : result.blocks) {
        WriteTextLines("\n" + std::string(block.inputClass->name) + ": " +
                           std::string(block.inputClass->description) + "\n",
                       format, out);
        WriteTableRows<StudyLine>(columns, Lines(block), out, format);
        // The note is empty where every method judged every point, and then adds no text below the
        // rows.
        WriteTextLines(JudgedNote(block), format, out);
        if (analysis::HasSeams(*block.inputClass)) {
            WriteTextLines("\n" + std::string(block.inputClass->name) +
                               ": the triangles that claim each point of the mesh, as shares of the points\n",
                           format, out);
            // Takes the block's rows directly, since SeamColumns reads a StudyRow and has no use
            // for the block that a StudyLine carries.
            WriteTableRows<analysis::StudyRow>(SeamColumns(), block.rows, out, format);
        }
    }
}

// A study as the command makes it.
struct StudyRun {
    // Kept beside the result because it owns the user's class, at whose InputClass a block of the
    // result may point.
    analysis::StudyOptions options;
    analysis::StudyResult result;
    analysis::Environment environment;
    std::vector<std::string> warnings; // in the JSON and, when comparing, on standard error; the
                                       // table says what it must about a busy machine
};

StudyRun RunNow(const StudyCommandArgs& a, Streams io)
{
    StudyRun run;
    run.options = StudyOptionsFrom(a.run);
    {
        // The braces end the progress display once the study is done, before warnings or results
        // are written. It has to outlive RunStudy, whose callback refers to it.
        Progress progress(io.err, io.errIsTerminal, "study", analysis::StudyUnits(run.options));
        run.result = analysis::RunStudy(run.options, [&progress](std::int64_t done) { progress.Add(done); });
    }
    // Comes after the run because it takes the CPU share and the x87 control word that the run
    // recorded.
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
    for (const analysis::StudyBlock& block : run.result.blocks)
        for (const analysis::StudyRow* row : analysis::ShownRows(block))
            if (row->timedChecks > 0)
                timed.rows.push_back(
                    {std::string(block.inputClass->name) + "/" + std::string(analysis::RowName(*row)),
                     row->cpuSamples});
    // Conditions are stored as JSON text, so seed 1 becomes the text 1. The seed, the capped timed
    // cases and the resolved threads match what StudyJson writes for the same run.
    timed.conditions["seed"] = nlohmann::json(run.options.seed).dump();
    timed.conditions["timed_cases"] =
        nlohmann::json(std::min(run.options.timedCases, run.options.cases)).dump();
    timed.conditions["threads"] = nlohmann::json(Threads(run.options)).dump();
    timed.warnings = run.warnings;
    return timed;
}

int Study(const StudyCommandArgs& a, Streams io)
{
    if (!a.compare.empty()) {
        // Passed as a function so that the study runs only if CompareWithSaved calls for it;
        // comparing two saved files needs no new run.
        const auto runNow = [&] {
            const StudyRun run = RunNow(a, io);
            WriteWarnings(run.warnings, io.err);
            return Timed(run);
        };
        // The comparison replaces the study's usual output, and its return value becomes the exit
        // code.
        return CompareWithSaved(a.compare, ReadSavedStudy, runNow,
                                a.noiseBand.empty() ? analysis::kDefaultNoiseBand : NoiseBand(a.noiseBand),
                                a.format, io);
    }
    const StudyRun run = RunNow(a, io);
    if (a.format == OutputFormat::Json)
        io.out << JsonText(StudyJson(run.options, a, run.result, run.environment, run.warnings)) << "\n";
    else if (a.format == OutputFormat::Csv)
        WriteCsv(run.result, io.out);
    else
        WriteTable(run.options, run.result, a.format, io.out);
    // Examples follow the table only when --examples was given. The JSON carries them in each
    // method's row regardless, 3 by default, and the CSV has no column for them.
    if ((a.format == OutputFormat::Table || a.format == OutputFormat::Markdown) && !a.run.examples.empty())
        WriteTextLines(ExamplesTable(run.result), a.format, io.out);
    // Wrong answers found in a method are results of the study, so they do not change the exit
    // code.
    return kExitOk;
}

} // namespace

CommandRun AddStudyCommand(CLI::App& app)
{
    // The parser writes into these fields after this function has returned, so they cannot be
    // locals. The returned function holds the lasting reference, and the caller must therefore
    // keep it until parsing is over.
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
    // `study` is a plain pointer owned by `app`, so the app must still exist when this runs. The
    // compare options are checked here because only after parsing is it known which were given.
    return [a, study](Streams io) {
        CheckCompareOptions(*study, a->compare, a->noiseBand);
        return Study(*a, io);
    };
}

} // namespace cli

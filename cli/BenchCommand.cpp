// trilab-cli bench: the window's timed loop for each method, in nanoseconds of CPU time per check.

#include "Command.h"
#include "Progress.h"
#include "CompareRuns.h"
#include "EnvironmentJson.h"
#include "SavedRuns.h"
#include "analysis/Bench.h"
#include "measurement/RunTimeLib.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

// Bounds that keep a run within minutes: a sample is at most about two seconds, and a row's
// checks all told at most about half a minute at the slowest test's speed.
constexpr std::int64_t kMaxChecks = 100'000'000;
// The two limits alone do not bound a row, so Options also tests the product: 1,000 repetitions of
// the default 4,000,000 checks would come to 4,000,000,000, twice kMaxChecksPerRow.
constexpr std::int64_t kMaxRepetitions = 1'000;
// At this many points the default 20 repetitions leave room for 1,000 checks: 1,000 x 20 x 100,000
// is exactly kMaxChecksPerRow, which is still accepted.
constexpr std::int64_t kMaxRandomPoints = 100'000;
constexpr std::int64_t kMaxChecksPerRow = 2'000'000'000;

constexpr std::int64_t kMovingPoints = 10'000; // the points a moving point is drawn from by default
// The help of --triangle spells this size out as 686x491 in its own text, so a change here needs
// one there too.
constexpr std::int32_t kAreaWidth = 686, kAreaHeight = 491; // the window's drawing area

// Numbers stay text until they are parsed for the run, and empty text means that the option was
// not given: an empty randomPoints becomes 1, or kMovingPoints with movingPoint, and an empty seed
// becomes the clock's time.
struct BenchArgs {
    std::string checks = "4000000";
    std::string repetitions = "20";
    std::string randomPoints;
    std::string seed;
    std::vector<std::string> triangle, point;
    std::string format = "table";
    std::string methods = "all";
    bool movingPoint = false;
    std::vector<std::string> compare; // OLD.json, and NEW.json to compare saved runs only
    std::string noiseBand;            // percent; the default when empty
};

using analysis::BenchRow;

// The loop row has no method, so the pointer is tested before it is followed; Verdict, BenchJson
// and WriteCsv need the same test.
std::string Caption(const BenchRow& row)
{
    if (!row.method)
        return "the loop alone: eight conversions and a call of a test that does nothing";
    return std::string(row.method->caption);
}

// With one timed point insideCount becomes a plain word; with ten timed and three inside the text
// is "inside at 3 of 10". The total is timedPoints, not the number of points asked for. It says
// nothing useful for a row where nothing was timed, so the writers look at timedPoints before they
// show it.
std::string Verdict(const BenchRow& row)
{
    if (!row.method)
        return "-";
    if (row.timedPoints == 1)
        return row.insideCount ? "inside" : "outside";
    return "inside at " + std::to_string(row.insideCount) + " of " + std::to_string(row.timedPoints);
}

// Turns the option texts into what RunBench takes and throws UsageError for a run that would be
// too long. All of this happens before any timing, so a wrong option costs no waiting.
analysis::BenchOptions Options(const BenchArgs& a)
{
    analysis::BenchOptions options;
    options.methods = MethodList(a.methods);
    // kMaxChecks and kMaxRepetitions both fit in 32 bits, so the casts lose nothing for a count
    // within its limit.
    options.checks = static_cast<std::int32_t>(Count(a.checks, "--checks", kMaxChecks));
    options.repetitions = static_cast<std::int32_t>(Count(a.repetitions, "--repetitions", kMaxRepetitions));
    options.movingPoint = a.movingPoint;
    // With --point this stays 1, since the parser lets neither --random-points nor --moving-point
    // stand beside it; the product test below then counts the one point given.
    const std::int64_t randomPoints = !a.randomPoints.empty()
                                          ? Count(a.randomPoints, "--random-points", kMaxRandomPoints)
                                          : (a.movingPoint ? kMovingPoints : 1);
    // A moving point takes a sample's checks over all its points; else each point takes them.
    if (a.movingPoint && options.checks * std::int64_t{options.repetitions} > kMaxChecksPerRow)
        throw UsageError("--checks x --repetitions must be at most " + std::to_string(kMaxChecksPerRow) +
                         " (about half a minute a row)");
    // The multiplication is in 64 bits because of the int64 operand: 100,000,000 x 1,000 x 100,000
    // is 10^16, far beyond 32 bits but well within 64. With the defaults one point gives
    // 80,000,000 checks, so up to 25 points pass. A moving point must not come through this test:
    // its default 10,000 points would give 800,000,000,000 and be refused, although they share the
    // sample's checks.
    if (!a.movingPoint &&
        options.checks * std::int64_t{options.repetitions} * randomPoints > kMaxChecksPerRow)
        throw UsageError("--checks x --repetitions x --random-points must be at most " +
                         std::to_string(kMaxChecksPerRow) + " (about half a minute a row)");

    // One generator serves both the triangle and the points, in that order. A seed therefore gives
    // other points when --triangle is also given, because the six draws for the triangle are then
    // not made.
    measurement::Random random(
        a.seed.empty()
            ? static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())
            : Seed(a.seed, "--seed"));
    if (!a.triangle.empty()) {
        options.triangle = Coordinates<6>(a.triangle, "--triangle");
    } else {
        // Even indices are x and odd ones y, in the order X1 Y1 X2 Y2 X3 Y3. Nothing here rejects
        // a degenerate triangle, so three vertices on one line can be drawn.
        for (std::size_t i = 0; i < 6; ++i)
            options.triangle[i] = random.Below(i % 2 ? kAreaHeight : kAreaWidth);
    }
    if (!a.point.empty()) {
        const auto p = Coordinates<2>(a.point, "--point");
        options.points.push_back({p[0], p[1]});
    } else {
        for (std::int64_t i = 0; i < randomPoints; ++i) {
            // x is drawn before y; changing the order, or drawing anything in between, changes the
            // points that a given seed stands for.
            const std::int32_t x = random.Below(kAreaWidth);
            options.points.push_back({x, random.Below(kAreaHeight)});
        }
    }
    return options;
}

// A negative spread means that there is none to report, and the key is then left out rather than
// written as a false number; BenchJson passes -1 for the wall-clock times and the ratios.
nlohmann::json Json(const analysis::Summary& s, double spread)
{
    nlohmann::json j{
        {"median", s.median}, {"min", s.min}, {"max", s.max}, {"ci95_low", s.ciLow}, {"ci95_high", s.ciHigh}};
    if (spread >= 0)
        j["spread"] = spread;
    return j;
}

// The result must hold whatever a later --compare needs from a saved run, so the samples are
// written beside their summaries, and the triangle, points, checks and moving_point beside the
// rows. Timed builds the same conditions for a run that was never saved, under the same names.
nlohmann::json BenchJson(const analysis::BenchOptions& options, const analysis::BenchResult& result,
                         const analysis::Environment& environment, const std::vector<std::string>& warnings)
{
    nlohmann::json j;
    j["triangle"] = options.triangle;
    j["points"] = nlohmann::json::array();
    for (const analysis::IntPoint& p : options.points)
        j["points"].push_back({p.x, p.y});
    j["checks"] = options.checks;
    j["moving_point"] = options.movingPoint;
    j["repetitions"] = options.repetitions;
    j["clock"] = "thread_cpu_time";
    j["cpu_share"] = result.cpuShare;
    j["environment"] = EnvironmentJson(environment);
    j["warnings"] = warnings;
    j["methods"] = nlohmann::json::array();
    // An error and timings do not exclude each other: a row that raised an error at some points
    // and answered at others gets both parts, and a row with nothing timed has no timing keys at
    // all. Here "points" is a count, unlike the array of coordinates of that name at the top
    // level.
    for (const BenchRow& r : result.rows) {
        nlohmann::json t{{"method", analysis::RowName(r)}, {"caption", Caption(r)}};
        if (r.method)
            t["boundary"] = analysis::Describe(r.method->boundary);
        if (!r.error.empty())
            t["error"] = {{"message", r.error}, {"points", r.errorPoints}};
        if (r.timedPoints > 0) {
            t["verdict"] = Verdict(r);
            t["inside"] = r.insideCount;
            t["points"] = r.timedPoints;
            t["ns_per_check"] = Json(r.cpuNs, r.spread);
            t["samples_ns"] = r.cpuSamples;
            t["wall_ns_per_check"] = Json(r.wallNs, -1);
            t["ratio_to_loop"] = Json(r.ratioToLoop, -1);
            t["window_ms"] = r.windowMs;
            t["window_cpu_ms"] = r.windowCpuMs;
        }
        j["methods"].push_back(t);
    }
    return j;
}

// Every row has the header's 16 fields, whatever could be timed. The boundary is empty for the
// loop row, and the columns of a row without timings are left empty, not zero, so that they cannot
// be taken for measurements.
void WriteCsv(const analysis::BenchResult& result, std::ostream& out)
{
    out << "method,boundary,verdict,median_ns,min_ns,max_ns,spread,window_ms,error,error_points,"
           "ci95_low_ns,ci95_high_ns,ratio_to_loop,wall_median_ns,window_cpu_ms,cpu_share\n";
    for (const BenchRow& r : result.rows) {
        out << analysis::RowName(r) << "," << (r.method ? analysis::Describe(r.method->boundary) : "") << ",";
        // Six fields, verdict to window_ms, hence five commas in the other branch; the second
        // block has five fields and four commas. A column added to either block has to be added to
        // the header and to the empty branch as well.
        if (r.timedPoints > 0)
            out << Verdict(r) << "," << r.cpuNs.median << "," << r.cpuNs.min << "," << r.cpuNs.max << ","
                << r.spread << "," << r.windowMs;
        else
            out << ",,,,,";
        out << "," << r.error << "," << r.errorPoints << ",";
        if (r.timedPoints > 0)
            out << r.cpuNs.ciLow << "," << r.cpuNs.ciHigh << "," << r.ratioToLoop.median << ","
                << r.wallNs.median << "," << r.windowCpuMs;
        else
            out << ",,,,";
        out << "," << result.cpuShare << "\n";
    }
}

void WriteTable(const analysis::BenchOptions& options, const analysis::BenchResult& result,
                const analysis::Environment& environment, std::ostream& out)
{
    out << "triangle " << analysis::TriangleText(options.triangle) << ", ";
    if (options.points.size() == 1)
        out << "point (" << options.points[0].x << "," << options.points[0].y << ")";
    else
        out << options.points.size() << " random points";
    if (options.movingPoint)
        out << ", a new one at every check";
    out << ", " << options.checks << " checks, " << options.repetitions << " samples\n";
    out << EnvironmentLine(environment) << "\n";
    out << "ns per check in thread CPU time; x loop: the median ratio to the loop row's sample beside it;\n"
           "window ms: what the window would show for a run of the checks (wall-clock), and in CPU time\n\n";
    // Minimum widths, widened by the longest text plus two spaces: "inside at 10000 of 10000" has
    // 24 characters and makes the verdict column 26 wide. Both must be known before the heading is
    // written, hence a pass over the rows of its own.
    std::size_t nameWidth = 8, verdictWidth = 20;
    for (const BenchRow& r : result.rows) {
        nameWidth = std::max(nameWidth, analysis::RowName(r).size() + 2);
        verdictWidth = std::max(verdictWidth, Verdict(r).size() + 2);
    }
    out << std::left << std::setw(static_cast<int>(nameWidth)) << "method"
        << std::setw(static_cast<int>(verdictWidth)) << "verdict" << std::right << std::setw(10)
        << "median ns" << std::setw(9) << "min" << std::setw(17) << "95% CI" << std::setw(8) << "spread"
        << std::setw(8) << "x loop" << std::setw(9) << "wall ns" << std::setw(11) << "window ms"
        << std::setw(5) << "cpu"
        << "\n";
    // The widths here repeat those of the heading and have to change with it. Alignment and
    // precision stay set on the stream from one row to the next, so each row sets std::left again
    // before its name.
    for (const BenchRow& r : result.rows) {
        out << std::left << std::setw(static_cast<int>(nameWidth)) << analysis::RowName(r);
        if (r.timedPoints == 0) {
            out << "error: " << r.error << "\n";
            continue;
        }
        // setw pads just the next item written, so the interval is first put together as one
        // string, such as "1.93-1.97", and then padded to 17 as a whole.
        std::ostringstream ci;
        ci << std::fixed << std::setprecision(2) << r.cpuNs.ciLow << "-" << r.cpuNs.ciHigh;
        // The spread is a fraction shown as a percentage: 0.034 becomes 3.4%. Its 7 characters and
        // the sign make up the 8 of the heading, and the precision goes back to 2 for the columns
        // after it.
        out << std::setw(static_cast<int>(verdictWidth)) << Verdict(r) << std::right << std::fixed
            << std::setprecision(2) << std::setw(10) << r.cpuNs.median << std::setw(9) << r.cpuNs.min
            << std::setw(17) << ci.str() << std::setw(7) << std::setprecision(1) << r.spread * 100 << "%"
            << std::setw(8) << std::setprecision(2) << r.ratioToLoop.median << std::setw(9) << r.wallNs.median
            << std::setw(11) << r.windowMs << std::setw(5) << r.windowCpuMs;
        // Reached by rows that were timed at some points and failed at others; a row that failed
        // everywhere was written above with its error alone.
        if (r.errorPoints > 0)
            out << "  (error at " << r.errorPoints << " points: " << r.error << ")";
        out << "\n";
    }
}

// A run as bench makes it, with what it said on standard error.
struct BenchRun {
    analysis::BenchOptions options;
    analysis::BenchResult result;
    analysis::Environment environment;
    std::vector<std::string> warnings;
};

// Runs the bench once and gathers what both the plain output and a comparison need. Progress and
// warnings go to standard error, so that standard output holds nothing but the result.
BenchRun RunNow(const BenchArgs& a, Streams io)
{
    BenchRun run;
    run.options = Options(a);
    {
        // The inner block ends the life of the progress display before the warnings are written to
        // the same stream. The callback ignores the count it is passed and adds one at each call.
        Progress progress(io.err, io.errIsTerminal, "bench", analysis::BenchRounds(run.options));
        run.result = analysis::RunBench(run.options, [&progress](std::int64_t) { progress.Add(1); });
    }
    // This has to follow the run, since the CPU share and the x87 control word come from its
    // result.
    run.environment = analysis::CurrentEnvironment(run.result.cpuShare, run.result.x87ControlWord);
    run.warnings = analysis::EnvironmentWarnings(run.environment);
    WriteWarnings(run.warnings, io.err);
    return run;
}

// The run as a comparison reads it, its conditions written as its JSON writes them.
analysis::TimedRun Timed(const BenchRun& run)
{
    analysis::TimedRun timed;
    timed.source = "this run";
    timed.rowKind = "method";
    timed.environment = run.environment;
    // Rows with nothing timed are left out, as they have no samples to compare. The samples
    // themselves go in, not their summary.
    for (const BenchRow& r : run.result.rows)
        if (r.timedPoints > 0)
            timed.rows.push_back({std::string(analysis::RowName(r)), r.cpuSamples});
    nlohmann::json points = nlohmann::json::array();
    for (const analysis::IntPoint& p : run.options.points)
        points.push_back({p.x, p.y});
    // Each condition is the compact JSON text of its value: the single point (12,34) becomes
    // [[12,34]] and the default checks 4000000. The number of repetitions is not among the
    // conditions.
    timed.conditions["triangle"] = nlohmann::json(run.options.triangle).dump();
    timed.conditions["points"] = points.dump();
    timed.conditions["checks"] = nlohmann::json(run.options.checks).dump();
    timed.conditions["moving_point"] = nlohmann::json(run.options.movingPoint).dump();
    timed.warnings = run.warnings;
    return timed;
}

// Either hands over to the comparison or runs once and writes the result. The parser has already
// limited the format to three words, so the last branch is the table.
int Bench(const BenchArgs& a, Streams io)
{
    // The run is passed as a function so that the comparison decides whether to make one: with two
    // saved files nothing has to be timed. The noise band is parsed as an argument, thus before
    // the call, and a bad one is reported before any timing starts.
    if (!a.compare.empty())
        return CompareWithSaved(a.compare, ReadSavedBench, [&] { return Timed(RunNow(a, io)); },
                                a.noiseBand.empty() ? analysis::kDefaultNoiseBand : NoiseBand(a.noiseBand), a.format,
                                io);
    const BenchRun run = RunNow(a, io);
    if (a.format == "json")
        io.out << JsonText(BenchJson(run.options, run.result, run.environment, run.warnings)) << "\n";
    else if (a.format == "csv")
        WriteCsv(run.result, io.out);
    else
        WriteTable(run.options, run.result, run.environment, io.out);
    return kExitOk;
}

} // namespace

CommandRun AddBenchCommand(CLI::App& app)
{
    // Parsing fills these fields after this function has returned, and the returned function reads
    // them later still, so both the options and that function need the arguments to outlive this
    // scope; the shared pointer captured below sees to it.
    auto a = std::make_shared<BenchArgs>();
    CLI::App* bench = app.add_subcommand(
        "bench", "Time the window's loop for each method, in nanoseconds of thread CPU time per check");
    bench
        ->add_option("--checks", a->checks,
                     "Checks per sample at each point (default 4000000, at most " +
                         std::to_string(kMaxChecks) + ")")
        ->type_name("N");
    bench
        ->add_option("--repetitions", a->repetitions,
                     "Samples of each row (default 20, at most " + std::to_string(kMaxRepetitions) + ")")
        ->type_name("N");
    bench->add_option("--seed", a->seed, "Seed for the random triangle and points (default: the clock)")
        ->type_name("SEED");
    bench->add_option("--triangle", a->triangle, "X1 Y1 X2 Y2 X3 Y3 (default: random in a 686x491 area)")
        ->type_name("INT")
        ->expected(6);
    // Kept in a variable because --random-points and --moving-point below both exclude it: one
    // fixed point cannot be several, nor move.
    CLI::Option* pointOption = bench->add_option("--point", a->point, "PX PY (default: one random point)")
                                   ->type_name("INT")
                                   ->expected(2);
    bench
        ->add_option("--random-points", a->randomPoints,
                     "Time over this many random points instead (default 1, or " +
                         std::to_string(kMovingPoints) + " with --moving-point; at most " +
                         std::to_string(kMaxRandomPoints) + ")")
        ->type_name("P")
        ->excludes(pointOption);
    bench
        ->add_flag("--moving-point", a->movingPoint,
                   "Move to a new point at every check, drawn from --random-points (default " +
                       std::to_string(kMovingPoints) +
                       " with this option), instead of repeating each point --checks times")
        ->excludes(pointOption);
    bench->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    bench
        ->add_option("--compare", a->compare,
                     "Compare with a run saved by --format json: each method's time now over then, with "
                     "its 95% interval and a verdict; with a second file, compare the two saved runs "
                     "without timing anything. A FIFO is read as it is written: with no writer it waits for one, as cat does")
        ->type_name("OLD.json [NEW.json]")
        ->expected(1, 2);
    bench->add_option("--noise-band", a->noiseBand, NoiseBandHelp())->type_name("PERCENT");
    bench->add_option("--format", a->format, "table, csv or json (default table)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"table", "csv", "json"}));
    bench->footer(
        "What it times: by default each point is checked --checks times in a row, as the window's loop "
        "does, and a branch predictor learns that point: a test that branches on the point then costs as "
        "if it never mispredicted. --moving-point moves to a new point at every check, as study does: "
        "there sides and lines cost about half as much again and vector over twice as much, falling from the "
        "fastest of the four to the third, behind sides and area; area, which hardly branches, costs the "
        "same.\n"
        "--checks x --repetitions x --random-points is at most " +
        std::to_string(kMaxChecksPerRow) + " (--checks x --repetitions with --moving-point).");
    // The subcommand belongs to the app, so the captured pointer holds as long as the app does;
    // the returned function must not be called after that. Checks that depend on how many files
    // --compare was given are made here, once parsing is done.
    return [a, bench](Streams io) {
        // Giving --checks or --seed with two saved runs, for instance, is refused instead of
        // silently having no effect.
        if (a->compare.size() == 2) // nothing is run: an option for the run would be ignored
            RefuseOptionsExcept(*bench, {"--compare", "--format", "--noise-band"},
                                "when --compare names two saved runs");
        if (a->compare.empty() && !a->noiseBand.empty())
            throw UsageError("--noise-band is used only with --compare");
        return Bench(*a, io);
    };
}

} // namespace cli

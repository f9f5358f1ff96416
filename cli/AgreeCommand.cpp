// trilab-cli agree: how often each method agrees with the exact answer, by class of point.

#include "Command.h"
#include "OutputFormat.h"
#include "Progress.h"
#include "analysis/Agree.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iomanip>
#include <memory>
#include <ostream>

namespace cli {

namespace {

// A billion points take some minutes; the counts and the memory stay small whatever they are.
constexpr std::int64_t kMaxTriangles = 1'000'000'000;
constexpr std::int64_t kMaxPointsPerTriangle = 1'000'000;
// Checked on the product, on top of the two caps above: those alone would let through 10^9 x 10^6
// = 10^15 points.
constexpr std::int64_t kMaxPointsInAll = 1'000'000'000;
// With the range at 2^31 the largest vertex coordinate is 2^31 - 1, the top of a signed 32-bit
// integer.
constexpr std::int64_t kMaxRange = std::int64_t{1} << 31;

// The numbers stay text while CLI11 parses and are converted by Options when the command runs. The
// defaults here are repeated by hand in the help texts of AddAgreeCommand, so the two must change
// together. An empty `threads` means the option was not given.
struct AgreeArgs {
    std::string triangles = "1000";
    std::string points = "100";
    std::string range = "1000";
    std::string seed = "1";
    std::string threads;
    OutputFormat format = OutputFormat::Table;
    std::string methods = "all";
};

// Turns the texts into numbers one at a time, each under its own cap, and then checks the one rule
// that spans two options.
analysis::AgreeOptions Options(const AgreeArgs& a)
{
    analysis::AgreeOptions o;
    o.methods = MethodList(a.methods);
    o.triangles = Count(a.triangles, "--triangles", kMaxTriangles);
    o.points = Count(a.points, "--points", kMaxPointsPerTriangle);
    o.range = Count(a.range, "--range", kMaxRange);
    o.seed = Seed(a.seed, "--seed");
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    // With the factors capped at 10^9 and 10^6 the product is at most 10^15, so it cannot overflow
    // 64 bits. 1000000 x 1000 is exactly the limit and passes; 1000001 x 1000 throws.
    if (o.triangles * o.points > kMaxPointsInAll)
        throw UsageError("--triangles x --points must be at most " + std::to_string(kMaxPointsInAll));
    return o;
}

// Writes one flat entry for each pair of method and class, the method varying slowest.
// nlohmann::json keeps an object's keys sorted, so the output lists them alphabetically and not in
// the order written here.
void WriteJson(const analysis::AgreeOptions& options, const analysis::AgreeResult& result, std::ostream& out)
{
    // A braced list of string-first pairs becomes a JSON object. `results` is made an array
    // explicitly, so it prints as [] and not null if there are no entries.
    nlohmann::json j{{"triangles", options.triangles},
                     {"points_per_triangle", options.points},
                     {"range", options.range},
                     {"seed", options.seed},
                     {"results", nlohmann::json::array()}};
    for (std::size_t m = 0; m < options.methods.size(); ++m)
        for (std::size_t cls = 0; cls < analysis::kClassNames.size(); ++cls) {
            // `result` is indexed in step with `options.methods`, and its second index with
            // kClassNames; reordering either would put counts under the wrong label.
            const analysis::Tally& t = result[m][cls];
            j["results"].push_back({{"method", options.methods[m]->name},
                                    {"boundary", analysis::Describe(options.methods[m]->boundary)},
                                    {"class", analysis::kClassNames[cls]},
                                    {"points", t.answers.Points()},
                                    {"agree", t.agree},
                                    {"disagree", t.disagree},
                                    {"division_by_zero", t.answers[analysis::Answer::DivisionByZero]},
                                    {"invalid_operation", t.answers[analysis::Answer::InvalidOperation]},
                                    {"library_error", t.answers[analysis::Answer::LibraryError]}});
        }
    out << j.dump(2) << "\n";
}

// CSV and the table share one loop, so both give the same rows in the same order; CSV leaves out
// the run's settings and starts at its column names.
void WriteRows(const analysis::AgreeOptions& options, const analysis::AgreeResult& result, bool csv,
               std::ostream& out)
{
    if (csv) {
        out << "method,boundary,class,points,agree,disagree,division_by_zero,invalid_operation,library_"
               "error\n";
    } else {
        out << options.triangles << " triangles x " << options.points << " points, vertices in 0.."
            << options.range - 1 << ", seed " << options.seed << "\n";
        out << "agree: the method's answer is the exact one, the boundary judged by its rule (open: "
               "outside)\n\n";
        // These widths must match those of the rows below. setw holds for the next item only,
        // while left and right stay in force until changed.
        out << std::left << std::setw(18) << "method" << std::setw(10) << "class" << std::right
            << std::setw(10) << "points" << std::setw(10) << "agree" << std::setw(10) << "disagree"
            << std::setw(12) << "div-by-zero" << std::setw(10) << "invalid" << std::setw(10) << "library"
            << "\n";
    }
    for (std::size_t m = 0; m < options.methods.size(); ++m) {
        const analysis::Method& method = *options.methods[m];
        for (std::size_t cls = 0; cls < analysis::kClassNames.size(); ++cls) {
            const analysis::Tally& t = result[m][cls];
            // CSV repeats the method on every row and quotes nothing, so a name must hold no
            // comma. The table names the method on its first class row only, adding the boundary
            // rule in parentheses unless it is closed; name and rule are joined into one string
            // first, so that setw(18) pads them together.
            if (csv)
                out << method.name << "," << analysis::Describe(method.boundary) << ","
                    << analysis::kClassNames[cls] << "," << t.answers.Points() << "," << t.agree << ","
                    << t.disagree << "," << t.answers[analysis::Answer::DivisionByZero] << ","
                    << t.answers[analysis::Answer::InvalidOperation] << ","
                    << t.answers[analysis::Answer::LibraryError] << "\n";
            else
                out << std::left << std::setw(18)
                    << (cls == 0 ? std::string(method.name) +
                                       (method.boundary == analysis::Boundary::Closed
                                            ? ""
                                            : " (" + std::string(analysis::Describe(method.boundary)) + ")")
                                 : "")
                    << std::setw(10) << analysis::kClassNames[cls] << std::right << std::setw(10)
                    << t.answers.Points() << std::setw(10) << t.agree << std::setw(10) << t.disagree
                    << std::setw(12) << t.answers[analysis::Answer::DivisionByZero] << std::setw(10)
                    << t.answers[analysis::Answer::InvalidOperation] << std::setw(10)
                    << t.answers[analysis::Answer::LibraryError] << "\n";
        }
    }
}

int Agree(const AgreeArgs& a, Streams io)
{
    // Converted before the progress display exists, so a usage error is thrown before any work
    // starts.
    const analysis::AgreeOptions options = Options(a);
    analysis::AgreeResult result;
    {
        // The inner block destroys the display before any result is written. It is given the error
        // stream, which keeps progress text out of the JSON or CSV on io.out.
        Progress progress(io.err, io.errIsTerminal, "agree", options.triangles);
        result = analysis::RunAgree(options, [&progress](std::int64_t done) { progress.Add(done); });
    }
    if (a.format == OutputFormat::Json)
        WriteJson(options, result, io.out);
    else
        WriteRows(options, result, a.format == OutputFormat::Csv, io.out);
    return kExitOk;
}

} // namespace

// Registers the options and returns the function that runs the command later, once parsing has
// filled them in.
CommandRun AddAgreeCommand(CLI::App& app)
{
    // CLI11 keeps references to these fields and writes to them during parsing, after this
    // function has returned. Shared ownership through the returned lambda keeps them alive, so the
    // caller must hold on to that lambda until parsing is done.
    auto a = std::make_shared<AgreeArgs>();
    CLI::App* agree =
        app.add_subcommand("agree", "How often each method agrees with the exact answer, by class of point");
    agree
        ->add_option("--triangles", a->triangles,
                     "Random triangles (default 1000, at most " + std::to_string(kMaxTriangles) + ")")
        ->type_name("N");
    agree
        ->add_option("--points", a->points,
                     "Points per triangle (default 100, at most " + std::to_string(kMaxPointsPerTriangle) +
                         ")")
        ->type_name("N");
    // The limit is spelled out here, unlike the ones built from constants, so a change to
    // kMaxRange needs this text changed too.
    agree->add_option("--range", a->range, "Vertices in 0..R-1, R up to 2^31 (default 1000)")->type_name("R");
    agree->add_option("--seed", a->seed, "Seed, 0 to 2^64-1 (default 1)")->type_name("SEED");
    agree->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    agree->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    AddFormatOption(*agree, a->format, kTableFormats);
    agree->footer("--triangles x --points is at most " + std::to_string(kMaxPointsInAll) + ".");
    return [a](Streams io) { return Agree(*a, io); };
}

} // namespace cli

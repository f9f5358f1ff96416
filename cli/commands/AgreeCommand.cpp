// trilab-cli agree: how often each method agrees with the exact answer, by class of point.

#include "Command.h"
#include "Progress.h"
#include "analysis/Agree.h"
#include "formats/Columns.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>

namespace cli {

namespace {

// A billion points take some minutes; the counts and the memory stay small whatever they are.
constexpr std::int64_t kMaxTriangles = 1'000'000'000;
// With at most 1,000,000,000 triangles, the product of the two counts is at most 10^15, so
// std::int64_t holds it and the check in Options cannot overflow.
constexpr std::int64_t kMaxPointsPerTriangle = 1'000'000;
constexpr std::int64_t kMaxPointsInAll = 1'000'000'000;
// Vertices are drawn in 0..range-1, so at this bound the largest coordinate is 2^31 - 1, the last
// that a 32-bit signed integer holds. The shift is done in 64 bits because 2^31 does not fit an
// int.
constexpr std::int64_t kMaxRange = std::int64_t{1} << 31;

// The numbers stay as the text typed until Options reads them, so that a refusal can name the
// option. The defaults here are repeated in AddAgreeCommand's help texts, and the two must change
// together.
struct AgreeArgs {
    std::string triangles = "1000";
    std::string points = "100";
    std::string range = "1000";
    std::string seed = "1";
    // Empty means that the option was not given, which Options turns into 0.
    std::string threads;
    OutputFormat format = OutputFormat::Table;
    std::string methods = "all";
};

// Turns the texts into numbers, each against its own bound, and then checks the one bound that
// concerns two of them together. It runs before any work starts, so a bad argument costs no time.
analysis::AgreeOptions Options(const AgreeArgs& a)
{
    analysis::AgreeOptions o;
    o.methods = MethodList(a.methods);
    o.triangles = Count(a.triangles, "--triangles", kMaxTriangles);
    o.points = Count(a.points, "--points", kMaxPointsPerTriangle);
    o.range = Count(a.range, "--range", kMaxRange);
    o.seed = Seed(a.seed, "--seed");
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    // Each count can be within its bound while the product is not: 1,000,000,000 triangles pass
    // with 1 point each and are refused with 2. The defaults give 1000 x 100 = 100,000.
    if (o.triangles * o.points > kMaxPointsInAll)
        throw UsageError("--triangles x --points must be at most " + std::to_string(kMaxPointsInAll));
    return o;
}

// A method's counts in a class of points, a row of the result.
struct AgreeRow {
    // The row borrows its method and its tally: both pointers, and the class name's view, must
    // stay valid until the rows are written. WriteResult ensures it by pointing into its own
    // arguments, which outlive the rows.
    const analysis::Method* method;
    std::string_view className;
    const analysis::Tally* tally;
    bool first; // the method's first class: the table names the method there only
};

std::vector<Column<AgreeRow>> AgreeColumns()
{
    // Makes a column's function from one that reads a count: the cell holds the number for the
    // data formats and its digits for the table. A plain function pointer is enough because the
    // lambdas passed below capture nothing.
    const auto count = [](std::int64_t (*of)(const analysis::Tally&)) {
        return [of](const AgreeRow& r) { return Cell{of(*r.tally), std::to_string(of(*r.tally))}; };
    };
    // Same pair of number and digits as `count`, but the count is looked up by the kind of answer,
    // which a function pointer could not carry; hence the capture.
    const auto answers = [](analysis::Answer answer) {
        return [answer](const AgreeRow& r) {
            const std::int64_t n = r.tally->answers[answer];
            return Cell{n, std::to_string(n)};
        };
    };
    return {
        {"method", "method",
         [](const AgreeRow& r) {
             const analysis::Method& m = *r.method;
             const std::string note = m.boundary == analysis::Boundary::Closed
                                          ? ""
                                          : " (" + std::string(analysis::Describe(m.boundary)) + ")";
             // The data's value is the name in every row, so that a CSV line can be read alone;
             // only the table's text is blank after the first class.
             return Cell{std::string(m.name), r.first ? std::string(m.name) + note : ""};
         },
         Fixed(Align::Left, 18)},
        {"", "boundary",
         [](const AgreeRow& r) {
             // No heading and no text, so the table leaves it out: there the note beside the
             // method's name already tells a boundary that is not closed.
             return Cell{std::string(analysis::Describe(r.method->boundary)), ""};
         }},
        {"class", "class",
         [](const AgreeRow& r) {
             return Cell{std::string(r.className), std::string(r.className)};
         },
         Fixed(Align::Left, 10)},
        {"points", "points", count([](const analysis::Tally& t) { return t.answers.Points(); }),
         Fixed(Align::Right, 10)},
        {"agree", "agree", count([](const analysis::Tally& t) { return t.agree; }), Fixed(Align::Right, 10)},
        {"disagree", "disagree", count([](const analysis::Tally& t) { return t.disagree; }),
         Fixed(Align::Right, 10)},
        {"div-by-zero", "division_by_zero", answers(analysis::Answer::DivisionByZero),
         Fixed(Align::Right, 12)},
        {"invalid", "invalid_operation", answers(analysis::Answer::InvalidOperation),
         Fixed(Align::Right, 10)},
        {"library", "library_error", answers(analysis::Answer::LibraryError), Fixed(Align::Right, 10)},
    };
}

void WriteResult(const analysis::AgreeOptions& options, const analysis::AgreeResult& result,
                 OutputFormat format, std::ostream& out)
{
    std::vector<AgreeRow> rows;
    // result[m] belongs to options.methods[m], and its inner index follows kClassNames. With 2
    // methods, the rows are all the classes of the first, then all those of the second, which the
    // blanked names in the table rely on.
    for (std::size_t m = 0; m < options.methods.size(); ++m)
        for (std::size_t cls = 0; cls < analysis::kClassNames.size(); ++cls)
            rows.push_back({options.methods[m], analysis::kClassNames[cls], &result[m][cls], cls == 0});
    const std::vector<Column<AgreeRow>> columns = AgreeColumns();
    if (format == OutputFormat::Json) {
        // The settings are written as they were read, not as typed, so the result says what is
        // needed to make the same run again apart from the methods, which its rows name.
        const nlohmann::json j{{"triangles", options.triangles},
                               {"points_per_triangle", options.points},
                               {"range", options.range},
                               {"seed", options.seed},
                               {"results", JsonRows<AgreeRow>(columns, rows)}};
        out << j.dump(2) << "\n";
        return;
    }
    if (format == OutputFormat::Csv) {
        WriteCsvRows<AgreeRow>(columns, rows, out);
        return;
    }
    // The range is shown by its largest value, one less than the option's: --range 1000 reads
    // "0..999".
    WriteTextLines(
        std::to_string(options.triangles) + " triangles x " + std::to_string(options.points) +
            " points, vertices in 0.." + std::to_string(options.range - 1) + ", seed " +
            std::to_string(options.seed) +
            "\nagree: the method's answer is the exact one, the boundary judged by its rule (open: "
            "outside)\n\n",
        format, out);
    WriteTableRows<AgreeRow>(columns, rows, out, format);
}

int Agree(const AgreeArgs& a, Streams io)
{
    const analysis::AgreeOptions options = Options(a);
    analysis::AgreeResult result;
    {
        // The inner block ends the progress display's life before WriteResult starts, so the two
        // do not overlap on a terminal that shows both streams.
        Progress progress(io.err, io.errIsTerminal, "agree", options.triangles);
        result = analysis::RunAgree(options, [&progress](std::int64_t done) { progress.Add(done); });
    }
    WriteResult(options, result, a.format, io.out);
    return kExitOk;
}

} // namespace

CommandRun AddAgreeCommand(CLI::App& app)
{
    // The options below are bound to this object's members, which the parser fills after this
    // function has returned. The returned function shares its ownership, so the arguments live
    // until the command has run.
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
    agree->add_option("--range", a->range, "Vertices in 0..R-1, R up to 2^31 (default 1000)")->type_name("R");
    agree->add_option("--seed", a->seed, "Seed, 0 to 2^64-1 (default 1)")->type_name("SEED");
    agree->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    agree->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    AddFormatOption(*agree, a->format, kTableFormats);
    agree->footer("--triangles x --points is at most " + std::to_string(kMaxPointsInAll) + ".");
    return [a](Streams io) { return Agree(*a, io); };
}

} // namespace cli

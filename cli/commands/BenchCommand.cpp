// trilab-cli bench: the window's timed loop for each method, in nanoseconds of CPU time per check.

#include "Command.h"
#include "Progress.h"
#include "analysis/Bench.h"
#include "formats/Columns.h"
#include "formats/EnvironmentJson.h"
#include "formats/OutputFormat.h"
#include "geometry/RealNumbers.h"
#include "measurement/DrawingArea.h"
#include "measurement/RunTimeLib.h"
#include "saved/CompareRuns.h"
#include "saved/SavedRuns.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <type_traits>
#include <utility>
#include <variant>

namespace cli {

namespace {

// Bounds that keep a run within minutes: a sample is at most about two seconds, and a row's
// checks all told at most about half a minute at the slowest test's speed.
constexpr std::int64_t kMaxChecks = 100'000'000;
// The default 4,000,000 checks x 20 repetitions make 80,000,000, a twenty-fifth of this.
// CheckRowBound applies it, since --checks alone being within kMaxChecks says nothing about the
// product.
constexpr std::int64_t kMaxChecksPerRow = 2'000'000'000;

constexpr std::int64_t kMovingPoints = 10'000; // the points a moving point is drawn from by default

// As the command line gave them, unread: an empty text or list means that the option was not
// given, which Options and TimedInput tell apart from a value. The defaults set here are repeated
// in the help texts.
struct BenchArgs {
    std::string checks = "4000000";
    std::string repetitions = "20";
    // Has no default text because the default depends on movingPoint: 10,000 points with it,
    // otherwise one.
    std::string randomPoints;
    std::string seed;
    // Six numbers and two, x before y, when given; empty when they are to be drawn.
    std::vector<std::string> triangle, point;
    OutputFormat format = OutputFormat::Table;
    std::string methods = "all";
    bool movingPoint = false;
    bool repeatPoints = false;
    std::vector<std::string> compare; // OLD.json, and NEW.json to compare saved runs only
    std::string noiseBand;            // percent; the default when empty
};

using analysis::BenchRow;

std::string Caption(const BenchRow& row)
{
    return std::string(row.method->caption);
}

// The table's and the data's word for what the method answered: "inside" or "outside" for one
// point, and for more a count such as "inside at 37 of 100". Callers handle a row with no timed
// points first, since it has no verdict.
std::string Verdict(const BenchRow& row)
{
    if (row.method->family == analysis::Family::Baseline) // it answers no point
        return "-";
    if (row.timedPoints == 1)
        return row.insideCount ? "inside" : "outside";
    return "inside at " + std::to_string(row.insideCount) + " of " + std::to_string(row.timedPoints);
}

// A number of the real box [low, high], drawn uniformly from 53 random bits: finite wherever the
// ends are, even where high - low would overflow.
double Between(double low, double high, measurement::Random& random)
{
    // The two draws supply the 26 high bits and the 27 low bits, since one call to Below here
    // gives fewer than the 53 a double's fraction can hold. The high part is drawn first;
    // exchanging them would change the numbers a seed gives.
    const double hi = random.Below(1 << 26), lo = random.Below(1 << 27);
    // The largest value is 1 - 2^-53, from both draws at their greatest; hi = 2^25 with lo = 0
    // gives 0.5.
    const double u = std::ldexp(hi, -26) + std::ldexp(lo, -53); // in [0, 1)
    // A weighted mean never forms high - low: for -1.5e308 and 1.5e308 the difference would be
    // infinite, while u = 0.5 gives 0. Rounding can carry the sum just past an end, which the
    // clamp undoes; it needs low <= high.
    return std::clamp(low * (1 - u) + high * u, low, high);
}

// A row's checks within their bound: --checks x --repetitions, and x --random-points where each
// point takes them.
void CheckRowBound(const analysis::BenchOptions& options, std::int64_t randomPoints)
{
    // A moving point takes a sample's checks over all its points; else each point takes them.
    if (options.movingPoint && options.checks * std::int64_t{options.repetitions} > kMaxChecksPerRow)
        throw UsageError("--checks x --repetitions must be at most " + std::to_string(kMaxChecksPerRow) +
                         " (about half a minute a row)");
    // With the default checks and repetitions, 25 repeated points make exactly 2,000,000,000 and
    // pass, and 26 are refused. When the point moves, the number of points does not enter. The
    // casts make the products 64-bit.
    if (!options.movingPoint &&
        options.checks * std::int64_t{options.repetitions} * randomPoints > kMaxChecksPerRow)
        throw UsageError("--checks x --repetitions x --random-points must be at most " +
                         std::to_string(kMaxChecksPerRow) + " (about half a minute a row)");
}

// The triangle and its points, as given or drawn. Integers run exactly as they always have; a
// number that is not one makes the run real. `readAs`: the lines that show each number not
// read exactly as the double it became.
analysis::BenchInput TimedInput(const BenchArgs& a, measurement::Random& random, std::int64_t randomPoints,
                                std::string* readAs)
{
    // Unset means not given, and so to be drawn. A set value also knows whether all its numbers
    // were integers, which decides the kind of run below.
    std::optional<RealCoordinates<6>> triangle;
    std::optional<RealCoordinates<2>> point;
    if (!a.triangle.empty())
        triangle = ReadCoordinates<6>(a.triangle, "--triangle", kTriangleNames);
    if (!a.point.empty())
        point = ReadCoordinates<2>(a.point, "--point", kPointNames);
    // One number that is not an integer makes the whole run real: with --triangle 0 0 4 0 0 3 and
    // --point 0.5 1, the triangle's integers are timed as doubles too.
    const bool real = (triangle && !triangle->integers) || (point && !point->integers);
    if (readAs) {
        // The texts and the numbers read from them are paired by position, so both lists must be
        // filled in the same order: the triangle first, then the point.
        std::vector<std::string> texts;
        std::vector<RealCoordinate> read;
        if (triangle) {
            texts.insert(texts.end(), a.triangle.begin(), a.triangle.end());
            read.insert(read.end(), triangle->read.begin(), triangle->read.end());
        }
        if (point) {
            texts.insert(texts.end(), a.point.begin(), a.point.end());
            read.insert(read.end(), point->read.begin(), point->read.end());
        }
        *readAs = ReadAsLines(texts, read);
    }

    analysis::IntTrianglePoints integers;
    if (triangle) {
        // When the triangle is not of integers, this value is not used: the run is then real and
        // takes the triangle's Values() further down.
        integers.triangle = triangle->Integers();
    } else {
        // Even places are x and odd ones y, hence the width and the height in turn. The triangle
        // is drawn before the points, from the same generator, so a change in the order of draws
        // changes what a seed gives.
        for (std::size_t i = 0; i < 6; ++i)
            integers.triangle[i] =
                random.Below(i % 2 ? measurement::kDrawingAreaHeight : measurement::kDrawingAreaWidth);
    }
    if (!real) {
        if (point)
            integers.points.push_back({point->Integers()[0], point->Integers()[1]});
        // A given point makes the condition false at once, so nothing is drawn beside it and the
        // input has that one point.
        for (std::int64_t i = 0; !point && i < randomPoints; ++i) {
            // x has its own statement before y is drawn, which shows the order that a seed's
            // points depend on.
            const std::int32_t x = random.Below(measurement::kDrawingAreaWidth);
            integers.points.push_back({x, random.Below(measurement::kDrawingAreaHeight)});
        }
        return integers;
    }
    // Reached when a given number is not an integer. If that was the point's and no triangle was
    // given, the drawn integer triangle is copied over, which loses nothing: a double holds every
    // 32-bit integer exactly.
    analysis::RealTrianglePoints doubles;
    if (triangle)
        doubles.triangle = triangle->Values();
    else
        std::copy(integers.triangle.begin(), integers.triangle.end(), doubles.triangle.begin());
    if (point) {
        doubles.points.push_back({point->read[0].value, point->read[1].value});
    } else {
        // Not all integers and no point: the triangle is of doubles, and its points are drawn in
        // its bounding box, as doubles.
        const geometry::RealTriangle& t = doubles.triangle;
        // The box around the three vertices, x at even places and y at odd ones. For 0.5 0 4 0 0 3
        // it is 0..4 by 0..3, so points can fall outside the triangle as well as inside it.
        const double minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
        const double minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});
        for (std::int64_t i = 0; i < randomPoints; ++i) {
            const double x = Between(minX, maxX, random);
            doubles.points.push_back({x, Between(minY, maxY, random)});
        }
    }
    return doubles;
}

// `readAs`: the lines that show each number not read exactly as the double it became.
analysis::BenchOptions Options(const BenchArgs& a, std::string* readAs = nullptr)
{
    // Reads every option against its bound, settles whether the point moves, checks the row's
    // total, and only then makes the input. The total depends on whether the point moves, and
    // checking it first means that a refused run draws no points.
    analysis::BenchOptions options;
    options.methods = MethodList(a.methods);
    // Count has already held the value to kMaxChecks, 100,000,000, which fits 32 bits, so the cast
    // loses nothing.
    options.checks = static_cast<std::int32_t>(Count(a.checks, "--checks", kMaxChecks));
    options.repetitions = static_cast<std::int32_t>(Count(a.repetitions, "--repetitions", kMaxRepetitions));
    // A count that was given wins over both defaults. An explicit 500 stays 500 with
    // --moving-point; without a count that option draws from 10,000, and with neither there is one
    // point.
    const std::int64_t randomPoints = !a.randomPoints.empty()
                                          ? Count(a.randomPoints, "--random-points", kMaxRandomPoints)
                                          : (a.movingPoint ? kMovingPoints : 1);
    // Random points are timed as they come in use, a new one at every check: repeated, a branch
    // predictor learns each, and the tests that branch on the point look faster than they are.
    // One point has nothing to move to.
    options.movingPoint = a.movingPoint || (randomPoints > 1 && !a.repeatPoints);
    CheckRowBound(options, randomPoints);
    // Without --seed the clock's ticks are the seed, so each run draws other input. The JSON
    // result holds the triangle and points themselves, so a run can still be told from another.
    measurement::Random random(
        a.seed.empty()
            ? static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count())
            : Seed(a.seed, "--seed"));
    options.input = TimedInput(a, random, randomPoints, readAs);
    return options;
}

// Fixed notation keeps very small and very large times in plain decimals, so the table's columns
// line up: 12.3456 with two digits is "12.35".
std::string Digits(double value, int digits)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(digits) << value;
    return text.str();
}

// Every column of a row, for every format. The table's order is not CSV's, and JSON nests the
// times: where they differ, a column is the table's only, or the data's only. Rows that were
// not timed have no times; a row whose every check failed says so in place of its figures.
std::vector<Column<BenchRow>> BenchColumns(const analysis::BenchOptions& options,
                                           const analysis::BenchResult& result)
{
    using Summary = analysis::Summary;
    // A time where the row was timed: the value, and the table's text with `digits` decimals.
    const auto timed = [](auto of, int digits) {
        // `of` may return a whole number or a double, and the branch is chosen at compile time
        // from its type. A double such as 3.14159 becomes "3.14" with two digits, while its cell
        // keeps the full value; a whole number ignores `digits`.
        return [of, digits](const BenchRow& r) {
            if (r.timedPoints == 0)
                return Cell{Absent(), ""};
            const auto value = of(r);
            if constexpr (std::is_integral_v<decltype(value)>) // a count of milliseconds
                return Cell{value, std::to_string(value)};
            else
                return Cell{value, Digits(value, digits)};
        };
    };
    // Two member pointers choose the figure: &BenchRow::cpuNs with &Summary::median reads
    // r.cpuNs.median. This lets one lambda serve CPU times, wall times and ratios alike.
    const auto summary = [timed](Summary BenchRow::*which, double Summary::*part) {
        return timed([which, part](const BenchRow& r) { return r.*which.*part; }, 2);
    };
    // A column for JSON alone: it has no table heading and no CSV name, only its key. A dot in the
    // key puts the value inside an object, as in "ns_per_check.median".
    const auto json = [](std::string key, auto of) {
        return Column<BenchRow>{"", "",
                                [of](const BenchRow& r) {
                                    return Cell{of(r), ""};
                                },
                                kRight, std::move(key)};
    };
    // The counterpart of `timed` for JSON-only columns, which need no text: a row that was not
    // timed gives an absent value rather than a zero that would look measured.
    const auto whenTimed = [](auto of) {
        return [of](const BenchRow& r) { return r.timedPoints > 0 ? nlohmann::json(of(r)) : Absent(); };
    };
    // The order here is the order of the columns. Figures that the table and CSV place differently
    // therefore appear twice, as the window's wall-clock time does: once with only a CSV name and
    // once with only a heading.
    std::vector<Column<BenchRow>> columns = {
        {"method", "method",
         [](const BenchRow& r) {
             const std::string name(analysis::RowName(r));
             return Cell{name, name};
         },
         Fitted(Align::Left, 8, 2)},
        json("caption", [](const BenchRow& r) { return Caption(r); }),
        {"", "boundary",
         [](const BenchRow& r) {
             // The baseline row answers no point, so it has no boundary rule to report, and the
             // value is absent.
             return Cell{r.method->family != analysis::Family::Baseline
                             ? nlohmann::json(analysis::Describe(r.method->boundary))
                             : Absent(),
                         ""};
         }},
        {"verdict", "verdict",
         [](const BenchRow& r) {
             // This test must come before Verdict, which would otherwise describe a count of 0
             // points. The error takes the verdict's place in the table; the data formats have
             // their own error columns.
             if (r.timedPoints == 0)
                 return Cell{Absent(), "error: " + r.error, true};
             return Cell{Verdict(r), Verdict(r)};
         },
         Fitted(Align::Left, 20, 2)},
        json("inside", whenTimed([](const BenchRow& r) { return r.insideCount; })),
        json("points", whenTimed([](const BenchRow& r) { return r.timedPoints; })),
        {"median ns", "median_ns", summary(&BenchRow::cpuNs, &Summary::median), Fixed(Align::Right, 10),
         "ns_per_check.median"},
        {"min", "min_ns", summary(&BenchRow::cpuNs, &Summary::min), Fixed(Align::Right, 9),
         "ns_per_check.min"},
        {"95% CI", "",
         [](const BenchRow& r) {
             // The table joins both ends of the interval in one cell, such as "1.20-1.35". The
             // data formats get them as two numbers from the ci95_low and ci95_high columns below,
             // so here the value is null.
             return Cell{nullptr, r.timedPoints == 0
                                      ? ""
                                      : Digits(r.cpuNs.ciLow, 2) + "-" + Digits(r.cpuNs.ciHigh, 2)};
         },
         Fixed(Align::Right, 17)},
        {"", "max_ns", summary(&BenchRow::cpuNs, &Summary::max), kRight, "ns_per_check.max"},
        {"spread", "spread",
         [](const BenchRow& r) {
             if (r.timedPoints == 0)
                 return Cell{Absent(), ""};
             // The data keeps the fraction and the table shows a percentage: 0.034 becomes "3.4%".
             return Cell{r.spread, Digits(r.spread * 100, 1) + "%"};
         },
         Fixed(Align::Right, 8), "ns_per_check.spread"},
        {"", "window_ms", timed([](const BenchRow& r) { return r.windowMs; }, 2)},
        {"", "error",
         [](const BenchRow& r) {
             return Cell{r.error.empty() ? Absent() : nlohmann::json(r.error), ""};
         },
         kRight, "error.message"},
        {"", "error_points",
         [](const BenchRow& r) {
             // CSV gets a number in each row, 0 where nothing failed. The JSON column that follows
             // leaves the count out unless there is an error to go with it, so the key here is
             // empty.
             return Cell{r.errorPoints, ""};
         },
         kRight, ""},
        json("error.points",
             [](const BenchRow& r) { return r.error.empty() ? Absent() : nlohmann::json(r.errorPoints); }),
        {"", "ci95_low_ns", summary(&BenchRow::cpuNs, &Summary::ciLow), kRight, "ns_per_check.ci95_low"},
        {"", "ci95_high_ns", summary(&BenchRow::cpuNs, &Summary::ciHigh), kRight, "ns_per_check.ci95_high"},
        {"x loop", "ratio_to_loop", summary(&BenchRow::ratioToLoop, &Summary::median), Fixed(Align::Right, 8),
         "ratio_to_loop.median"},
        {"wall ns", "wall_median_ns", summary(&BenchRow::wallNs, &Summary::median), Fixed(Align::Right, 9),
         "wall_ns_per_check.median"},
        {"window ms", "", timed([](const BenchRow& r) { return r.windowMs; }, 2), Fixed(Align::Right, 11),
         ""},
        {"cpu", "window_cpu_ms", timed([](const BenchRow& r) { return r.windowCpuMs; }, 2),
         Fixed(Align::Right, 5)},
        {"", "cpu_share",
         [share = result.cpuShare](const BenchRow&) {
             // One share for the whole run, repeated in each row because CSV has no other place
             // for it. BenchJson writes it once beside the rows, hence the empty key.
             return Cell{share, ""};
         },
         kRight, ""},
    };
    // Adds the eight JSON-only figures, four parts of two summaries, such as
    // "wall_ns_per_check.min". The medians are missing from the list because the table's columns
    // above already carry them.
    for (const auto& [key, which] : {std::pair{"wall_ns_per_check", &BenchRow::wallNs},
                                     std::pair{"ratio_to_loop", &BenchRow::ratioToLoop}})
        for (const auto& [part, member] :
             {std::pair{".min", &Summary::min}, std::pair{".max", &Summary::max},
              std::pair{".ci95_low", &Summary::ciLow}, std::pair{".ci95_high", &Summary::ciHigh}})
            columns.push_back(json(key + std::string(part), whenTimed([which, member](const BenchRow& r) {
                                       // The member pointers are captured by value because the
                                       // function is called when rows are written, after these
                                       // loops and their pairs are gone.
                                       return r.*which.*member;
                                   })));
    // The raw samples, not just their summary, are what a later comparison needs. This key and
    // "method" are what reading a saved run looks for, so renaming either would break files
    // already saved.
    columns.push_back(json("samples_ns", whenTimed([](const BenchRow& r) { return r.cpuSamples; })));
    // With doubles, CSV counts the points float(x) moved (input rounding).
    if (std::holds_alternative<analysis::RealTrianglePoints>(options.input))
        columns.push_back({"", "input_rounding_points",
                           [](const BenchRow& r) {
                               // The column exists only in a run of doubles, so CSV's header line
                               // differs between the two kinds of run. JSON has its own two keys
                               // below, absent where no point moved.
                               return Cell{r.roundedPoints, ""};
                           },
                           kRight, ""});
    columns.push_back(json("input_rounding.points", [](const BenchRow& r) {
        return r.roundedPoints > 0 ? nlohmann::json(r.roundedPoints) : Absent();
    }));
    columns.push_back(json("input_rounding.first", [](const BenchRow& r) {
        return r.roundedPoints > 0 ? nlohmann::json(r.rounding) : Absent();
    }));
    // Beside a timed row's figures: the points where it failed, and where float(x) moved the
    // point, since its answer is then for another point than the one given.
    columns.push_back(
        {"",
         "",
         [](const BenchRow& r) {
             // Both notes can stand on one row. When several points were timed the second counts
             // them, as in "float moves 3 of 100 points across the boundary"; with a single point
             // it gives the rounding text itself.
             std::string notes;
             if (r.errorPoints > 0)
                 notes += "  (error at " + std::to_string(r.errorPoints) + " points: " + r.error + ")";
             if (r.roundedPoints > 0)
                 notes += "  (input rounding: " +
                          (r.timedPoints == 1
                               ? r.rounding
                               : "float moves " + std::to_string(r.roundedPoints) + " of " +
                                     std::to_string(r.timedPoints) + " points across the boundary") +
                          ")";
             return Cell{nullptr, notes};
         },
         {Align::Left, 0, false, 0, 0, true},
         ""});
    return columns;
}

// The triangle and its points, and for doubles the doubles themselves, which a decimal can only
// approximate.
void PutInput(const analysis::IntTrianglePoints& input, nlohmann::json& j)
{
    // One of two overloads that std::visit chooses between by the kind of input in BenchJson. Both
    // use the same keys and shapes, the doubles' adding the hex ones, so a reader of "triangle"
    // and "points" need not know the kind.
    j["triangle"] = input.triangle;
    j["points"] = nlohmann::json::array();
    for (const analysis::IntPoint& p : input.points)
        j["points"].push_back({p.x, p.y});
}

void PutInput(const analysis::RealTrianglePoints& input, nlohmann::json& j)
{
    j["triangle"] = input.triangle;
    j["points"] = nlohmann::json::array();
    for (const analysis::RealPoint& p : input.points)
        j["points"].push_back({p.x, p.y});
    // Hex digits give a double's bits exactly: the number read from 0.1 is 0x1.999999999999ap-4.
    // The lists keep the order of "triangle" and "points", so entries match by position.
    j["triangle_hex"] = nlohmann::json::array();
    for (const double c : input.triangle)
        j["triangle_hex"].push_back(geometry::HexFloat(c));
    j["points_hex"] = nlohmann::json::array();
    for (const analysis::RealPoint& p : input.points)
        j["points_hex"].push_back({geometry::HexFloat(p.x), geometry::HexFloat(p.y)});
}

nlohmann::json BenchJson(const analysis::BenchOptions& options, const analysis::BenchResult& result,
                         const analysis::Environment& environment, const std::vector<std::string>& warnings)
{
    // The object sorts its keys by name, so the order of the assignments below does not show in
    // the output and carries no meaning.
    nlohmann::json j;
    std::visit([&j](const auto& input) { PutInput(input, j); }, options.input);
    j["checks"] = options.checks;
    // Timed writes this key, "checks", "triangle" and "points" as a comparison's conditions, in
    // the same form. A change to one of them here must be made there as well, or equal runs would
    // seem to have timed different cases.
    j["moving_point"] = options.movingPoint;
    // How often a point repeats: each takes a sample's checks in a row, or a new one every check.
    j["checks_in_a_row"] = options.movingPoint ? 1 : options.checks;
    j["repetitions"] = options.repetitions;
    j["clock"] = "thread_cpu_time";
    j["cpu_share"] = result.cpuShare;
    j["environment"] = EnvironmentJson(environment);
    j["warnings"] = warnings;
    // The same columns as the table and CSV use, so the three formats cannot disagree about a
    // figure.
    j["methods"] = JsonRows<BenchRow>(BenchColumns(options, result), result.rows);
    return j;
}

// "(x,y)", a double as ShortestDecimal writes it.
std::string PointText(const analysis::IntPoint& p)
{
    // Overloaded for integers and doubles, so that the generic lambda in WriteTable can print a
    // point of either kind of input.
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

std::string PointText(const analysis::RealPoint& p)
{
    return "(" + analysis::ShortestDecimal(p.x) + "," + analysis::ShortestDecimal(p.y) + ")";
}

void WriteTable(const analysis::BenchOptions& options, const analysis::BenchResult& result,
                const analysis::Environment& environment, const std::string& readAs, OutputFormat format,
                std::ostream& out)
{
    std::ostringstream text;
    // The visit does two things: it writes the input's description into `text` and returns the
    // number of points, which the wording below needs. Both kinds of input must return the same
    // type, here a vector's size.
    const std::size_t points = std::visit(
        [&text](const auto& input) {
            text << "triangle " << analysis::TriangleText(input.triangle) << ", ";
            if (input.points.size() == 1)
                text << "point " << PointText(input.points[0]);
            else
                text << input.points.size() << " random points";
            return input.points.size();
        },
        options.input);
    // Three wordings for what was timed: a new point at every check, several points each repeated,
    // or one point. The number of checks is a sample's total in the first and the count at each
    // point in the second.
    if (options.movingPoint)
        text << ", a new one at every check, " << options.checks << " checks";
    else if (points > 1) // said, because a branch predictor learns each point so repeated
        text << ", each repeated for " << options.checks << " checks in a row";
    else
        text << ", " << options.checks << " checks";
    text << ", " << options.repetitions << " samples\n" << readAs;
    text << EnvironmentLine(environment) << "\n";
    text << "ns per check in thread CPU time; x loop: the median ratio to the loop row's sample beside it;\n"
            "window ms: what the window would show for a run of the checks (wall-clock), and in CPU time\n\n";
    WriteTextLines(text.str(), format, out);
    WriteTableRows<BenchRow>(BenchColumns(options, result), result.rows, out, format);
}

// A run as bench makes it, with what it said on standard error.
struct BenchRun {
    analysis::BenchOptions options;
    analysis::BenchResult result;
    analysis::Environment environment;
    std::vector<std::string> warnings;
    std::string readAs; // the numbers not read exactly, as the doubles they became
};

// Makes the options, times them, and then describes the machine. Both ways through Bench use it,
// so a run made for a comparison gives the same warnings as one that is printed.
BenchRun RunNow(const BenchArgs& a, Streams io)
{
    BenchRun run;
    run.options = Options(a, &run.readAs);
    {
        // The total is in rounds, so each call adds 1 and the callback's own argument is ignored.
        // The block ends the display before any warning is written to the same stream.
        Progress progress(io.err, io.errIsTerminal, "bench", analysis::BenchRounds(run.options));
        run.result = analysis::RunBench(run.options, [&progress](std::int64_t) { progress.Add(1); });
    }
    // Must follow the run, since the CPU share and the x87 control word are taken from its result.
    run.environment = analysis::CurrentEnvironment(run.result.cpuShare, run.result.x87ControlWord);
    run.warnings = analysis::EnvironmentWarnings(run.environment);
    // Shown as soon as the run ends, and also kept in `run`, because the JSON result and a
    // comparison repeat them.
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
    // A row whose every check failed has no samples to compare, so it is left out rather than
    // passed on empty.
    for (const BenchRow& r : run.result.rows)
        if (r.timedPoints > 0)
            timed.rows.push_back({std::string(analysis::RowName(r)), r.cpuSamples});
    // The conditions are compact JSON texts: an integer triangle is "[0,0,4,0,0,3]" and its point
    // "[[1,1]]". Doubles print with a fraction, "[[1.0,1.0]]", so a run of doubles at the same
    // places has different conditions, as it should: other code was timed.
    std::visit(
        [&timed](const auto& input) {
            nlohmann::json points = nlohmann::json::array();
            for (const auto& p : input.points)
                points.push_back({p.x, p.y});
            timed.conditions["triangle"] = nlohmann::json(input.triangle).dump();
            timed.conditions["points"] = points.dump();
        },
        run.options.input);
    timed.conditions["checks"] = nlohmann::json(run.options.checks).dump();
    timed.conditions["moving_point"] = nlohmann::json(run.options.movingPoint).dump();
    timed.warnings = run.warnings;
    return timed;
}

int Bench(const BenchArgs& a, Streams io)
{
    // The run is passed as a function, so that making this call times nothing by itself; with two
    // saved files there is no need of a new run. The function refers to `a` and `io`, so it may be
    // called only until this statement ends.
    if (!a.compare.empty())
        return CompareWithSaved(
            a.compare, ReadSavedBench, [&] { return Timed(RunNow(a, io)); },
            a.noiseBand.empty() ? analysis::kDefaultNoiseBand : NoiseBand(a.noiseBand), a.format, io);
    const BenchRun run = RunNow(a, io);
    if (a.format == OutputFormat::Json)
        io.out << JsonText(BenchJson(run.options, run.result, run.environment, run.warnings)) << "\n";
    else if (a.format == OutputFormat::Csv)
        WriteCsvRows<BenchRow>(BenchColumns(run.options, run.result), run.result.rows, io.out);
    else
        WriteTable(run.options, run.result, run.environment, run.readAs, a.format, io.out);
    return kExitOk;
}

} // namespace

CommandRun AddBenchCommand(CLI::App& app)
{
    // Shared with the function returned at the end: the parser writes into these members after
    // this function has returned, and the run reads them later still.
    auto a = std::make_shared<BenchArgs>();
    CLI::App* bench = app.add_subcommand(
        "bench", "Time the window's loop for each method, in nanoseconds of thread CPU time per check");
    bench
        ->add_option("--checks", a->checks,
                     "Checks per sample: in all when a new point is drawn at every check, at each point "
                     "when points repeat (default 4000000, at most " +
                         std::to_string(kMaxChecks) + ")")
        ->type_name("N");
    bench
        ->add_option("--repetitions", a->repetitions,
                     "Samples of each row (default 20, at most " + std::to_string(kMaxRepetitions) + ")")
        ->type_name("N");
    bench->add_option("--seed", a->seed, "Seed for the random triangle and points (default: the clock)")
        ->type_name("SEED");
    bench
        ->add_option("--triangle", a->triangle,
                     "X1 Y1 X2 Y2 X3 Y3 (default: random in a 686x491 area): 32-bit integers, decimals "
                     "(0.1, -2.5e+10) or hex floats (0x1.999999999999ap-4), each read as the nearest double")
        ->type_name("NUM")
        ->expected(6);
    // Kept in a variable because the two options that follow exclude it: a fixed point contradicts
    // both drawing many and moving among them. It must therefore be added before them.
    CLI::Option* pointOption =
        bench->add_option("--point", a->point, "PX PY (default: one random point), numbers as --triangle's")
            ->type_name("NUM")
            ->expected(2);
    bench
        ->add_option("--random-points", a->randomPoints,
                     "Time over this many random points instead, a new one of them at every check "
                     "unless --repeat-points (default 1, or " +
                         std::to_string(kMovingPoints) + " with --moving-point; at most " +
                         std::to_string(kMaxRandomPoints) + ")")
        ->type_name("P")
        ->excludes(pointOption);
    // Kept so that --repeat-points can exclude it, since a point cannot both move at every check
    // and be repeated.
    CLI::Option* movingOption =
        bench
            ->add_flag("--moving-point", a->movingPoint,
                       "Move to a new point at every check, drawn from --random-points (default " +
                           std::to_string(kMovingPoints) +
                           " with this option): what --random-points does unless --repeat-points")
            ->excludes(pointOption);
    bench
        ->add_flag("--repeat-points", a->repeatPoints,
                   "Check each of --random-points --checks times in a row, as the window's loop does, "
                   "instead of a new point at every check: a branch predictor then learns each point")
        ->excludes(movingOption);
    bench->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    AddCompareOptions(*bench, a->compare, a->noiseBand, "each method's time", "timing");
    AddFormatOption(*bench, a->format, kTableFormats);
    bench->footer(
        "What it times: one point (the default, or --point) is checked --checks times in a row, as the "
        "window's loop does, and a branch predictor learns that point: a test that branches on the point "
        "then costs as if it never mispredicted. --random-points moves to a new point at every check, as "
        "study does: there a test pays for the branches it mispredicts, so the tests that branch on the "
        "point cost more, by how much depends on the machine, and one that hardly branches (area) about "
        "the same. --repeat-points checks each of them --checks times in a row instead, as the window "
        "would; the table's first line says which was timed, and JSON's moving_point and checks_in_a_row.\n"
        "When a coordinate is not a 32-bit integer the run is of doubles: the four tests get float(x) of "
        "each (the loop row's conversions too), the libraries and double the doubles, and exact decides "
        "for the doubles; random points are drawn in the triangle's bounding box as doubles; the table "
        "shows each number not read exactly as the double it became, and a test's row says where float(x) "
        "moved the point between inside, boundary and outside (input rounding: its answer is for another "
        "point).\n"
        "--checks x --repetitions is at most " +
        std::to_string(kMaxChecksPerRow) + " (x --random-points when the points repeat).");
    // `bench` is a plain pointer to a subcommand that `app` owns, so `app` must outlive this
    // function. The check waits until now because which options were given is known only after
    // parsing, and it comes before Bench so that it precedes any timing.
    return [a, bench](Streams io) {
        CheckCompareOptions(*bench, a->compare, a->noiseBand);
        return Bench(*a, io);
    };
}

} // namespace cli

#include "Bench.h"

#include "Clocks.h"
#include "Environment.h"
#include "Random64.h"
#include "measurement/FormModel.h"

#include "geometry/ExactDouble.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace analysis {

namespace {

struct Sample {
    double cpuNs = 0, wallNs = 0; // per check
    double cpuTotalNs = 0, wallTotalNs = 0;
};

// Samples are timed in chunks short enough to fall between two of the scheduler's time
// slices, and a round takes the chunks of all rows in turn, so that each row's sample spans
// the whole round: a stretch where the machine is slower (another process on the same core)
// lands in a minority of every row's chunks, and the median chunk is the cost of a check.
constexpr std::int32_t kChunkChecks = 10'000;

// The walks of the moving point are the same from run to run.
constexpr std::uint64_t kWalkSeed = 0x3A1C0FFEE;

double Median(std::vector<double>& values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The window's loop for a check of another input type: n calls, each converting the eight
// coordinates afresh as the check's users pass them (PassedAs), through a pointer the compiler
// cannot see through.
template <typename Coordinate, typename Check, typename Triangle, typename Point>
void TimeChecksOf(Check check, const Triangle& t, Point p, std::int32_t n)
{
    std::array<typename Triangle::value_type, 8> args{t[0], t[1], t[2], t[3], t[4], t[5], p.x, p.y};
    for (std::int32_t i = 0; i < n; ++i) {
        asm volatile("" : "+m"(args), "+r"(check));
        auto c = [&](std::size_t k) { return PassedAs<Coordinate>(args[k]); };
        const bool verdict = check(c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7));
        asm volatile("" : : "r"(verdict));
    }
}

// A check at each point in turn, in the same loop shape: the point's coordinates converted
// afresh at each check, one call through a pointer the compiler cannot see through.
template <typename Coordinate, typename Check, typename Triangle, typename Point>
void TimeMovingChecksOf(Check check, const Triangle& t, const std::vector<Point>& points)
{
    for (const Point& p : points) {
        std::array<typename Triangle::value_type, 8> args{t[0], t[1], t[2], t[3], t[4], t[5], p.x, p.y};
        asm volatile("" : "+m"(args), "+r"(check));
        auto c = [&](std::size_t k) { return PassedAs<Coordinate>(args[k]); };
        const bool verdict = check(c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7));
        asm volatile("" : : "r"(verdict));
    }
}

template <typename Point>
struct TimedRow {
    const Method* method;
    const std::vector<Point>* points;
};

void TimeChunk(const TimedRow<IntPoint>& row, const geometry::IntTriangle& t, IntPoint p, std::int32_t n)
{
    const measurement::TickCounter noTicks = [] { return 0u; }; // timed by the caller, finer
    std::visit(Overloaded{[&](const TestChecks& test) {         // the window's own loop
                              measurement::TimeChecks(test.check, t, {p.x, p.y}, n, noTicks);
                          },
                          [&](const BaselineCheck& baseline) { // the same loop, deciding nothing
                              measurement::TimeChecks(baseline.check, t, {p.x, p.y}, n, noTicks);
                          },
                          [&](auto check) {
                              auto timed = TimedCheck<std::int32_t>(check);
                              TimeChecksOf<CoordinateOf<decltype(timed)>>(timed, t, p, n);
                          }},
               row.method->check);
}

void TimeChunk(const TimedRow<RealPoint>& row, const geometry::RealTriangle& t, RealPoint p, std::int32_t n)
{
    std::visit(Overloaded{[&](const TestChecks& test) { TimeChecksOf<float>(test.check, t, p, n); },
                          [&](auto check) {
                              auto timed = TimedCheck<double>(check);
                              TimeChecksOf<CoordinateOf<decltype(timed)>>(timed, t, p, n);
                          }},
               row.method->check);
}

template <typename Triangle, typename Point>
void TimeMovingChunk(const TimedRow<Point>& row, const Triangle& t, const std::vector<Point>& points)
{
    std::visit(Overloaded{[&](const TestChecks& test) { TimeMovingChecksOf<float>(test.check, t, points); },
                          [&](auto check) {
                              auto timed = TimedCheck<typename Triangle::value_type>(check);
                              TimeMovingChecksOf<CoordinateOf<decltype(timed)>>(timed, t, points);
                          }},
               row.method->check);
}

// One sample of every row with a new point at every check: `checks` checks, chunk by chunk,
// the rows in turn. Each check of a chunk is at a point drawn at random, the same draws for
// every row, and no chunk repeats another's, so that no branch predictor can learn the walk;
// a row's figure is its median chunk.
template <typename Triangle, typename Point>
std::vector<Sample> TimeMovingRound(const std::vector<TimedRow<Point>>& rows, const Triangle& triangle,
                                    std::int32_t checks, Random64& random)
{
    std::vector<Sample> samples(rows.size());
    std::vector<std::vector<double>> chunks(rows.size());
    std::vector<std::uint64_t> order;
    std::vector<Point> walk;
    for (std::int32_t done = 0; done < checks;) {
        const std::int32_t n = std::min(kChunkChecks, checks - done);
        order.resize(static_cast<std::size_t>(n));
        for (std::uint64_t& draw : order)
            draw = random.Next();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::vector<Point>& points = *rows[r].points;
            walk.clear();
            for (const std::uint64_t draw : order)
                walk.push_back(points[draw % points.size()]);
            const double cpuStart = ThreadCpuNs(), wallStart = WallNs();
            TimeMovingChunk(rows[r], triangle, walk);
            const double cpu = ThreadCpuNs() - cpuStart;
            samples[r].wallTotalNs += WallNs() - wallStart;
            samples[r].cpuTotalNs += cpu;
            chunks[r].push_back(cpu / n);
        }
        done += n;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        samples[r].cpuNs = Median(chunks[r]);
        samples[r].wallNs = samples[r].wallTotalNs / static_cast<double>(checks);
    }
    return samples;
}

// One sample of every row: `checks` checks at each of its points, chunk by chunk, the rows
// in turn. A row's figure is, per point, the median chunk, then the mean over its points.
template <typename Triangle, typename Point>
std::vector<Sample> TimeRound(const std::vector<TimedRow<Point>>& rows, const Triangle& triangle,
                              std::int32_t checks)
{
    std::vector<Sample> samples(rows.size());
    std::vector<std::vector<std::vector<double>>> chunks(rows.size()); // [row][point][chunk]
    for (std::size_t r = 0; r < rows.size(); ++r)
        chunks[r].resize(rows[r].points->size());
    for (std::int32_t done = 0; done < checks;) {
        const std::int32_t n = std::min(kChunkChecks, checks - done);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t i = 0; i < rows[r].points->size(); ++i) {
                const double cpuStart = ThreadCpuNs(), wallStart = WallNs();
                TimeChunk(rows[r], triangle, (*rows[r].points)[i], n);
                const double cpu = ThreadCpuNs() - cpuStart;
                samples[r].wallTotalNs += WallNs() - wallStart;
                samples[r].cpuTotalNs += cpu;
                chunks[r][i].push_back(cpu / n);
            }
        done += n;
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto points = static_cast<double>(rows[r].points->size());
        for (std::vector<double>& perPoint : chunks[r])
            samples[r].cpuNs += Median(perPoint) / points;
        samples[r].wallNs = samples[r].wallTotalNs / (static_cast<double>(checks) * points);
    }
    return samples;
}

// Where float(x) of the coordinates is input rounding (IsInputRounding), the four tests answer
// for another point: from where to where it moved it. Empty where it is not.
std::string FloatMove(const geometry::RealTriangle& t, RealPoint p)
{
    const auto to = FloatRegion(FloatInputs(t, p.x, p.y));
    if (!to)
        return "float overflows a coordinate to infinity";
    const geometry::Region from = geometry::ClassifyExactly(t, p.x, p.y).region;
    if (!IsInputRounding(WhereOf(from), WhereOf(*to)))
        return {};
    return "float moves the point from " + std::string(geometry::Describe(from)) + " to " +
           std::string(geometry::Describe(*to));
}

// The rows timed over one kind of coordinates: which points each method answers at, then the
// warm-up and the rounds.
template <typename Triangle, typename Point>
void TimeRows(const BenchOptions& options, const Triangle& triangle, const std::vector<Point>& points,
              BenchResult& result, std::vector<std::vector<Sample>>& samples, const BenchProgress& progress)
{
    const std::size_t rowCount = result.rows.size();
    // For each row, the points where its method answers without error: only those are timed.
    std::vector<std::vector<Point>> timed(rowCount);
    std::vector<std::string> moves; // for coordinates of doubles, the float move at each point
    if constexpr (std::is_same_v<Point, RealPoint>)
        for (const Point& p : points)
            moves.push_back(FloatMove(triangle, p));
    for (std::size_t row = 0; row < rowCount; ++row) {
        BenchRow& r = result.rows[row];
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const Answer answer = Ask(*r.method, triangle, p);
            if (IsError(answer)) {
                if (r.errorPoints++ == 0)
                    r.error = Describe(answer);
                continue;
            }
            r.insideCount += answer == Answer::Inside;
            // The baseline's test decides nothing: its conversions move no answer.
            if (r.method->family != Family::Baseline && r.method->input == Input::Float && !moves.empty() &&
                !moves[i].empty() && r.roundedPoints++ == 0)
                r.rounding = moves[i];
            timed[row].push_back(p);
        }
        r.timedPoints = static_cast<std::int64_t>(timed[row].size());
    }

    std::vector<TimedRow<Point>> timedRows;
    std::vector<std::size_t> rowOf; // the result row of each timed row
    for (std::size_t row = 0; row < rowCount; ++row)
        if (!timed[row].empty()) {
            timedRows.push_back({result.rows[row].method, &timed[row]});
            rowOf.push_back(row);
        }

    double cpuTotal = 0, wallTotal = 0;
    Random64 walks(kWalkSeed);
    auto timeRound = [&](std::int32_t checks) {
        return options.movingPoint ? TimeMovingRound(timedRows, triangle, checks, walks)
                                   : TimeRound(timedRows, triangle, checks);
    };
    timeRound(std::max(options.checks / 10, 1)); // warm-up
    if (progress)
        progress(1);
    // What the tests' x87 arithmetic runs under here, in this thread, is what their times mean.
    result.x87ControlWord = ReadX87ControlWord();
    for (std::int32_t round = 0; round < options.repetitions; ++round) {
        const std::vector<Sample> taken = timeRound(options.checks);
        for (std::size_t r = 0; r < timedRows.size(); ++r) {
            samples[rowOf[r]].push_back(taken[r]);
            cpuTotal += taken[r].cpuTotalNs;
            wallTotal += taken[r].wallTotalNs;
        }
        if (progress)
            progress(round + 2);
    }
    result.cpuShare = wallTotal > 0 ? cpuTotal / wallTotal : 1;
}

} // namespace

std::string_view RowName(const BenchRow& row)
{
    return row.method->name;
}

Summary Summarize(std::vector<double> samples)
{
    Summary s;
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    s.min = samples.front();
    s.max = samples.back();
    s.median = n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    // Ranks n/2 -+ 1.96 sqrt(n)/2 bound the median with 95% confidence (normal approximation
    // to the binomial); with few samples that widens to the whole range.
    const double half = 1.96 * std::sqrt(static_cast<double>(n)) / 2;
    const auto low = static_cast<std::ptrdiff_t>(std::floor(static_cast<double>(n) / 2 - half));
    const auto high = static_cast<std::ptrdiff_t>(std::ceil(static_cast<double>(n) / 2 + half));
    s.ciLow = samples[static_cast<std::size_t>(std::max<std::ptrdiff_t>(low, 0))];
    s.ciHigh =
        samples[static_cast<std::size_t>(std::min<std::ptrdiff_t>(high, static_cast<std::ptrdiff_t>(n) - 1))];
    return s;
}

std::int64_t BenchRounds(const BenchOptions& options)
{
    return std::int64_t{options.repetitions} + 1;
}

BenchResult RunBench(const BenchOptions& options, const BenchProgress& progress)
{
    // The rows in the order they are shown: the methods, with the baseline after the four tests.
    BenchResult result;
    std::vector<const Method*> shown = options.methods;
    const std::size_t loopRow = BaselinePlace(shown);
    shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(loopRow), &Baseline());
    for (const Method* m : shown)
        result.rows.emplace_back().method = m;
    const std::size_t rowCount = result.rows.size();

    std::vector<std::vector<Sample>> samples(rowCount);
    std::visit(
        [&](const auto& input) {
            TimeRows(options, input.triangle, input.points, result, samples, progress);
        },
        options.input);

    for (std::size_t row = 0; row < rowCount; ++row) {
        const std::vector<Sample>& own = samples[row];
        if (own.empty())
            continue;
        std::vector<double> cpu, wall, ratio;
        for (std::size_t i = 0; i < own.size(); ++i) {
            cpu.push_back(own[i].cpuNs);
            wall.push_back(own[i].wallNs);
            if (samples[loopRow][i].cpuNs > 0)
                ratio.push_back(own[i].cpuNs / samples[loopRow][i].cpuNs);
        }
        BenchRow& r = result.rows[row];
        r.cpuSamples = cpu;
        r.cpuNs = Summarize(cpu);
        r.wallNs = Summarize(wall);
        r.ratioToLoop = Summarize(ratio);
        r.spread = r.cpuNs.median > 0 ? (r.cpuNs.max - r.cpuNs.min) / r.cpuNs.median : 0;
        // The window reads a wall-clock tick counter, so it shows the time the user waited.
        r.windowMs = std::llround(r.wallNs.median * options.checks / 1e6);
        r.windowCpuMs = std::llround(r.cpuNs.median * options.checks / 1e6);
    }
    return result;
}

} // namespace analysis

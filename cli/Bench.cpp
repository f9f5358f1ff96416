#include "Bench.h"

#include "measurement/Lab.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace cli {

namespace {

bool DoesNothing(float, float, float, float, float, float, float, float)
{
    return false;
}

template <typename Wide>
bool InClosedTriangle(const std::int64_t (&v)[8])
{
    const std::int64_t px = v[6], py = v[7];
    // (P - U) x (W - U) for edge U->W.
    auto side = [&](int u, int w) {
        return Wide{px - v[u]} * Wide{v[w + 1] - v[u + 1]} - Wide{py - v[u + 1]} * Wide{v[w] - v[u]};
    };
    const Wide d1 = side(0, 2), d2 = side(2, 4), d3 = side(4, 0);
    const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
    if (negative && positive)
        return false;
    if (negative || positive) // a proper triangle: a degenerate one gives mixed signs off its line
        return true;
    // On the line of collinear vertices (or at coincident ones): within their extent.
    return std::min({v[0], v[2], v[4]}) <= px && px <= std::max({v[0], v[2], v[4]}) &&
           std::min({v[1], v[3], v[5]}) <= py && py <= std::max({v[1], v[3], v[5]});
}

double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double WallNs()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Sample {
    double cpuNs = 0, wallNs = 0; // per check
    double cpuTotalNs = 0, wallTotalNs = 0;
};

// Samples are timed in chunks short enough to fall between two of the scheduler's time
// slices, and a round takes the chunks of all rows in turn, so that each row's sample spans
// the whole round: a stretch where the machine is slower (another process on the same core)
// lands in a minority of every row's chunks, and the median chunk is the cost of a check.
constexpr std::int32_t kChunkChecks = 10'000;

double Median(std::vector<double>& values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

struct TimedRow {
    std::size_t row;
    geometry::PointTest test;
    const std::vector<measurement::PixelPoint>* points;
};

// One sample of every row: `checks` checks at each of its points, chunk by chunk, the rows
// in turn. A row's figure is, per point, the median chunk, then the mean over its points.
std::vector<Sample> TimeRound(const std::vector<TimedRow>& rows, const geometry::IntTriangle& triangle,
                              std::int32_t checks)
{
    const measurement::TickCounter noTicks = [] { return 0u; }; // timed here, finer
    std::vector<Sample> samples(rows.size());
    std::vector<std::vector<std::vector<double>>> chunks(rows.size()); // [row][point][chunk]
    for (std::size_t r = 0; r < rows.size(); ++r)
        chunks[r].resize(rows[r].points->size());
    for (std::int32_t done = 0; done < checks;) {
        const std::int32_t n = std::min(kChunkChecks, checks - done);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t i = 0; i < rows[r].points->size(); ++i) {
                const double cpuStart = ThreadCpuNs(), wallStart = WallNs();
                measurement::TimeChecks(rows[r].test, triangle, (*rows[r].points)[i], n, noTicks);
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

geometry::PointTest RowTest(std::size_t row)
{
    if (row < geometry::kPointTests.size())
        return geometry::kPointTests[row];
    return row == kLoopRow ? &DoesNothing : &ExactClosedTriangle;
}

// What a row's test says at a point: the four tests through their errors-as-values form.
geometry::Outcome RowAnswer(std::size_t row, const geometry::IntTriangle& t, IntPoint p)
{
    if (row < geometry::kOutcomeTests.size())
        return Ask(row, t, p.x, p.y);
    auto f = [](std::int32_t v) { return static_cast<float>(v); };
    return RowTest(row)(f(t[0]), f(t[1]), f(t[2]), f(t[3]), f(t[4]), f(t[5]), f(p.x), f(p.y))
               ? geometry::Outcome::Inside
               : geometry::Outcome::Outside;
}

} // namespace

bool ExactClosedTriangle(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    const std::int64_t v[8] = {static_cast<std::int64_t>(X1), static_cast<std::int64_t>(Y1),
                               static_cast<std::int64_t>(X2), static_cast<std::int64_t>(Y2),
                               static_cast<std::int64_t>(X3), static_cast<std::int64_t>(Y3),
                               static_cast<std::int64_t>(PX), static_cast<std::int64_t>(PY)};
    // Below 2^30 the differences fit in 31 bits and the cross products in 63.
    constexpr std::int64_t kNarrow = std::int64_t{1} << 30;
    const bool narrow =
        std::all_of(std::begin(v), std::end(v), [](std::int64_t c) { return -kNarrow < c && c < kNarrow; });
    return narrow ? InClosedTriangle<std::int64_t>(v) : InClosedTriangle<__int128>(v);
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
    const std::size_t rowCount = kBenchRowIds.size();
    BenchResult result;
    result.rows.resize(rowCount);
    // For each row, the points where its test answers without error: only those are timed.
    std::vector<std::vector<measurement::PixelPoint>> timed(rowCount);
    for (std::size_t row = 0; row < rowCount; ++row) {
        BenchRow& r = result.rows[row];
        r.row = row;
        for (const IntPoint& p : options.points) {
            const geometry::Outcome answer = RowAnswer(row, options.triangle, p);
            if (geometry::IsError(answer)) {
                if (r.errorPoints++ == 0)
                    r.error = Describe(answer);
                continue;
            }
            r.insideCount += answer == geometry::Outcome::Inside;
            timed[row].push_back({p.x, p.y});
        }
        r.timedPoints = static_cast<std::int64_t>(timed[row].size());
    }

    std::vector<TimedRow> timedRows;
    for (std::size_t row = 0; row < rowCount; ++row)
        if (!timed[row].empty())
            timedRows.push_back({row, RowTest(row), &timed[row]});

    std::vector<std::vector<Sample>> samples(rowCount);
    double cpuTotal = 0, wallTotal = 0;
    TimeRound(timedRows, options.triangle, std::max(options.checks / 10, 1)); // warm-up
    if (progress)
        progress(1);
    for (std::int32_t round = 0; round < options.repetitions; ++round) {
        const std::vector<Sample> taken = TimeRound(timedRows, options.triangle, options.checks);
        for (std::size_t r = 0; r < timedRows.size(); ++r) {
            samples[timedRows[r].row].push_back(taken[r]);
            cpuTotal += taken[r].cpuTotalNs;
            wallTotal += taken[r].wallTotalNs;
        }
        if (progress)
            progress(round + 2);
    }
    result.cpuShare = wallTotal > 0 ? cpuTotal / wallTotal : 1;

    for (std::size_t row = 0; row < rowCount; ++row) {
        const std::vector<Sample>& own = samples[row];
        if (own.empty())
            continue;
        std::vector<double> cpu, wall, ratio;
        for (std::size_t i = 0; i < own.size(); ++i) {
            cpu.push_back(own[i].cpuNs);
            wall.push_back(own[i].wallNs);
            if (samples[kLoopRow][i].cpuNs > 0)
                ratio.push_back(own[i].cpuNs / samples[kLoopRow][i].cpuNs);
        }
        BenchRow& r = result.rows[row];
        r.cpuNs = Summarize(cpu);
        r.wallNs = Summarize(wall);
        r.ratioToLoop = Summarize(ratio);
        r.spread = r.cpuNs.median > 0 ? (r.cpuNs.max - r.cpuNs.min) / r.cpuNs.median : 0;
        r.windowMs = std::llround(r.cpuNs.median * options.checks / 1e6);
    }
    return result;
}

} // namespace cli

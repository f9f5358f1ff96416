#include "Bench.h"

#include "measurement/Lab.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace cli {

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Nanoseconds per check of the window's loop over all `points`.
double TimeLoop(geometry::PointTest test, const geometry::IntTriangle& triangle,
                const std::vector<measurement::PixelPoint>& points, std::int32_t checks)
{
    const measurement::TickCounter noTicks = [] { return 0u; }; // timed here, in nanoseconds
    const auto start = std::chrono::steady_clock::now();
    for (const measurement::PixelPoint& p : points)
        measurement::TimeChecks(test, triangle, p, checks, noTicks);
    const auto stop = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(stop - start).count();
    return ns / (static_cast<double>(checks) * static_cast<double>(points.size()));
}

} // namespace

std::vector<BenchRow> RunBench(const BenchOptions& options, const Progress& progress)
{
    std::vector<BenchRow> rows(kTestIds.size());
    // For each test, the points where it answers without error: only those are timed.
    std::vector<std::vector<measurement::PixelPoint>> timed(kTestIds.size());
    for (std::size_t test = 0; test < rows.size(); ++test) {
        BenchRow& row = rows[test];
        row.test = test;
        for (const IntPoint& p : options.points) {
            const Answer answer = Ask(test, options.triangle, p.x, p.y);
            if (IsError(answer)) {
                if (row.errorPoints++ == 0)
                    row.error = Describe(answer);
                continue;
            }
            row.insideCount += answer == Answer::Inside;
            timed[test].push_back({p.x, p.y});
        }
        row.timedPoints = static_cast<std::int64_t>(timed[test].size());
    }

    auto round = [&](std::int32_t checks, std::vector<std::vector<double>>* samples) {
        for (std::size_t test = 0; test < rows.size(); ++test)
            if (!timed[test].empty()) {
                const double ns =
                    TimeLoop(geometry::kPointTests[test], options.triangle, timed[test], checks);
                if (samples)
                    (*samples)[test].push_back(ns);
            }
    };

    round(std::max(options.checks / 10, 1), nullptr); // warm-up
    std::vector<std::vector<double>> samples(rows.size());
    for (std::int32_t r = 0; r < options.repetitions; ++r) {
        round(options.checks, &samples);
        if (progress)
            progress(r + 1, options.repetitions);
    }

    for (std::size_t test = 0; test < rows.size(); ++test) {
        if (samples[test].empty())
            continue;
        BenchRow& row = rows[test];
        const auto [lo, hi] = std::minmax_element(samples[test].begin(), samples[test].end());
        row.minNs = *lo;
        row.maxNs = *hi;
        row.medianNs = Median(samples[test]);
        row.spread = row.medianNs > 0 ? (row.maxNs - row.minNs) / row.medianNs : 0;
        row.windowMs = std::llround(row.medianNs * options.checks / 1e6);
    }
    return rows;
}

} // namespace cli

#pragma once

// The window's timed loop for each test, measured so that the figures hold still on a shared
// machine: the thread's CPU time per check, many short samples interleaved across the rows,
// and each sample also as a ratio to the loop's own cost measured beside it.

#include "Answer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct IntPoint {
    std::int32_t x = 0, y = 0;
};

/// The rows: the four tests, then two baselines in the same loop: `loop` calls a test that
/// does nothing (the loop, eight conversions and the call), `exact` an exact integer test.
inline constexpr std::array<std::string_view, 6> kBenchRowIds{"area",  "sides", "vector",
                                                              "lines", "loop",  "exact"};
inline constexpr std::size_t kLoopRow = 4;
inline constexpr std::size_t kExactRow = 5;

struct BenchOptions {
    std::int32_t checks = 4'000'000; // checks of one sample, at each point
    std::int32_t repetitions = 20;   // samples of each row
    geometry::IntTriangle triangle{};
    std::vector<IntPoint> points; // at least one
};

/// Median, extremes and a 95% confidence interval of the median, from order statistics.
struct Summary {
    double median = 0, min = 0, max = 0, ciLow = 0, ciHigh = 0;
};

Summary Summarize(std::vector<double> samples);

struct BenchRow {
    std::size_t row = 0;          // index into kBenchRowIds
    std::string error;            // the first error the test raised, if any
    std::int64_t errorPoints = 0; // points where it raised one: those are not timed
    std::int64_t insideCount = 0; // points the test calls inside
    std::int64_t timedPoints = 0; // points it answered for; none means nothing was timed
    Summary cpuNs;                // thread CPU time per check
    Summary wallNs;               // wall-clock time per check
    Summary ratioToLoop;          // each sample's CPU time over the loop row's in the same round
    double spread = 0;            // (max - min) / median of the CPU time
    std::int64_t windowMs = 0;    // what a window run of `checks` checks would show
};

struct BenchResult {
    std::vector<BenchRow> rows;
    double cpuShare = 1; // CPU time over wall-clock time while timing: below 1 the thread waited
};

/// Called after each round with the rounds done so far.
using BenchProgress = std::function<void(std::int64_t)>;

/// One warm-up round, then `repetitions` rounds that each take one sample of every row, the
/// rows' chunks interleaved, so that drift of the machine hits them alike.
BenchResult RunBench(const BenchOptions& options, const BenchProgress& progress = {});

/// The number of rounds RunBench takes, warm-up included.
std::int64_t BenchRounds(const BenchOptions& options);

/// The exact answer for the inputs the tests receive (integers as floats): orientation signs in
/// 64-bit integers where the coordinates allow it and 128-bit beyond, the closed triangle.
bool ExactClosedTriangle(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

} // namespace cli

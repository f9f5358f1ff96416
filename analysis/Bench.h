#pragma once

// The window's timed loop for each test, measured so that the figures hold still on a shared
// machine: the thread's CPU time per check, many short samples interleaved across the rows,
// and each sample also as a ratio to the loop's own cost measured beside it.

#include "Methods.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace analysis {

/// A triangle and the points a bench times it at, of one kind of coordinates.
template <typename Triangle, typename Point>
struct TrianglePoints {
    Triangle triangle{};
    std::vector<Point> points; // at least one
};

/// 32-bit integers, as the window's pixels are.
using IntTrianglePoints = TrianglePoints<geometry::IntTriangle, IntPoint>;

/// Coordinates that are not all 32-bit integers. Each method gets them as its users pass them:
/// the four tests float(x) of each (the loop row's conversions too), the peers and `double` the
/// doubles, and `exact` the doubles, decided by the exact method for doubles.
using RealTrianglePoints = TrianglePoints<geometry::RealTriangle, RealPoint>;

/// What a bench times: a triangle and its points, of one kind.
using BenchInput = std::variant<IntTrianglePoints, RealTrianglePoints>;

struct BenchOptions {
    std::int32_t checks = 4'000'000; // checks of one sample: at each point, or in all with movingPoint
    std::int32_t repetitions = 20;   // samples of each row
    BenchInput input;
    std::vector<const Method*> methods; // timed in this order, with the baseline after the four tests
    // false: the window's loop, `checks` checks at one point after another, which a branch
    // predictor learns. true: a new point at every check, the points in a new order for every
    // chunk, so that nothing is learnt but the points' mix; a sample is then `checks` checks.
    bool movingPoint = false;
};

/// Median, extremes and a 95% confidence interval of the median, from order statistics.
struct Summary {
    double median = 0, min = 0, max = 0, ciLow = 0, ciHigh = 0;
};

Summary Summarize(std::vector<double> samples);

struct BenchRow {
    const Method* method = nullptr; // a method, or the baseline
    std::string error;              // the first error the test raised, if any
    std::int64_t errorPoints = 0;   // points where it raised one: those are not timed
    std::int64_t insideCount = 0;   // points the test calls inside
    std::int64_t timedPoints = 0;   // points it answered for; none means nothing was timed
    // Of a float method's points where it answered, those where float(x) of the coordinates is
    // input rounding (IsInputRounding): its answer there is for another point.
    // Always 0 for integer coordinates, which float holds or the window rounds alike.
    std::int64_t roundedPoints = 0;
    std::string rounding;           // the first such move: "float moves the point from outside to inside"
    std::vector<double> cpuSamples; // thread CPU time per check, one a round, in round order
    Summary cpuNs;                  // thread CPU time per check
    Summary wallNs;                 // wall-clock time per check
    Summary ratioToLoop;            // each sample's CPU time over the loop row's in the same round
    double spread = 0;              // (max - min) / median of the CPU time
    std::int64_t windowMs = 0;      // what a window run of `checks` checks would show: wall-clock
    std::int64_t windowCpuMs = 0;   // the same run in the thread's CPU time
};

struct BenchResult {
    std::vector<BenchRow> rows;
    double cpuShare = 1;              // CPU time over wall-clock time while timing: below 1 the thread waited
    std::uint16_t x87ControlWord = 0; // in force in the timing thread while the rows were timed
};

/// Called after each round with the rounds done so far.
using BenchProgress = std::function<void(std::int64_t)>;

/// One warm-up round, then `repetitions` rounds that each take one sample of every row, the
/// rows' chunks interleaved, so that drift of the machine hits them alike. Every row runs in
/// the window's loop shape: its inputs converted afresh at each check, one indirect call.
BenchResult RunBench(const BenchOptions& options, const BenchProgress& progress = {});

/// The number of rounds RunBench takes, warm-up included.
std::int64_t BenchRounds(const BenchOptions& options);

/// The row's name: its method's, the baseline's included.
std::string_view RowName(const BenchRow& row);

} // namespace analysis

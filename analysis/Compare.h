#pragma once

// Whether one run is faster than another, from their samples: the Hodges-Lehmann estimate of
// the ratio of their times, its confidence interval and the Mann-Whitney (Wilcoxon rank-sum)
// test, as R's wilcox.test(x, y, conf.int = TRUE) computes them. The samples need no normal
// distribution, and a few slow samples (another process on the core) barely move the estimate.

#include "Environment.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// Hodges-Lehmann shift of x against y, with its interval and test.
struct ShiftEstimate {
    double shift = 0; // the median of the pairwise differences x_i - y_j
    double low = 0;   // the interval's ends, themselves pairwise differences
    double high = 0;
    double confidence = 0; // what the interval reaches: at least the one asked for, but where
                           // too few samples cannot reach that, less
    double pValue = 1;     // two-sided, for no shift
    bool exact = false;    // the exact distribution of the statistic, or the normal one
};

/// The location shift of x against y: R's wilcox.test(x, y, conf.int = TRUE, conf.level =
/// confidence). The interval's ends are the k-th smallest and the k-th largest pairwise
/// difference, k the lower confidence/2 quantile of the Mann-Whitney statistic (at least 1);
/// the statistic's distribution is exact when both samples are under 50 and hold no ties, and
/// otherwise normal with the ties' correction and a continuity correction. In that normal case
/// R inverts the statistic numerically; this keeps to the order statistics (as Hollander and
/// Wolfe do), which can put an end one difference away from R's. Both samples non-empty.
ShiftEstimate HodgesLehmann(const std::vector<double>& x, const std::vector<double>& y,
                            double confidence = 0.95);

/// The difference x_i - y_j of the given rank (from 0) among all m * n of them, both samples
/// sorted and non-empty and rank < m * n: what sorting every difference would find there, found
/// in about (m + n) log(m n) steps.
double PairwiseDifference(const std::vector<double>& x, const std::vector<double>& y, std::size_t rank);

/// The verdict of a comparison, from its interval and the noise band.
enum class Verdict {
    Faster,              // the whole interval below 1 - band
    Slower,              // the whole interval above 1 + band
    WithinNoise,         // the interval excludes 1 but reaches into the band: a change too small to trust
    NoSignificantChange, // the interval holds 1, or the samples are too few to reach the confidence
};

/// "faster", "slower", "within noise" or "no significant change".
std::string Describe(Verdict verdict);

/// The band a change must leave, whatever the test says, to be called faster or slower: the
/// ratio moves this much between two runs of one build on a shared machine.
inline constexpr double kDefaultNoiseBand = 0.05;

/// A run's samples of one row, e.g. a method's times per check.
struct NamedSamples {
    std::string name;
    std::vector<double> samples; // positive
};

struct Comparison {
    std::string name;
    double oldMedian = 0, newMedian = 0;
    std::size_t oldCount = 0, newCount = 0;
    // new over old: exp of the Hodges-Lehmann shift of the samples' logarithms, that is the
    // median of the pairwise ratios new_i / old_j, with its interval.
    double ratio = 1, low = 1, high = 1;
    double confidence = 0;
    double pValue = 1;
    bool exact = false;
    Verdict verdict = Verdict::NoSignificantChange;
};

/// Each row present in both runs, in the new run's order: how its time changed. Rows with no
/// samples on either side, or a sample that is not positive, are left out. A change is faster
/// or slower only where its whole interval lies beyond `noiseBand` (0.05: 5 %) of 1.
std::vector<Comparison> CompareRuns(const std::vector<NamedSamples>& oldRun,
                                    const std::vector<NamedSamples>& newRun, double confidence = 0.95,
                                    double noiseBand = kDefaultNoiseBand);

/// A timed run as a comparison reads it: a fresh one or one saved and read back.
struct TimedRun {
    std::string source;  // the file, or "this run"
    std::string rowKind; // what a row is named by: bench's "method", study's "class/method"
    Environment environment;
    std::vector<NamedSamples> rows;
    // What was timed, each as the text of its value: bench's "triangle", "points", "checks" and
    // "moving_point" (true: a new point at every check; false: each point repeated), study's
    // "seed" and "timed_cases". Runs that differ in one timed different inputs.
    std::map<std::string, std::string> conditions;
    std::vector<std::string> warnings; // those the run itself gave
};

/// The conditions a comparison checks the two runs agree on.
inline constexpr std::array<std::string_view, 6> kComparedConditions{"triangle", "points",      "checks",
                                                                     "seed",     "timed_cases", "threads"};

/// A reason to doubt a comparison of two runs. Where the runs timed different inputs it names
/// what differs, and the command that compares them words the remedy in its own options.
struct ComparisonWarning {
    enum class Kind : std::uint8_t {
        Stated,               // `text` is the whole sentence
        DifferentCondition,   // the runs differ in `condition`, one of kComparedConditions
        DifferentPointOrders, // bench's points: repeated in one run, drawn anew at every check in the other
    };
    Kind kind = Kind::Stated;
    std::string text;
    std::string condition;
    bool oldMoving = false, newMoving = false; // DifferentPointOrders: each run's "moving_point"

    bool operator==(const ComparisonWarning&) const = default;
};

/// Every reason to doubt a comparison of these runs, one each: the warnings each run gave,
/// environments and builds that differ, different inputs timed (conditions, point orders,
/// methods, classes), the rows timed in only one run, no rows in common.
std::vector<ComparisonWarning> ComparisonWarnings(const TimedRun& oldRun, const TimedRun& newRun,
                                                  const std::vector<Comparison>& comparisons);

} // namespace analysis

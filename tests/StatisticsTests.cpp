// The figures behind bench and --compare: a run's median and its interval, the Hodges-Lehmann
// shift with its interval and test, the rows two runs share, and the x87 control word a run reads.

#include "analysis/Bench.h"
#include "analysis/Compare.h"
#include "analysis/Environment.h"
#include "analysis/Methods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SummaryCase {
    const char* name;
    std::vector<double> samples;
    double median, ciLow, ciHigh;
};

// The interval is the order statistics n/2 -+ 0.98 sqrt(n): ranks 6 and 16 of 20; with three
// samples it is the whole range.
const SummaryCase kSummaries[] = {
    {"twenty", {20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14, 7, 13, 8, 12, 9, 11, 10}, 10.5, 6, 16},
    {"three", {3, 1, 2}, 2, 1, 3},
    {"one", {7}, 7, 7, 7},
};

class BenchSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(BenchSummary, MedianAndItsConfidenceInterval)
{
    const analysis::Summary s = analysis::Summarize(GetParam().samples);
    EXPECT_DOUBLE_EQ(s.median, GetParam().median);
    EXPECT_DOUBLE_EQ(s.ciLow, GetParam().ciLow);
    EXPECT_DOUBLE_EQ(s.ciHigh, GetParam().ciHigh);
}

INSTANTIATE_TEST_SUITE_P(Cases, BenchSummary, testing::ValuesIn(kSummaries),
                         [](const testing::TestParamInfo<SummaryCase>& row) {
                             return std::string(row.param.name);
                         });

struct ShiftCase {
    const char* name;
    std::vector<double> x, y;
    double shift, low, high, confidence, pValue;
    bool exact;
};

// Worked out by hand (and by enumerating every rank order) in R's wilcox.test(x, y,
// conf.int = TRUE) convention: the interval is the k-th smallest and k-th largest of the m n
// differences x_i - y_j, k the lower 2.5 % quantile of the Mann-Whitney statistic W (at least
// 1), and it holds 1 - 2 P(W <= k - 1). Exact when both samples are under 50 and nothing ties;
// otherwise k and the p-value come from the normal approximation with the ties' correction and
// a continuity correction, where R would invert the statistic numerically instead.
const ShiftCase kShifts[] = {
    // The 25 differences sorted: -4.5 -3 -2.5 ... 7 7 8 9; the 13th is 2.5. P(W <= 2) = 4/252
    // and P(W <= 3) = 7/252, so k = 3: the 3rd and 23rd. W = 19 of 25 pairs: p = 2 P(W <= 6).
    {"exact_five_each", {1.5, 3, 4.5, 7, 9}, {0, 1, 2, 4, 6}, 2.5, -2.5, 7, 1 - 8.0 / 252, 56.0 / 252, true},
    {"exact_four_against_seven",
     {10, 12, 15, 11},
     {1, 3, 8, 9.5, 13, 14, 2},
     4.75,
     -2,
     11,
     1 - 28.0 / 660,
     0.16363636363636358,
     true},
    // Three against three cannot reach 95 %: P(W = 0) = 1/20, so the interval is the whole range
    // and holds only 90 %, though every x exceeds every y.
    {"too_few_three_each", {4, 5, 6}, {1, 2, 3}, 3, 1, 5, 0.9, 0.1, true},
    {"ties_normal",
     {1, 2, 2, 3, 5, 5, 6},
     {0, 1, 1, 2, 4, 4},
     1,
     -1,
     4,
     0.964313562604526,
     0.16876651651290842,
     false},
    {"sixty_each_normal",
     [] {
         std::vector<double> v;
         for (int i = 0; i < 60; ++i)
             v.push_back(3 + 0.5 * i);
         return v;
     }(),
     [] {
         std::vector<double> v;
         for (int i = 0; i < 60; ++i)
             v.push_back(0.25 + 0.5 * i);
         return v;
     }(),
     2.75, -0.75, 6.25, 0.9500470427264741, 0.0988004799200349, false},
};

class HodgesLehmann : public testing::TestWithParam<ShiftCase> {};

TEST_P(HodgesLehmann, EstimateIntervalAndTest)
{
    const ShiftCase& c = GetParam();
    const analysis::ShiftEstimate e = analysis::HodgesLehmann(c.x, c.y);
    EXPECT_DOUBLE_EQ(e.shift, c.shift);
    EXPECT_DOUBLE_EQ(e.low, c.low);
    EXPECT_DOUBLE_EQ(e.high, c.high);
    EXPECT_NEAR(e.confidence, c.confidence, 1e-12);
    EXPECT_NEAR(e.pValue, c.pValue, 1e-12);
    EXPECT_EQ(e.exact, c.exact);
    // The shift of y against x is the mirror image.
    const analysis::ShiftEstimate mirror = analysis::HodgesLehmann(c.y, c.x);
    EXPECT_DOUBLE_EQ(mirror.shift, -c.shift);
    EXPECT_DOUBLE_EQ(mirror.low, -c.high);
    EXPECT_DOUBLE_EQ(mirror.high, -c.low);
    EXPECT_NEAR(mirror.pValue, c.pValue, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, HodgesLehmann, testing::ValuesIn(kShifts),
                         [](const testing::TestParamInfo<ShiftCase>& row) {
                             return std::string(row.param.name);
                         });

// Every rank of the pairwise differences is what sorting them all finds there: samples of many
// sizes, with ties within and across them, negative values, and magnitudes whose differences
// round (so that equal differences come from unequal pairs).
TEST(PairwiseDifference, EachRankIsWhatSortingEveryDifferenceFinds)
{
    std::mt19937_64 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const auto sample = [&](std::size_t size) {
            std::vector<double> v(size);
            const int kind = trial % 4;
            for (double& value : v) {
                const auto draw = static_cast<double>(random() % 40) - 20;
                value = kind == 0   ? draw              // many ties
                        : kind == 1 ? draw * 0.1 + 1e16 // rounding
                        : kind == 2 ? std::ldexp(draw, static_cast<int>(random() % 60) - 30)
                                    : static_cast<double>(random()) / 0x1p64; // no ties
            }
            std::sort(v.begin(), v.end());
            return v;
        };
        const std::vector<double> x = sample(1 + random() % 40), y = sample(1 + random() % 40);
        std::vector<double> all;
        for (const double a : x)
            for (const double b : y)
                all.push_back(a - b);
        std::sort(all.begin(), all.end());
        for (std::size_t rank = 0; rank < all.size(); ++rank)
            ASSERT_EQ(analysis::PairwiseDifference(x, y, rank), all[rank])
                << "trial " << trial << ", " << x.size() << " x " << y.size() << ", rank " << rank;
    }
}

TEST(CompareRuns, MatchesRowsByNameInTheNewOrderAndSaysWhatTheIntervalSays)
{
    std::vector<double> base;
    for (int i = 0; i < 20; ++i)
        base.push_back(10 + 0.01 * i);
    const auto scaled = [&](double factor) {
        std::vector<double> v;
        for (const double b : base)
            v.push_back(b * factor);
        return v;
    };
    const std::vector<analysis::NamedSamples> before{
        {"area", base}, {"sides", base}, {"vector", base}, {"only_old", base}};
    const std::vector<analysis::NamedSamples> after{
        {"vector", base}, {"sides", scaled(0.5)}, {"area", scaled(1.25)}, {"only_new", base}};
    const std::vector<analysis::Comparison> c = analysis::CompareRuns(before, after);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].name, "vector");
    EXPECT_DOUBLE_EQ(c[0].ratio, 1);
    EXPECT_LT(c[0].low, 1);
    EXPECT_GT(c[0].high, 1);
    EXPECT_EQ(analysis::Describe(c[0].verdict), "no significant change");
    EXPECT_EQ(c[1].name, "sides");
    EXPECT_NEAR(c[1].ratio, 0.5, 1e-12); // each pair's ratio mirrors another's about the factor
    EXPECT_LT(c[1].high, 1);
    EXPECT_EQ(analysis::Describe(c[1].verdict), "faster");
    EXPECT_EQ(c[2].name, "area");
    EXPECT_NEAR(c[2].ratio, 1.25, 1e-12);
    EXPECT_GT(c[2].low, 1);
    EXPECT_EQ(analysis::Describe(c[2].verdict), "slower");
    EXPECT_NEAR(c[2].oldMedian, 10.095, 1e-9);
    EXPECT_NEAR(c[2].newMedian, 10.095 * 1.25, 1e-9);

    // Three samples a side never reach 95 %: no verdict, however clear the difference looks.
    const std::vector<analysis::Comparison> few =
        analysis::CompareRuns({{"area", {1, 1.1, 1.2}}}, {{"area", {2, 2.1, 2.2}}});
    ASSERT_EQ(few.size(), 1u);
    EXPECT_GT(few[0].low, 1);
    EXPECT_EQ(few[0].verdict, analysis::Verdict::NoSignificantChange);
}

TEST(RunBench, ReadsTheX87ControlWordOfItsOwnThread)
{
    analysis::BenchOptions options;
    options.checks = 100;
    options.repetitions = 1;
    options.input = analysis::IntTrianglePoints{{10, 10, 200, 50, 60, 180}, {{80, 80}}};
    options.methods = {analysis::FindMethod("area")};
    const std::uint16_t saved = analysis::ReadX87ControlWord();
    analysis::WriteX87ControlWord(0x027f);
    const analysis::BenchResult result = analysis::RunBench(options);
    analysis::WriteX87ControlWord(saved);
    EXPECT_EQ(result.x87ControlWord, 0x027f);
    EXPECT_EQ(analysis::ReadX87ControlWord(), saved);
}

// The points a method was called at, in order: what bench put before it, check by check.
std::vector<std::pair<double, double>> calls;

bool Records(double, double, double, double, double, double, double px, double py)
{
    calls.emplace_back(px, py);
    return false;
}

const analysis::Method kRecorder{.name = "recorder",
                                 .caption = "records each point it is called at",
                                 .family = analysis::Family::Peer,
                                 .input = analysis::Input::Double,
                                 .mayThrow = true,
                                 .boundary = analysis::Boundary::Closed,
                                 .check = analysis::DoubleCheck{&Records}};

struct PointOrderCase {
    const char* name;
    bool movingPoint;
    std::size_t checksPerSample; // calls of the method in one sample
    std::size_t longestRun;      // at most, the checks in a row at one point while timing
    std::size_t pointChanges;    // at least, the checks at a point other than the check before's
};

// 500 points, 3000 checks a sample, two samples after a warm-up of 300 checks: 6300 checks at
// a moving point, each point 6300 times repeated, in runs as long as a sample (within a chunk).
// A draw of one of 500 points repeats the point before about once in 500: two in a row at one
// point are a chance, a run of four would be none.
const PointOrderCase kPointOrders[] = {
    {"moving_point", true, 3000, 3, 6300 - 6300 / 100},
    {"repeated_points", false, 3000 * 500, 3000, 3 * 500 - 1},
};

class RunBenchPointOrder : public testing::TestWithParam<PointOrderCase> {};

// Every check calls the method once, at the point the mode chose: with a moving point a new
// one at every check; repeated, each point for a sample's checks in a row.
TEST_P(RunBenchPointOrder, EachCheckIsAtThePointTheModeChose)
{
    const PointOrderCase& c = GetParam();
    analysis::BenchOptions options;
    options.checks = 3000;
    options.repetitions = 2;
    analysis::IntTrianglePoints input{{10, 10, 200, 50, 60, 180}, {}};
    for (std::int32_t i = 0; i < 500; ++i)
        input.points.push_back({i, (i * 37) % 491});
    options.input = input;
    options.methods = {&kRecorder};
    options.movingPoint = c.movingPoint;
    calls.clear();
    analysis::RunBench(options);

    // First the answer at each point, once; then the warm-up round and the samples.
    const std::size_t asked = input.points.size();
    ASSERT_EQ(calls.size(), asked + c.checksPerSample / 10 + 2 * c.checksPerSample);
    const std::vector<std::pair<double, double>> timed(calls.begin() + static_cast<std::ptrdiff_t>(asked),
                                                       calls.end());
    std::size_t longest = 1, run = 1, changes = 0;
    for (std::size_t i = 1; i < timed.size(); ++i) {
        const bool same = timed[i] == timed[i - 1];
        run = same ? run + 1 : 1;
        changes += !same;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, c.longestRun);
    EXPECT_GE(changes, c.pointChanges);
    // Every point is timed, and none but the points given.
    const std::set<std::pair<double, double>> seen(timed.begin(), timed.end());
    EXPECT_GE(seen.size(), 490u);
    EXPECT_LE(seen.size(), 500u);
}

INSTANTIATE_TEST_SUITE_P(Modes, RunBenchPointOrder, testing::ValuesIn(kPointOrders),
                         [](const testing::TestParamInfo<PointOrderCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

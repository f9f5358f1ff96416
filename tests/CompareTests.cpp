// The comparison's verdicts at their edges: the noise band, an interval ending exactly at 1, and
// where the exact distribution of the statistic gives way to the normal one.

#include "analysis/Compare.h"
#include "analysis/Environment.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace analysis {

// For the tests' failure messages.
void PrintTo(const ComparisonWarning& w, std::ostream* out)
{
    *out << "{kind " << static_cast<int>(w.kind) << ", \"" << w.text << "\", condition \"" << w.condition
         << "\", moving " << w.oldMoving << "/" << w.newMoving << "}";
}

} // namespace analysis

namespace {

using analysis::Verdict;

// Builds count evenly spaced values starting at first, shuffled without any randomness. Stepping
// the index by 7 modulo count reaches each slot once as long as count is no multiple of 7: for
// count 20 the slots run 0, 7, 14, 1, 8, 15 and so on. With a multiple of 7 the values would
// repeat and bring in ties.
std::vector<double> Samples(double first, double step, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + step * ((i * 7) % count)); // not in order, as rounds come
    return v;
}

// Takes its vector by value, so scaling kBase leaves kBase itself as it was for the rows and tests
// that use it later.
std::vector<double> Scaled(std::vector<double> v, double factor)
{
    for (double& s : v)
        s *= factor;
    return v;
}

// One comparison and its expected verdict. The ratio under test is after over before, so a factor
// below 1 means the new run is faster.
struct VerdictCase {
    const char* name;
    std::vector<double> before, after;
    double noiseBand;
    Verdict verdict;
};

// Twenty samples from 10 to 10.19, a spread of about 2 %, so that a 3 % change is significant yet
// stays inside a 5 % band. It has to be defined above the tables: globals of one source file are
// initialised in order, and kVerdicts and kWarnings both copy from it.
const std::vector<double> kBase = Samples(10, 0.01, 20);

// The rows differ mainly in where the ratio's interval falls relative to 1 and to the band, here
// 0.95 to 1.05. A ratio of 0.5 or 1.25 clears the band. The same factor 0.97 is WithinNoise with a
// band of 0.05 and Faster with a band of 0, so the band alone decides that pair. With three
// samples a side there are only 20 ways to split six values, so even complete separation has a
// two-sided probability of 2/20, which caps the confidence at 90 %.
const VerdictCase kVerdicts[] = {
    {"same_samples", kBase, kBase, 0.05, Verdict::NoSignificantChange},
    {"half_the_time", kBase, Scaled(kBase, 0.5), 0.05, Verdict::Faster},
    {"a_quarter_more", kBase, Scaled(kBase, 1.25), 0.05, Verdict::Slower},
    // Plainly significant, but a 3 % change on a machine whose runs move 5 % is no finding.
    {"three_percent_faster_inside_the_band", kBase, Scaled(kBase, 0.97), 0.05, Verdict::WithinNoise},
    {"three_percent_slower_inside_the_band", kBase, Scaled(kBase, 1.03), 0.05, Verdict::WithinNoise},
    {"three_percent_faster_without_a_band", kBase, Scaled(kBase, 0.97), 0.0, Verdict::Faster},
    // Centred on the band's edge: part of the interval lies within the band, so neither.
    {"five_percent_slower_across_the_band_edge", kBase, Scaled(kBase, 1.05), 0.05, Verdict::WithinNoise},
    {"five_percent_faster_across_the_band_edge", kBase, Scaled(kBase, 0.95), 0.05, Verdict::WithinNoise},
    // Ratios new/old of 7..11 over 10..14: the interval's upper end is 10/10 = 11/11 = 1 exactly,
    // which is not "faster", band or none.
    {"interval_ending_exactly_at_one",
     {10, 11, 12, 13, 14},
     {7, 8, 9, 10, 11},
     0.0,
     Verdict::NoSignificantChange},
    // Three samples a side never reach 95 %, however clear the difference looks.
    {"too_few_samples", {1, 1.1, 1.2}, {2, 2.1, 2.2}, 0.0, Verdict::NoSignificantChange},
};

class CompareVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(CompareVerdict, SaysWhatTheIntervalAndTheBandSay)
{
    const VerdictCase& c = GetParam();
    const std::vector<analysis::Comparison> result =
        analysis::CompareRuns({{"area", c.before}}, {{"area", c.after}}, 0.95, c.noiseBand);
    // An assertion rather than an expectation, because the next check reads result[0], which does
    // not exist if the row named in both runs was not matched.
    ASSERT_EQ(result.size(), 1u);
    // Compares the verdicts' descriptions so that a failure prints words instead of enum numbers;
    // the ratio and its interval are added to show how near the edge the case was.
    EXPECT_EQ(analysis::Describe(result[0].verdict), analysis::Describe(c.verdict))
        << "ratio " << result[0].ratio << " (" << result[0].low << "-" << result[0].high << ")";
}

// The row's name becomes part of the test's name in place of an index. GoogleTest accepts only
// letters, digits and underscores there and requires the names to be unique, which is why the
// tables use names such as half_the_time.
INSTANTIATE_TEST_SUITE_P(Cases, CompareVerdict, testing::ValuesIn(kVerdicts),
                         [](const testing::TestParamInfo<VerdictCase>& row) {
                             return std::string(row.param.name);
                         });

// Repeats one row of kVerdicts to look at the bound itself. Of the 25 ratios new/old only 11/10 is
// above 1, with 10/10 and 11/11 tied at 1 just below it. A plain TEST can share the suite's name
// because the parameterised one is registered as Cases/CompareVerdict.
TEST(CompareVerdict, TheIntervalEndsExactlyAtOne)
{
    const std::vector<analysis::Comparison> c =
        analysis::CompareRuns({{"area", {10, 11, 12, 13, 14}}}, {{"area", {7, 8, 9, 10, 11}}}, 0.95, 0.0);
    ASSERT_EQ(c.size(), 1u);
    // Compared without tolerance on purpose. An end rounded to just under 1 would put the whole
    // interval below 1, and with a band of 0 the verdict could turn to Faster.
    EXPECT_EQ(c[0].high, 1.0);
    EXPECT_EQ(c[0].verdict, Verdict::NoSignificantChange);
}

// Without ties, the statistic's distribution is exact below 50 samples a side, and normal from 50.
TEST(HodgesLehmann, ExactBelowFiftySamplesASideAndNormalFromFifty)
{
    // The two counts sit on either side of the switch, so an off-by-one in the limit fails one of
    // them. The count is streamed into each check because both passes share the same lines.
    for (const int n : {49, 50}) {
        std::vector<double> x, y;
        for (int i = 0; i < n; ++i) {
            // The x values are even and the y values odd, so no value occurs on both sides. The
            // differences x - y are 2(i - j) - 21, symmetric about -21, which makes their median
            // -21 for either count. The sign is first argument minus second: y is larger, so the
            // shift and the interval's upper end are negative.
            x.push_back(100 + 2 * i);
            y.push_back(101 + 2 * i + 20); // a clear shift, and no value shared
        }
        const analysis::ShiftEstimate e = analysis::HodgesLehmann(x, y);
        EXPECT_EQ(e.exact, n < 50) << n;
        EXPECT_GE(e.confidence, 0.95) << n;
        EXPECT_LT(e.high, 0) << n;
        EXPECT_NEAR(e.shift, -21, 1e-9) << n;
    }
}

// Builds a run whose rows all carry the same samples, leaving only row names and conditions to
// cause warnings. The environment keeps its defaults, so two runs made here do not differ in their
// machine either.
analysis::TimedRun Timed(std::vector<std::string> rows, std::map<std::string, std::string> conditions = {})
{
    analysis::TimedRun run;
    // Only the first row decides the kind, so one list should not mix plain methods with
    // class/method names; an empty list counts as methods. This must come before the loop, which
    // moves the strings out of rows.
    run.rowKind = rows.empty() || rows[0].find('/') == std::string::npos ? "method" : "class/method";
    for (std::string& row : rows)
        run.rows.push_back({std::move(row), kBase});
    run.conditions = std::move(conditions);
    return run;
}

using Warning = analysis::ComparisonWarning;

// The expected warning whose wording is complete in its text. The initialisers here and in the
// next two helpers are positional: kind, text, condition, then the old and the new run's moving
// flag.
Warning Said(std::string text)
{
    return {Warning::Kind::Stated, std::move(text), {}, false, false};
}

// Carries just the condition's key and no text; neither run's value is part of the warning.
Warning Differs(std::string condition)
{
    return {Warning::Kind::DifferentCondition, {}, std::move(condition), false, false};
}

// A difference in moving_point has its own kind, which records what each run did, old first, so
// swapping the runs gives a different warning.
Warning PointOrders(bool oldMoving, bool newMoving)
{
    return {Warning::Kind::DifferentPointOrders, {}, {}, oldMoving, newMoving};
}

struct WarningCase {
    const char* name;
    analysis::TimedRun before, after;
    std::vector<Warning> warnings;
};

// The expected lists are compared in order: first the methods or classes that differ, then the
// rows left out with the old run's before the new run's, and last that nothing was in common. Rows
// named class/method are reported by class when the classes differ. A condition recorded in one
// run only counts as a difference, as with checks, but moving_point is the exception and says
// nothing when one run lacks it.
const WarningCase kWarnings[] = {
    {"same_rows_and_conditions",
     Timed({"area", "sides"}, {{"seed", "1"}}),
     Timed({"area", "sides"}, {{"seed", "1"}}),
     {}},
    {"bench_methods_differ",
     Timed({"area", "sides"}),
     Timed({"area", "exact"}),
     {Said("the runs timed different methods: area, sides in the old, area, exact in the new"),
      Said("compared only in both runs, so left out: sides (old run only); exact (new run only)")}},
    {"study_classes_differ",
     Timed({"pixel/area", "random/area"}),
     Timed({"pixel/area"}),
     {Said("the runs timed different classes: pixel, random in the old, pixel in the new"),
      Said("compared only in both runs, so left out: random/area (old run only)")}},
    {"seeds_differ",
     Timed({"pixel/area"}, {{"seed", "1"}}),
     Timed({"pixel/area"}, {{"seed", "2"}}),
     {Differs("seed")}},
    {"threads_differ",
     Timed({"pixel/area"}, {{"threads", "1"}}),
     Timed({"pixel/area"}, {{"threads", "2"}}),
     {Differs("threads")}},
    {"a_condition_in_one_run_only",
     Timed({"area"}, {{"checks", "1000"}}),
     Timed({"area"}),
     {Differs("checks")}},
    {"points_repeated_then_moving",
     Timed({"cgal"}, {{"moving_point", "false"}}),
     Timed({"cgal"}, {{"moving_point", "true"}}),
     {PointOrders(false, true)}},
    {"points_moving_then_repeated",
     Timed({"cgal"}, {{"moving_point", "true"}}),
     Timed({"cgal"}, {{"moving_point", "false"}}),
     {PointOrders(true, false)}},
    {"points_moving_in_both",
     Timed({"cgal"}, {{"moving_point", "true"}}),
     Timed({"cgal"}, {{"moving_point", "true"}}),
     {}},
    {"point_order_in_one_run_only", Timed({"cgal"}, {{"moving_point", "true"}}), Timed({"cgal"}), {}},
    {"a_method_in_the_new_run_only",
     Timed({"area"}),
     Timed({"area", "sides"}),
     {Said("the runs timed different methods: area in the old, area, sides in the new"),
      Said("compared only in both runs, so left out: sides (new run only)")}},
    // Every class and every method in both runs, but not every pair of them.
    {"a_class_and_method_in_the_new_run_only",
     Timed({"pixel/area", "random/sides"}),
     Timed({"pixel/area", "random/sides", "pixel/sides"}),
     {Said("compared only in both runs, so left out: pixel/sides (new run only)")}},
    {"no_row_in_common",
     Timed({"area"}),
     Timed({"sides"}),
     {Said("the runs timed different methods: area in the old, sides in the new"),
      Said("compared only in both runs, so left out: area (old run only); sides (new run only)"),
      Said("no method was timed in both runs")}},
};

class CompareWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(CompareWarnings, NameWhatDiffers)
{
    const WarningCase& c = GetParam();
    // The comparisons must come from the same two runs that are passed on below. Confidence and
    // noise band are left at their defaults, since these cases check warnings and not verdicts.
    const auto comparisons = analysis::CompareRuns(c.before.rows, c.after.rows);
    EXPECT_EQ(analysis::ComparisonWarnings(c.before, c.after, comparisons), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareWarnings, testing::ValuesIn(kWarnings),
                         [](const testing::TestParamInfo<WarningCase>& row) {
                             return std::string(row.param.name);
                         });

// Only the new run is altered; the old one keeps the default environment, whose x87 control reads
// as 64-bit, to nearest in the last message. The first two warnings are the new run's own,
// prefixed with the run they belong to, and the third comes from comparing the two environments.
TEST(CompareWarnings, NameTheBusyMachineAndTheX87ControlOfEitherRun)
{
    analysis::TimedRun before = Timed({"area"}), after = Timed({"area"});
    after.environment.cpuShare = 0.5;
    after.environment.x87.word = 0x027f; // 53-bit precision
    // Has to follow the two assignments above, because the warnings are worked out from the
    // environment as it is at this call.
    after.warnings = analysis::EnvironmentWarnings(after.environment);
    const std::vector<Warning> warnings =
        analysis::ComparisonWarnings(before, after, analysis::CompareRuns(before.rows, after.rows));
    ASSERT_EQ(warnings.size(), 3u) << testing::PrintToString(warnings);
    // rfind with position 0 can match only at the start, so this is a prefix test: the message may
    // go on after this wording without failing.
    EXPECT_EQ(
        warnings[0].text.rfind("the new run: the timing thread had 50% of a CPU: the machine was busy", 0),
        0u);
    EXPECT_EQ(warnings[1].text.rfind("the new run: the x87 precision control was 53-bit", 0), 0u);
    EXPECT_EQ(warnings[2],
              Said("the runs differ in the x87 control while timing: '64-bit, to nearest' in the old, "
                   "'53-bit, to nearest' in the new: the ratios mix that change with the code's"));
}

// /proc/cpuinfo as kernels print it: the first processor describes the CPU, the distinct
// (physical id, core id) pairs count its cores, hyperthreads repeating a pair.
struct CpuInfoCase {
    // Expected values use the markers for unknown: an empty model, -1 for the three numbers and 0
    // for the cores.
    const char* name;
    const char* cpuinfo;
    const char* model;
    int family, modelNumber, stepping;
    unsigned cores;
};

// In the first case the pairs are (0,0), (0,0), (1,0) and (1,1), which makes three cores; counting
// core ids alone would give two, and counting processors four. The keys "model" and "model name"
// share a beginning, so a key has to be matched whole. A value such as 0x55 must give -1, not the
// 0 that a parser stopping at the x would return.
const CpuInfoCase kCpuInfos[] = {
    {"two_packages_with_hyperthreads",
     "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\nmodel name\t: Xeon\n"
     "stepping\t: 7\nphysical id\t: 0\ncore id\t\t: 0\n\n"
     "processor\t: 1\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 85\nmodel name\t: Xeon\n"
     "stepping\t: 7\nphysical id\t: 0\ncore id\t\t: 0\n\n"
     "processor\t: 2\ncpu family\t: 6\nmodel\t\t: 85\nstepping\t: 7\nphysical id\t: 1\ncore id\t\t: 0\n\n"
     "processor\t: 3\ncpu family\t: 6\nmodel\t\t: 85\nstepping\t: 7\nphysical id\t: 1\ncore id\t\t: 1\n",
     "Xeon", 6, 85, 7, 3},
    // A later processor's fields describe no other CPU: the first one's stand.
    {"the_first_processor_describes_the_cpu",
     "processor\t: 0\nmodel name\t: A\ncpu family\t: 26\nmodel\t\t: 2\nstepping\t: 1\n\n"
     "processor\t: 1\nmodel name\t: B\ncpu family\t: 25\nmodel\t\t: 3\nstepping\t: 0\n",
     "A", 26, 2, 1, 0},
    {"no_core_ids_leave_the_count_unknown", "processor\t: 0\nmodel name\t: VM CPU\n", "VM CPU", -1, -1, -1,
     0},
    {"a_stepping_that_is_not_a_number_is_unknown",
     "processor\t: 0\ncpu family\t: 6\nmodel\t\t: 0x55\nstepping\t: unknown\n", "", 6, -1, -1, 0},
    {"nothing_readable", "", "", -1, -1, -1, 0},
};

class CpuInfo : public testing::TestWithParam<CpuInfoCase> {};

TEST_P(CpuInfo, NamesTheFirstProcessorAndCountsDistinctCores)
{
    const CpuInfoCase& c = GetParam();
    // Starts from a fresh Environment, so a field the text does not supply is expected to still
    // hold its unknown marker.
    analysis::Environment e;
    analysis::ReadCpuInfo(c.cpuinfo, e);
    EXPECT_EQ(e.cpuModel, c.model);
    EXPECT_EQ(e.cpuFamily, c.family);
    EXPECT_EQ(e.cpuModelNumber, c.modelNumber);
    EXPECT_EQ(e.cpuStepping, c.stepping);
    EXPECT_EQ(e.cores, c.cores);
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuInfo, testing::ValuesIn(kCpuInfos),
                         [](const testing::TestParamInfo<CpuInfoCase>& row) {
                             return std::string(row.param.name);
                         });

// Gives every field the table changes a known value. An unknown value on either side is not
// reported as a difference, so a field left unset here would hide the change made to it.
analysis::Environment KnownMachine()
{
    analysis::Environment e;
    e.cpuModel = "AMD EPYC";
    e.cpuVendor = "AuthenticAMD";
    e.cpuFamily = 26;
    e.cpuModelNumber = 2;
    e.cpuStepping = 1;
    e.cores = 15;
    e.logicalCores = 15;
    e.kernel = "Linux 6.1.0 #1 SMP x86_64";
    return e;
}

// Each field that tells two machines of one model name apart, changed alone.
struct MachineCase {
    // The change is a plain function pointer, which the table's lambdas convert to because they
    // capture nothing.
    const char* name;
    void (*change)(analysis::Environment&);
    const char* difference; // "" where the change is no difference
};

const MachineCase kMachines[] = {
    {"family", [](analysis::Environment& e) { e.cpuFamily = 25; },
     "the runs differ in the CPU family: '26' in the old, '25' in the new"},
    {"model_number", [](analysis::Environment& e) { e.cpuModelNumber = 17; },
     "the runs differ in the CPU model number: '2' in the old, '17' in the new"},
    {"stepping", [](analysis::Environment& e) { e.cpuStepping = 0; },
     "the runs differ in the CPU stepping: '1' in the old, '0' in the new"},
    {"cores", [](analysis::Environment& e) { e.cores = 2; },
     "the runs differ in the physical cores: '15' in the old, '2' in the new"},
    {"logical_cores", [](analysis::Environment& e) { e.logicalCores = 2; },
     "the runs differ in the logical cores: '15' in the old, '2' in the new"},
    {"kernel", [](analysis::Environment& e) { e.kernel = "Linux 6.12.0 #1 SMP x86_64"; },
     "the runs differ in the kernel: 'Linux 6.1.0 #1 SMP x86_64' in the old, 'Linux 6.12.0 #1 SMP x86_64' in "
     "the new"},
    {"vendor", [](analysis::Environment& e) { e.cpuVendor = "GenuineIntel"; },
     "the runs differ in the CPU vendor: 'AuthenticAMD' in the old, 'GenuineIntel' in the new"},
    // What a run saved before these fields were recorded lacks says nothing of its machine.
    {"numbers_not_recorded",
     [](analysis::Environment& e) {
         // Resets the fields to the same unknown markers that the CpuInfo cases expect. The model
         // name, logical cores and kernel stay equal to the known machine's, so they add no
         // difference of their own.
         e.cpuVendor.clear();
         e.cpuFamily = e.cpuModelNumber = e.cpuStepping = -1;
         e.cores = 0;
     },
     ""},
};

class MachineDifferences : public testing::TestWithParam<MachineCase> {};

TEST_P(MachineDifferences, NameTheFieldWithBothValuesInEitherOrder)
{
    const MachineCase& c = GetParam();
    const analysis::Environment known = KnownMachine();
    analysis::Environment changed = known;
    c.change(changed);
    const std::vector<std::string> differences = analysis::EnvironmentDifferences(known, changed);
    // An empty expectation means no difference, checked both ways round because the run lacking
    // the values may be the old or the new one.
    if (*c.difference == '\0') {
        EXPECT_TRUE(differences.empty()) << testing::PrintToString(differences);
        EXPECT_TRUE(analysis::EnvironmentDifferences(changed, known).empty());
        return;
    }
    // Comparing with a one-element list also checks that changing one field does not bring up a
    // second message.
    EXPECT_EQ(differences, std::vector<std::string>{c.difference});
    // Only the count is checked in this direction, since the values trade places in the text: for
    // the family it would be '25' in the old and '26' in the new.
    EXPECT_EQ(analysis::EnvironmentDifferences(changed, known).size(), 1u);
    EXPECT_TRUE(analysis::EnvironmentDifferences(known, known).empty());
}

INSTANTIATE_TEST_SUITE_P(Fields, MachineDifferences, testing::ValuesIn(kMachines),
                         [](const testing::TestParamInfo<MachineCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

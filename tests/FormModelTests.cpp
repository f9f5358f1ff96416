/*
 * Tests the form's logic with GoogleTest: timing a point-in-triangle test, showing the result and
 * running batches, with fakes in place of the window and mostly of the clock and random source. A
 * test sets the scene and the view's texts, queues tick values, calls the model, then inspects the
 * label writes, recorded times and requested random bounds. A run processes events only after its
 * labels are written, so the onProcessMessages callback is where tests watch or disturb a batch
 * between simulations. Settings must be in place before the run that reads them.
 */
#include "FakeView.h"
#include "measurement/FormModel.h"
#include "measurement/Report.h"
#include "measurement/RunTimeLib.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using measurement::FormModel;
using measurement::PixelPoint;
using measurement::Triangle;
using testing_support::FakeTicks;
using testing_support::FakeView;

// Vertices are stored as x, y pairs: A(10,10), B(200,50), C(60,180). The point (80,80), used by
// several tests, lies strictly inside.
constexpr Triangle kT1{10, 10, 200, 50, 60, 180};
// A and B share y = 10, so the "lines" test, algoIndex 3, divides by zero on its first edge
// whatever the point is.
constexpr Triangle kHorizontalAB{10, 10, 200, 10, 100, 150};

// A fixture with a fake window, scripted ticks and a recording random source.
class FormModelTest : public testing::Test {
protected:
    // The clock goes in through std::ref, so values pushed later reach the model and the reads it
    // makes are counted in this fixture's own object.
    FormModelTest() : model(view, std::ref(ticks), [this](std::int32_t bound) { return Draw(bound); }) {}

    // Logs the bound asked for, then returns a running counter modulo that bound, which makes
    // draws predictable. With next = 100 and bounds 686 and 491 it gives 100, then 101. A bound of
    // zero or less gives 0 without advancing the counter, which also avoids a modulo by zero.
    std::int32_t Draw(std::int32_t bound)
    {
        bounds.push_back(bound);
        return bound <= 0 ? 0 : (next++ % bound);
    }

    /// Records runs of the given times through the real RunCheck (N = 0, so nothing is timed).
    void RecordRuns(const std::vector<std::int32_t>& times)
    {
        // The count stays "0" after this helper returns, so a test that needs another count must
        // set it afterwards.
        view.iterText = "0";
        for (const std::int32_t t : times) {
            // A start and an end tick for one run, so the recorded time is exactly t. The unsigned
            // sum still fits for INT32_MAX.
            ticks.Push(1000, 1000 + static_cast<std::uint32_t>(t));
            model.RunCheck();
        }
    }

    FakeView view;
    FakeTicks ticks;
    std::vector<std::int32_t> bounds;
    std::int32_t next = 0;
    // Declared last, so it is built after the view, clock and draw log it refers to, and destroyed
    // before them.
    FormModel model;
};

TEST_F(FormModelTest, RunWritesVerdictTimeCountAndMeanInOrderThenProcessesEvents)
{
    model.SetTriPts(kT1);
    model.SetCheckPt({80, 80});
    view.iterText = "1000";
    ticks.Push(5000, 5015);
    // Runs inside RunCheck. Seeing four writes here proves that the labels were complete before
    // events were let through, which the final state alone could not show.
    view.onProcessMessages = [&] {
        EXPECT_EQ(view.writes.size(), 4u) << "events processed before the labels";
    };

    model.RunCheck();

    const std::vector<std::pair<std::string, std::string>> expected{
        {"labStatus", "Точка в треугольнике!"},
        {"labCodeTime", "Время выполнения кода: 15"},
        {"labCount", "Всего итераций: 1"},
        {"labMeanTime", "Среднее время: 15,0000"},
    };
    EXPECT_EQ(view.writes, expected);
    EXPECT_EQ(view.processMessagesCalls, 1);
    EXPECT_EQ(model.RunTimes(), std::vector<std::int32_t>{15});
}

struct Choice {
    const char* name;
    int algoIndex;
    const char* status;
};

// (105,30) lies on edge A-B of a clockwise triangle: only the side test calls it outside.
const Choice kChoices[] = {
    {"area", 0, "Точка в треугольнике!"},
    {"sides", 1, "Точка ВНЕ треугольника"},
    {"vector", 2, "Точка в треугольнике!"},
    {"lines", 3, "Точка в треугольнике!"},
};

class FormModelChoice : public FormModelTest, public testing::WithParamInterface<Choice> {};

// Only the algorithm index differs between rows. The iteration count is left at the fake view's
// initial text, which has to be positive: with no checks made, the verdict would be "outside" for
// every row.
TEST_P(FormModelChoice, RunUsesTheChosenTest)
{
    model.SetTriPts(kT1);
    model.SetCheckPt({105, 30});
    view.algoIndex = GetParam().algoIndex;
    model.RunCheck();
    EXPECT_EQ(view.Last("labStatus"), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Tests, FormModelChoice, testing::ValuesIn(kChoices),
                         [](const testing::TestParamInfo<Choice>& row) {
                             return std::string(row.param.name);
                         });

class FormModelNoChecks : public FormModelTest, public testing::WithParamInterface<const char*> {};

// With a count of zero or less the verdict keeps its starting value, false, even for a point
// inside. The run is still recorded, here with equal ticks and so a time of 0.
TEST_P(FormModelNoChecks, StillReportsOutsideAndRecordsTheTime)
{
    model.SetTriPts(kT1);
    model.SetCheckPt({80, 80}); // inside, but nothing is checked
    view.iterText = GetParam();
    ticks.Push(7, 7);
    model.RunCheck();
    EXPECT_EQ(view.Last("labStatus"), "Точка ВНЕ треугольника");
    EXPECT_EQ(view.Last("labCodeTime"), "Время выполнения кода: 0");
    EXPECT_EQ(view.Last("labCount"), "Всего итераций: 1");
}

// The last value is the lowest 32-bit integer: it must convert without an error and then count as
// "no checks".
INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, FormModelNoChecks, testing::Values("0", "-5", "-2147483648"));

// CountingTest is a plain function and cannot capture a local counter, so the count is kept here
// and must be reset before each round.
int g_calls = 0;
bool CountingTest(float, float, float, float, float, float, float px, float)
{
    ++g_calls;
    return px > 0;
}

TEST(TimeChecks, CallsTheTestExactlyNTimesAndKeepsTheLastVerdict)
{
    const measurement::TickCounter tick = [] { return 0u; };
    // INT_MIN and -5 would expose a loop that counts down until it meets zero. As px is 1, each
    // call returns true, so the verdict is true exactly when at least one call was made.
    for (const std::int32_t n : {3, 1, 0, -5, INT_MIN}) {
        g_calls = 0;
        const measurement::TimedChecks run = measurement::TimeChecks(CountingTest, kT1, {1, 0}, n, tick);
        EXPECT_EQ(g_calls, n > 0 ? n : 0) << n;
        EXPECT_EQ(run.verdict, n > 0) << n;
    }
}

// A run that fails, in the conversion of the count or in the test's arithmetic, leaves every
// control and the recorded runs as they were, and lets no event through.
struct FailedRun {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture; they get the model
    // and view as arguments.
    void (*setUp)(FormModel& model, FakeView& view);
    const char* message;
    int ticksRead; // the conversion fails before the clock is read; the test once the run starts
};

// The first row fails on the spaces inside the number, before any tick is read. The second
// converts its count, reads the start tick and then fails in the first check, so the end tick is
// never read.
const FailedRun kFailedRuns[] = {
    {"conversion_error", [](FormModel&, FakeView& view) { view.iterText = "4 000 000"; },
     "'4 000 000' is not a valid integer value", 0},
    {"arithmetic_error",
     [](FormModel& model, FakeView& view) {
         model.SetTriPts(kHorizontalAB);
         model.SetCheckPt({100, 50});
         view.algoIndex = 3;
         view.iterText = "4000000";
     },
     "Floating point division by zero", 1},
};

class FailedRunTest : public FormModelTest, public testing::WithParamInterface<FailedRun> {};

TEST_P(FailedRunTest, ChangesNothing)
{
    // One successful run comes first, so there is a recorded time that a failing run could damage.
    // It must precede setUp, because RecordRuns overwrites the iteration text.
    RecordRuns({15});
    view.writes.clear();
    // The successful run has already read the clock and processed events, so the later checks
    // compare against these starting values and not against zero.
    const int readsBefore = ticks.reads, eventsBefore = view.processMessagesCalls;
    GetParam().setUp(model, view);
    try {
        model.RunCheck();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
    EXPECT_TRUE(view.writes.empty());
    EXPECT_EQ(model.RunTimes(), std::vector<std::int32_t>{15});
    EXPECT_EQ(ticks.reads, readsBefore + GetParam().ticksRead);
    EXPECT_EQ(view.processMessagesCalls, eventsBefore);
}

INSTANTIATE_TEST_SUITE_P(Errors, FailedRunTest, testing::ValuesIn(kFailedRuns),
                         [](const testing::TestParamInfo<FailedRun>& row) {
                             return std::string(row.param.name);
                         });

// The difference is taken in unsigned 32-bit arithmetic: 0x00000005 - 0xFFFFFFF0 wraps to 0x15,
// which is 21. Signed or wider arithmetic without the wrap would give a huge negative time.
TEST_F(FormModelTest, ElapsedTimeWrapsWithTheTickCounter)
{
    view.iterText = "0";
    ticks.Push(0xFFFF'FFF0u, 0x0000'0005u);
    model.RunCheck();
    EXPECT_EQ(view.Last("labCodeTime"), "Время выполнения кода: 21");
    EXPECT_EQ(model.RunTimes(), std::vector<std::int32_t>{21});
}

struct MeanCase {
    const char* name;
    std::vector<std::int32_t> times;
    const char* separator;
    const char* count;
    const char* mean;
};

// Needs runs above zero, and a total that is not negative for the sum to come out right.
// Spread(32, 513) gives one 17 and thirty-one 16s; Spread(160, 47) gives 47 ones and 113 zeros.
std::vector<std::int32_t> Spread(int runs, int total)
{
    // `runs` times adding up to `total`, as evenly as whole milliseconds allow.
    std::vector<std::int32_t> times(static_cast<std::size_t>(runs), total / runs);
    for (int i = 0; i < total % runs; ++i)
        ++times[static_cast<std::size_t>(i)];
    return times;
}

// The means are rounded to four decimals: 62 / 3 gives 20.6667 and 513 / 32 = 16.03125 gives
// 16.0313. 47 / 160 = 0.29375 has no exact binary form, yet must still round up to 0.2938. In the
// last row the sum 2147483649 wraps to -2147483647, and half of that is -1073741823.5.
const MeanCase kMeans[] = {
    {"three_runs_comma", {15, 16, 31}, ",", "Всего итераций: 3", "Среднее время: 20,6667"},
    {"three_runs_point", {15, 16, 31}, ".", "Всего итераций: 3", "Среднее время: 20.6667"},
    {"exact_half_rounds_up", Spread(32, 513), ",", "Всего итераций: 32", "Среднее время: 16,0313"},
    {"just_below_half_rounds_up", Spread(160, 47), ",", "Всего итераций: 160", "Среднее время: 0,2938"},
    {"sum_wraps_in_32_bits", {INT32_MAX, 2}, ",", "Всего итераций: 2", "Среднее время: -1073741823,5000"},
};

class LabMean : public FormModelTest, public testing::WithParamInterface<MeanCase> {};

TEST_P(LabMean, CountAndMeanTexts)
{
    // Must be set before the runs, since each run formats and writes the mean label itself.
    view.decimalSeparator = GetParam().separator;
    RecordRuns(GetParam().times);
    EXPECT_EQ(view.Last("labCount"), GetParam().count);
    EXPECT_EQ(view.Last("labMeanTime"), GetParam().mean);
}

INSTANTIATE_TEST_SUITE_P(Examples, LabMean, testing::ValuesIn(kMeans),
                         [](const testing::TestParamInfo<MeanCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(FormModelTest, ClearingForgetsTheRunsAndTheNextRunStartsAfresh)
{
    RecordRuns({15, 16, 31});
    view.writes.clear();
    model.ClearStats();
    EXPECT_TRUE(view.writes.empty()) << "clearing writes no control";
    EXPECT_EQ(model.RunCount(), 0);
    EXPECT_EQ(model.RunTimes().capacity(), 0u) << "storage released";

    // With no runs there is nothing to divide by, so the mean is a bare "0" without a separator or
    // decimals.
    model.ShowStats();
    EXPECT_EQ(view.Last("labCount"), "Всего итераций: 0");
    EXPECT_EQ(view.Last("labMeanTime"), "Среднее время: 0");

    // A mean of exactly 16 shows that neither the old sum nor the old count survived the clearing.
    RecordRuns({16});
    EXPECT_EQ(view.Last("labCount"), "Всего итераций: 1");
    EXPECT_EQ(view.Last("labMeanTime"), "Среднее время: 16,0000");
}

TEST_F(FormModelTest, NewTriangleDrawsSixCoordinatesReadingTheSizesEachTime)
{
    model.SetMousePt({3, 4});
    model.SetCheckPt({5, 6});
    RecordRuns({15});
    // Shrink the window between draws: every draw must see the current size.
    FormModel resizing(view, std::ref(ticks), [&](std::int32_t bound) {
        // The bound is logged before the width shrinks, so the first one is still 686. Two draws
        // per vertex take 10 off the width, giving x bounds of 686, 676 and 666, while y stays at
        // 491.
        bounds.push_back(bound);
        view.clientWidth -= 5;
        // The largest value a draw may return, so the expected triangle also shows that
        // coordinates are used as drawn, with no offset.
        return bound - 1;
    });
    resizing.NewTriangle();
    EXPECT_EQ(bounds, (std::vector<std::int32_t>{686, 491, 676, 491, 666, 491}));
    EXPECT_EQ(resizing.TriPts(), (Triangle{685, 490, 675, 490, 665, 490}));

    view.clientWidth = 906;
    // A new triangle must leave the mouse point, the checked point and the recorded runs alone.
    model.NewTriangle();
    EXPECT_EQ(model.MousePt(), (PixelPoint{3, 4}));
    EXPECT_EQ(model.CheckPt(), (PixelPoint{5, 6}));
    EXPECT_EQ(model.RunCount(), 1);
}

TEST(LabRandom, TrianglesStayInsideTheDrawingArea)
{
    FakeView view;
    // The fixed seed makes the 500 triangles the same each time, so a failure can be repeated.
    measurement::Random random(99);
    FormModel model(view, measurement::GetTickCount, [&](std::int32_t bound) { return random.Below(bound); });
    for (int i = 0; i < 500; ++i) {
        model.NewTriangle();
        for (std::size_t k = 0; k < 6; k += 2) {
            ASSERT_GE(model.TriPts()[k], 0);
            ASSERT_LE(model.TriPts()[k], 685);
            ASSERT_GE(model.TriPts()[k + 1], 0);
            ASSERT_LE(model.TriPts()[k + 1], 490);
        }
    }
    // The x draws have no positive range left and must settle at 0. The height is unchanged, so y
    // is not checked here.
    view.clientWidth = 220; // no room beside the panel
    model.NewTriangle();
    EXPECT_EQ(model.TriPts()[0], 0);
    EXPECT_EQ(model.TriPts()[2], 0);
    EXPECT_EQ(model.TriPts()[4], 0);
}

} // namespace

namespace {

class BatchTest : public FormModelTest {
protected:
    // A count of "0" keeps each simulation free of checks, so a batch exercises only its own
    // control flow unless a test sets another count.
    BatchTest()
    {
        model.SetTriPts(kT1);
        view.iterText = "0";
    }
};

TEST_F(BatchTest, EachSimulationRunsAtARandomPointOfTheDrawingArea)
{
    view.autoIterText = "3";
    std::vector<PixelPoint> tested;
    // Events are processed once per simulation, while the model still holds the point just tested,
    // so this collects one point per run.
    view.onProcessMessages = [&] { tested.push_back(model.CheckPt()); };
    next = 100;
    model.RunBatch();
    EXPECT_EQ(model.RunCount(), 3);
    EXPECT_EQ(bounds, (std::vector<std::int32_t>{686, 491, 686, 491, 686, 491}));
    EXPECT_EQ(tested, (std::vector<PixelPoint>{{100, 101}, {102, 103}, {104, 105}}));
    EXPECT_EQ(view.Last("labCount"), "Всего итераций: 3");
}

// Unlike a bad iteration count, which makes a run throw, a batch count that is not a number is
// swallowed. Nothing is drawn, recorded or written in any of these cases.
class BatchNothing : public BatchTest, public testing::WithParamInterface<const char*> {};

TEST_P(BatchNothing, ChangesAndShowsNothing)
{
    view.autoIterText = GetParam();
    model.RunBatch(); // no error either: a bad count is ignored
    EXPECT_EQ(model.RunCount(), 0);
    EXPECT_TRUE(view.writes.empty());
    EXPECT_TRUE(bounds.empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, BatchNothing, testing::Values("0", "-3", "-2147483648", "abc", ""));

// The first simulation succeeds and its callback then changes both texts. The second one reads
// "bad" and throws out of RunBatch, leaving one recorded run. The second batch still runs twice
// although its callback raises the count to 100, and it adds to the earlier run: 1 + 2 = 3.
TEST_F(BatchTest, CountIsReadOnceButTheRunSettingsAreReadByEveryRun)
{
    view.autoIterText = "3";
    model.SetCheckPt({80, 80});
    int simulations = 0;
    view.onProcessMessages = [&] {
        if (++simulations == 1) {
            view.autoIterText = "100"; // too late for this batch
            view.iterText = "bad";     // the next simulation reads it
        }
    };
    EXPECT_THROW(model.RunBatch(), measurement::EConvertError);
    EXPECT_EQ(model.RunCount(), 1);

    view.iterText = "0";
    view.autoIterText = "2";
    view.onProcessMessages = [&] { view.autoIterText = "100"; };
    model.RunBatch();
    EXPECT_EQ(model.RunCount(), 3);
}

TEST_F(BatchTest, ArithmeticErrorStopsTheBatchAtItsFirstSimulation)
{
    model.SetTriPts(kHorizontalAB);
    view.algoIndex = 3;
    view.iterText = "1";
    view.autoIterText = "50";
    EXPECT_THROW(model.RunBatch(), geometry::ArithmeticError);
    EXPECT_EQ(model.RunCount(), 0);
    // Each simulation draws x and y before its run, so two bounds mean that the other 49 never
    // began.
    EXPECT_EQ(bounds.size(), 2u) << "one random point drawn, then the batch ended";
}

TEST_F(BatchTest, HorizontalCAStopsAtTheFirstPointWithFewerThanTwoCrossings)
{
    // A(10,10) B(100,200) C(200,10): a point left of A-B crosses both A-B and B-C, so C-A is
    // never examined; a point inside crosses only B-C and C-A's division fails.
    view.algoIndex = 3;
    view.iterText = "1";
    view.autoIterText = "5";
    // At y = 100 edge A-B is at x of about 52.6 and B-C at about 152.6. So x = 5 and x = 6 lie
    // left of both edges, while x = 100 lies between them.
    const std::vector<std::int32_t> draws{5, 100, 6, 100, 100, 100}; // (5,100), (6,100), (100,100)
    std::size_t drawn = 0;
    // The bound is ignored and the index is not checked. The six values cover three simulations,
    // and the error in the third is what keeps this from reading past the end.
    FormModel scripted(view, std::ref(ticks), [&](std::int32_t) { return draws[drawn++]; });
    scripted.SetTriPts({10, 10, 100, 200, 200, 10});
    EXPECT_THROW(scripted.RunBatch(), geometry::ArithmeticError);
    EXPECT_EQ(scripted.RunCount(), 2);
}

TEST_F(BatchTest, AnErrorHandledBetweenSimulationsDoesNotEndTheBatch)
{
    view.autoIterText = "4";
    int reported = 0;
    bool nested = false;
    view.onProcessMessages = [&] {
        // Stops the callback from re-entering itself should the inner run get as far as processing
        // events.
        if (nested)
            return;
        // A click arrives during the batch; its own run fails and is reported by the window.
        nested = true;
        const std::string saved = view.iterText;
        view.iterText = "oops";
        try {
            model.RunCheck();
        } catch (const measurement::EConvertError&) {
            ++reported;
        }
        // Must be restored before returning, because the batch's next simulation reads the same
        // text and would otherwise fail too.
        view.iterText = saved;
        nested = false;
    };
    model.RunBatch();
    EXPECT_EQ(reported, 4);
    // The four failed inner runs are not recorded; only the batch's own four count.
    EXPECT_EQ(model.RunCount(), 4);
}

} // namespace

namespace {

// The scene that Ctrl+C copies is the one the last verdict was about, not the current one.
TEST_F(FormModelTest, LastRunIsTheSceneOfTheLastShownVerdict)
{
    // Empty until a run has completed, so callers must check before using the scene.
    EXPECT_FALSE(model.LastRun().has_value());
    model.SetTriPts(kT1);
    model.SetCheckPt({20, 30});
    RecordRuns({5});
    model.SetTriPts(kHorizontalAB); // a new triangle and point, not run yet
    model.SetCheckPt({100, 50});
    ASSERT_TRUE(model.LastRun().has_value());
    EXPECT_EQ(model.LastRun()->triangle, kT1);
    EXPECT_EQ(model.LastRun()->point, (PixelPoint{20, 30}));

    view.iterText = "4000000";
    view.algoIndex = 3; // fails at once on the horizontal edge
    // A failed run must not replace the stored scene, even though the current triangle is now a
    // different one.
    EXPECT_THROW(model.RunCheck(), geometry::ArithmeticError);
    EXPECT_EQ(model.LastRun()->triangle, kT1);
}

// Coordinates are written as plain decimals separated by single spaces, with signs kept and the
// largest 32-bit value in full.
TEST(CheckCommand, NamesTheVerticesInOrderThenThePoint)
{
    EXPECT_EQ(measurement::CheckCommand({{10, -20, 300, 40, 0, 2147483647}, {-5, 6}}),
              "trilab-cli check 10 -20 300 40 0 2147483647 -5 6");
}

struct ReportCase {
    const char* name;
    const char* message;
    const char* text;
};

// The rule compares the last character with the full stop. Letters sort after it and get one
// added; ")" is 0x29, below 0x2E, and stays as it is. The Cyrillic word ends in a UTF-8 byte above
// 0x7F, which a signed char comparison would take as negative and wrongly skip. An empty message
// has no last character to look at.
const ReportCase kReports[] = {
    {"letter_gets_a_full_stop", "Floating point division by zero", "Floating point division by zero."},
    {"quote_gets_a_full_stop", "'abc' is not a valid integer value", "'abc' is not a valid integer value."},
    {"full_stop_stays_single", "Already ends.", "Already ends."},
    {"bracket_sorts_before_the_stop", "Ends in a bracket)", "Ends in a bracket)"},
    {"cyrillic_gets_a_full_stop", "Число", "Число."},
    {"empty_stays_empty", "", ""},
};

class ReportTextCase : public testing::TestWithParam<ReportCase> {};

TEST_P(ReportTextCase, AppendsAFullStopAfterACharacterThatSortsAfterIt)
{
    EXPECT_EQ(measurement::ReportText(GetParam().message), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Messages, ReportTextCase, testing::ValuesIn(kReports),
                         [](const testing::TestParamInfo<ReportCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

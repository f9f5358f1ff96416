/*
 * Times a chosen point-in-triangle test and keeps the elapsed times for the count and mean. A run
 * reads its settings from the view, times the loop, records scene and time, writes the labels,
 * then lets waiting events in. A batch repeats that run at random points, overwriting the shared
 * check point.
 */
#include "FormModel.h"

#include "RunTimeLib.h"
#include "Texts.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace measurement {

TimedChecks TimeChecks(geometry::PointTest test, const Triangle& triangle, PixelPoint point, std::int32_t n,
                       const TickCounter& tick)
{
    std::array<std::int32_t, 8> args{triangle[0], triangle[1], triangle[2], triangle[3],
                                     triangle[4], triangle[5], point.X,     point.Y};
    // Stays false when n <= 0, so such a run reports the point as outside.
    bool verdict = false;
    const std::uint32_t start = tick();
    for (std::int32_t i = 0; i < n; ++i) {
        // The run measures N real calls. Telling the compiler that the arguments and the
        // test may have changed keeps it from hoisting, merging or dropping any of them,
        // at any optimisation level; it costs no instruction.
        asm volatile("" : "+m"(args), "+r"(test));
        verdict = test(static_cast<float>(args[0]), static_cast<float>(args[1]), static_cast<float>(args[2]),
                       static_cast<float>(args[3]), static_cast<float>(args[4]), static_cast<float>(args[5]),
                       static_cast<float>(args[6]), static_cast<float>(args[7]));
    }
    const std::uint32_t stop = tick();
    return {verdict, TicksBetween(start, stop)};
}

geometry::PointTest TestAt(int index)
{
    if (index < 0 || index >= static_cast<int>(geometry::kPointTests.size()))
        throw std::out_of_range("No test is chosen");
    return geometry::kPointTests[static_cast<std::size_t>(index)];
}

FormModel::FormModel(FormView& view, TickCounter tick, RandomBelow random)
    : view_(view), tick_(std::move(tick)), random_(std::move(random))
{
}

PixelPoint FormModel::RandomPoint()
{
    PixelPoint point;
    point.X = random_(view_.ClientWidth() - view_.PanelWidth());
    point.Y = random_(view_.ClientHeight());
    return point;
}

void FormModel::NewTriangle()
{
    for (std::size_t vertex = 0; vertex < 3; ++vertex) {
        const PixelPoint p = RandomPoint();
        triPts_[2 * vertex] = p.X;
        triPts_[2 * vertex + 1] = p.Y;
    }
}

void FormModel::RunCheck()
{
    const std::int32_t n = StrToInt(view_.IterText());
    const geometry::PointTest test = TestAt(view_.AlgoIndex());

    const TimedChecks run = TimeChecks(test, triPts_, checkPt_, n, tick_);

    // Parsing, test choice and the timed loop can throw, so they come first: an error there leaves
    // scene, times and labels unchanged.
    lastRun_ = RunScene{triPts_, checkPt_};
    view_.SetStatusText(run.verdict ? texts::kInside : texts::kOutside);
    view_.SetCodeTimeText(std::string(texts::kCodeTime) + FormatInt(run.elapsedMs));
    runTimes_.push_back(run.elapsedMs);
    ShowStats();
    // Comes last because a handler may start another run or clear the times; nothing of this run
    // is read afterwards.
    view_.ProcessMessages();
}

void FormModel::ClearStats()
{
    // Assigning a fresh vector gives up the old buffer, where clear() would keep its capacity.
    runTimes_ = std::vector<std::int32_t>{};
}

void FormModel::ShowStats()
{
    std::uint32_t sum = 0; // wraps in 32 bits, read as signed below
    for (const std::int32_t time : runTimes_)
        sum += static_cast<std::uint32_t>(time);

    const std::int32_t count = RunCount();
    view_.SetCountText(std::string(texts::kCount) + FormatInt(count));
    if (count <= 0) {
        view_.SetMeanTimeText(std::string(texts::kMeanTime) + "0");
        return;
    }
    // Widening before the division keeps the fraction: times 3 and 4 give 7 / 2 = 3.5.
    const long double mean = static_cast<long double>(static_cast<std::int32_t>(sum)) / count;
    view_.SetMeanTimeText(std::string(texts::kMeanTime) + FormatFixed4(mean, view_.DecimalSeparator()));
}

void FormModel::RunBatch()
{
    std::int32_t count = 0;
    try {
        count = StrToInt(view_.AutoIterText());
    } catch (const EConvertError&) {
        return; // a bad count is ignored, silently
    }
    // The count is fixed by now, but each run rereads the iteration text and test index, so edits
    // handled between runs take effect. Outside the try, a bad iteration text ends the batch with
    // an error.
    for (std::int32_t i = 0; i < count; ++i) {
        checkPt_ = RandomPoint();
        RunCheck();
    }
}

} // namespace measurement

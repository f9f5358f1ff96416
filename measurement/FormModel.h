#pragma once

// The state behind the window and the operations on it: the scene (triangle, mouse
// position, point under test), the measured run and the run statistics, and the
// automation batch. The window owns one FormModel and reaches it through FormView, so all
// of this builds and runs without a window.

#include "FormView.h"
#include "geometry/PointInTri.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace measurement {

struct PixelPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

/// X1, Y1, X2, Y2, X3, Y3: the vertices A, B and C.
using Triangle = std::array<std::int32_t, 6>;

/// The triangle and the point of one run.
struct RunScene {
    Triangle triangle{};
    PixelPoint point;
};

using TickCounter = std::function<std::uint32_t()>;
using RandomBelow = std::function<std::int32_t(std::int32_t bound)>;

struct TimedChecks {
    bool verdict = false;
    std::int32_t elapsedMs = 0;
};

/// The timed loop of a run: n complete calls of `test` (none for n <= 0), each converting the
/// eight integers afresh, between two readings of `tick`. Errors of the test propagate.
TimedChecks TimeChecks(geometry::PointTest test, const Triangle& triangle, PixelPoint point, std::int32_t n,
                       const TickCounter& tick);

/// The test at a choice index 0..3; throws std::out_of_range for any other index.
geometry::PointTest TestAt(int index);

class FormModel {
public:
    FormModel(FormView& view, TickCounter tick, RandomBelow random);

    /// Replaces the three vertices with random points of the drawing area.
    void NewTriangle();
    /// One measured run at CheckPt with the chosen test, then its verdict, time and statistics.
    /// A conversion or arithmetic error propagates and changes nothing.
    void RunCheck();
    /// Forgets every recorded run and releases their storage. Writes no control.
    void ClearStats();
    /// Writes the count and mean texts.
    void ShowStats();
    /// A batch of runs at random points, as many as edAutoIter says; a non-integer count is
    /// ignored. An error in one of its runs ends the batch and propagates.
    void RunBatch();

    void SetMousePt(PixelPoint point) { mousePt_ = point; }
    void SetCheckPt(PixelPoint point) { checkPt_ = point; }
    void SetTriPts(const Triangle& triangle) { triPts_ = triangle; }

    const Triangle& TriPts() const { return triPts_; }
    PixelPoint MousePt() const { return mousePt_; }
    PixelPoint CheckPt() const { return checkPt_; }
    std::int32_t RunCount() const { return static_cast<std::int32_t>(runTimes_.size()); }
    const std::vector<std::int32_t>& RunTimes() const { return runTimes_; }
    /// The scene of the last run that showed a verdict; none before the first.
    const std::optional<RunScene>& LastRun() const { return lastRun_; }

private:
    /// X below the drawing area's width, drawn first, then Y below its height; sizes read afresh.
    PixelPoint RandomPoint();

    FormView& view_;
    TickCounter tick_;
    RandomBelow random_;

    Triangle triPts_{};
    PixelPoint mousePt_;
    PixelPoint checkPt_;
    std::vector<std::int32_t> runTimes_;
    std::optional<RunScene> lastRun_;
};

} // namespace measurement

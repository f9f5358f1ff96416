#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace measurement {

/// Everything the measurement needs of the window: three sizes, the controls a run reads,
/// the four labels it writes, and "process pending events". The window implements it;
/// tests fake it.
class FormView {
public:
    virtual ~FormView() = default;

    virtual std::int32_t ClientWidth() const = 0;
    virtual std::int32_t ClientHeight() const = 0;
    virtual std::int32_t PanelWidth() const = 0; // panSettings.Width

    virtual std::string IterText() const = 0;     // edIter.Text: checks per run
    virtual std::string AutoIterText() const = 0; // edAutoIter.Text: runs per batch
    virtual int AlgoIndex() const = 0;            // rgAlgo.ItemIndex
    virtual std::string DecimalSeparator() const = 0;

    virtual void SetStatusText(std::string_view text) = 0;   // labStatus.Caption
    virtual void SetCodeTimeText(std::string_view text) = 0; // labCodeTime.Caption
    virtual void SetCountText(std::string_view text) = 0;    // labCount.Caption
    virtual void SetMeanTimeText(std::string_view text) = 0; // labMeanTime.Caption

    /// Handles every window event that is waiting, then returns. Handlers may nest here.
    virtual void ProcessMessages() = 0;
};

} // namespace measurement

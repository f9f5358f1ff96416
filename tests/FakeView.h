#pragma once

#include "measurement/FormView.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

/// A window stand-in: sizes and control texts to read, a log of label writes in order,
/// and a hook run by ProcessMessages to play the events that arrive during a run.
class FakeView : public measurement::FormView {
public:
    std::int32_t clientWidth = 906;
    std::int32_t clientHeight = 491;
    std::int32_t panelWidth = 220;
    std::string iterText = "1";
    std::string autoIterText = "50";
    int algoIndex = 0;
    std::string decimalSeparator = ",";

    // (label, text) in the order written.
    std::vector<std::pair<std::string, std::string>> writes;
    int processMessagesCalls = 0;
    std::function<void()> onProcessMessages;

    std::int32_t ClientWidth() const override { return clientWidth; }
    std::int32_t ClientHeight() const override { return clientHeight; }
    std::int32_t PanelWidth() const override { return panelWidth; }
    std::string IterText() const override { return iterText; }
    std::string AutoIterText() const override { return autoIterText; }
    int AlgoIndex() const override { return algoIndex; }
    std::string DecimalSeparator() const override { return decimalSeparator; }

    void SetStatusText(std::string_view text) override { writes.emplace_back("labStatus", text); }
    void SetCodeTimeText(std::string_view text) override { writes.emplace_back("labCodeTime", text); }
    void SetCountText(std::string_view text) override { writes.emplace_back("labCount", text); }
    void SetMeanTimeText(std::string_view text) override { writes.emplace_back("labMeanTime", text); }

    void ProcessMessages() override
    {
        ++processMessagesCalls;
        if (onProcessMessages)
            onProcessMessages();
    }

    /// The last text written to a label, or "" if none was.
    std::string Last(const std::string& label) const
    {
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->first == label)
                return it->second;
        return {};
    }
};

/// A tick counter that replays given readings, then keeps returning the last one.
class FakeTicks {
public:
    explicit FakeTicks(std::deque<std::uint32_t> readings = {}) : readings_(std::move(readings)) {}

    void Push(std::uint32_t start, std::uint32_t stop)
    {
        readings_.push_back(start);
        readings_.push_back(stop);
    }

    std::uint32_t operator()()
    {
        ++reads;
        if (readings_.empty())
            return last_;
        last_ = readings_.front();
        readings_.pop_front();
        return last_;
    }

    int reads = 0;

private:
    std::deque<std::uint32_t> readings_;
    std::uint32_t last_ = 0;
};

} // namespace testing_support

#include "Progress.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace cli {

namespace {

constexpr std::int64_t kRedrawNs = 100'000'000; // ten times a second at most

// Initialised before anything runs, so that a signal handler may reach it at any time.
constinit ProgressLine stderrLine;

} // namespace

bool ProgressLine::Hold()
{
    int state = kFree;
    return state_.compare_exchange_strong(state, kHeld);
}

void ProgressLine::Release()
{
    int state = kHeld;
    if (state_.compare_exchange_strong(state, kFree))
        return;
    // An interrupt came while the line was being written, and left the ending to us.
    state_.store(kStopped);
    end_.load()(signal_.load());
}

bool ProgressLine::Stop(int signal, void (*end)(int))
{
    // Set before the state changes, so that a holder that sees the request sees them too.
    signal_.store(signal);
    end_.store(end);
    for (;;) {
        int state = state_.load();
        if (state == kFree && state_.compare_exchange_weak(state, kStopped))
            return true;
        if (state == kHeld && state_.compare_exchange_weak(state, kStopAsked))
            return false;
        if (state == kStopAsked || state == kStopped)
            return false;
    }
}

ProgressLine& StderrProgressLine()
{
    return stderrLine;
}

Progress::Progress(std::ostream& err, bool enabled, std::string what, std::int64_t total, ProgressLine& line)
    : err_(err), enabled_(enabled && total > 0), what_(std::move(what)), total_(total), line_(line)
{
}

Progress::~Progress()
{
    if (drawn_ && line_.Hold()) {
        err_ << "\r\x1b[K" << std::flush;
        line_.Release();
    }
}

void Progress::Add(std::int64_t done)
{
    if (!enabled_)
        return;
    const std::int64_t now = done_ += done;
    const std::int64_t elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    std::int64_t next = nextDrawNs_.load(std::memory_order_relaxed);
    if (elapsedNs < next || !nextDrawNs_.compare_exchange_strong(next, elapsedNs + kRedrawNs))
        return;
    const double share = static_cast<double>(now) / static_cast<double>(total_);
    std::ostringstream line;
    line << "\r" << what_ << " " << std::fixed << std::setprecision(0) << std::min(share, 1.0) * 100 << "%";
    if (share > 0.02) {
        const double left = static_cast<double>(elapsedNs) * (1 - share) / share / 1e9;
        if (left < 1)
            line << ", under a second left";
        else
            line << ", about " << std::llround(left) << " s left";
    }
    line << "\x1b[K";
    // One write, so that an interrupt's erasing never meets half a line.
    if (!line_.Hold())
        return;
    err_ << line.str() << std::flush;
    drawn_ = true;
    line_.Release();
}

} // namespace cli

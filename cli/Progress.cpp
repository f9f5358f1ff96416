/*
 * Counts finished work from several threads with atomics and lets one of them at a time redraw a
 * percentage line; the destructor then erases that line if it was ever drawn.
 */
#include "Progress.h"

#include <cmath>
#include <iomanip>

namespace cli {

namespace {

constexpr std::int64_t kRedrawNs = 100'000'000; // ten times a second at most

} // namespace

Progress::Progress(std::ostream& err, bool enabled, std::string what, std::int64_t total)
    : err_(err), enabled_(enabled && total > 0), what_(std::move(what)), total_(total)
{
}

Progress::~Progress()
{
    if (drawn_)
        err_ << "\r\x1b[K" << std::flush;
}

void Progress::Add(std::int64_t done)
{
    if (!enabled_)
        return;
    const std::int64_t now = done_ += done;
    const std::int64_t elapsedNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_).count();
    std::int64_t next = nextDrawNs_.load(std::memory_order_relaxed);
    // Of the threads that read the same due time, one wins the exchange and moves it 100 ms past
    // its own reading; the others return without drawing.
    if (elapsedNs < next || !nextDrawNs_.compare_exchange_strong(next, elapsedNs + kRedrawNs))
        return;
    const std::unique_lock lock(drawing_, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const double share = static_cast<double>(now) / static_cast<double>(total_);
    err_ << "\r" << what_ << " " << std::fixed << std::setprecision(0) << std::min(share, 1.0) * 100 << "%";
    if (share > 0.02) {
        // At share 0.25 after 3 s, 3 * 0.75 / 0.25 gives 9 s left.
        const double left = static_cast<double>(elapsedNs) * (1 - share) / share / 1e9;
        if (left < 1)
            err_ << ", under a second left";
        else
            err_ << ", about " << std::llround(left) << " s left";
    }
    err_ << "\x1b[K" << std::flush;
    drawn_ = true;
}

} // namespace cli

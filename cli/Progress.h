#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

namespace cli {

/// One line on a terminal's standard error with the share done and the time left, redrawn at
/// most ten times a second and erased when the work ends. Silent when `enabled` is false, so
/// that scripts and logs stay clean. Add() may be called from any thread.
class Progress {
public:
    Progress(std::ostream& err, bool enabled, std::string what, std::int64_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Add(std::int64_t done);

private:
    using Clock = std::chrono::steady_clock;

    std::ostream& err_;
    const bool enabled_;
    const std::string what_;
    const std::int64_t total_;
    const Clock::time_point start_ = Clock::now();
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> nextDrawNs_{0};
    std::mutex drawing_;
    bool drawn_ = false;
};

} // namespace cli

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace cli {

/// The terminal line that progress is drawn on, shared with the interrupt that erases it as the
/// run ends, so that no line is left half written: a line is written whole while the line is
/// held, and an interrupt that finds it held leaves the ending to the thread holding it. Lock-free,
/// so that a signal handler may call Stop().
class ProgressLine {
public:
    /// Holds the line for writing; false where another thread holds it or the run is ending.
    bool Hold();
    /// Lets the line go; where an interrupt came meanwhile, ends the run as it asked.
    void Release();
    /// For an interrupt: nothing is written on the line from now on. True where nothing was being
    /// written, so that the caller may erase the line and end the run now; false where a line is
    /// half written (the thread writing it calls `end(signal)` once it is whole) or the run is
    /// already ending.
    bool Stop(int signal, void (*end)(int));

private:
    enum State : int { kFree, kHeld, kStopAsked, kStopped };
    std::atomic<int> state_{kFree};
    std::atomic<int> signal_{0};
    std::atomic<void (*)(int)> end_{nullptr};
};

/// The line on the process's standard error.
ProgressLine& StderrProgressLine();

/// One line on a terminal's standard error with the share done and the time left, redrawn at
/// most ten times a second, each time in one write, and erased when the work ends. Silent when
/// `enabled` is false, so that scripts and logs stay clean. Add() may be called from any thread.
class Progress {
public:
    Progress(std::ostream& err, bool enabled, std::string what, std::int64_t total,
             ProgressLine& line = StderrProgressLine());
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
    ProgressLine& line_;
    const Clock::time_point start_ = Clock::now();
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> nextDrawNs_{0};
    bool drawn_ = false; // written while the line is held
};

} // namespace cli

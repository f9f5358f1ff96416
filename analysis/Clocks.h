#pragma once

// The two clocks the timings read: the calling thread's CPU time, which counts only the time
// the thread ran, and the wall-clock, which counts every moment another process held the core.

#include <chrono>
#include <ctime>

namespace analysis {

/// The calling thread's CPU time, in nanoseconds.
inline double ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

/// The steady wall-clock, in nanoseconds.
inline double WallNs()
{
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace analysis

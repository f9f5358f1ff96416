#pragma once

#include <tbb/global_control.h>
#include <tbb/task_arena.h>

#include <cstddef>

namespace analysis {

/// Runs `work` on `threads` threads, the calling one included (0: every core). More threads
/// than cores are allowed: the process-wide limit is raised for the run, so that oneTBB
/// neither refuses them nor warns.
template <typename Work>
auto WithThreads(int threads, Work&& work)
{
    if (threads <= 0)
        return work();
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                    static_cast<std::size_t>(threads));
    tbb::task_arena arena(threads);
    return arena.execute(work);
}

} // namespace analysis

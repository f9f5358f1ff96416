// Times the four tests the way the window's run does (measurement::TimeChecks: N calls, each
// converting the eight integers afresh) and prints nanoseconds per call, the median of 15
// runs, for the platform it was built for. It exists to compare builds: the Linux program and
// the Windows one under Wine run the same arithmetic through different calling conventions.
// Figures of record come from the benchmarks (bench/).
//
//   trilab_run_times [CHECKS]     (default 4000000 per run)

#include "geometry/PointInTri.h"
#include "measurement/FormModel.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const long checks = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 4'000'000;
    if (checks <= 0 || checks > 2'000'000'000) {
        std::fprintf(stderr, "usage: trilab_run_times [CHECKS], CHECKS from 1 to 2000000000\n");
        return 2;
    }
    // Microseconds, wrapping in 32 bits as the tick counter does: a run is far shorter.
    const measurement::TickCounter micros = [] {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    };
    const measurement::Triangle triangle{10, 10, 200, 50, 60, 180}; // no horizontal edge: no test fails
    const measurement::PixelPoint point{105, 30};
    constexpr std::array<const char*, 4> kNames{"area", "sides", "vector", "lines"};
    for (std::size_t t = 0; t < geometry::kPointTests.size(); ++t) {
        std::vector<double> perCall;
        for (int run = 0; run < 15; ++run) {
            const measurement::TimedChecks timed = measurement::TimeChecks(
                geometry::kPointTests[t], triangle, point, static_cast<std::int32_t>(checks), micros);
            perCall.push_back(timed.elapsedMs * 1000.0 /
                              static_cast<double>(checks)); // elapsed is in µs here
        }
        std::nth_element(perCall.begin(), perCall.begin() + 7, perCall.end());
        std::printf("%-7s %5.1f ns\n", kNames[t], perCall[7]);
    }
    return 0;
}

// Cost of the four point-in-triangle tests, alone and inside the window's timed loop.
//
// Usage:  ./dev.sh bench
//         (or configure with -DTRILAB_BUILD_BENCH=ON and run build/bench/trilab_bench)
//
// BM_Call/<test>/<inside|outside>: one call with arguments the compiler cannot see through.
// BM_RunLoop/<test>/<N>: the run's loop of N checks; "per_check" is the time of one check.
// The same per-check figure at N = 100000 and N = 4000000 shows that nothing is hoisted out
// of the loop; the gap to BM_Call is what the loop itself adds.

#include "geometry/PointInTri.h"
#include "measurement/Lab.h"
#include "measurement/RunTimeLib.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

constexpr measurement::Triangle kTriangle{10, 10, 200, 50, 60, 180};
constexpr measurement::PixelPoint kInside{80, 80};
constexpr measurement::PixelPoint kOutside{300, 300};

const char* const kTestNames[] = {"Area", "Sides", "Vector", "Lines"};

void BM_Call(benchmark::State& state, geometry::PointTest test, measurement::PixelPoint point)
{
    std::array<float, 8> args{};
    for (std::size_t i = 0; i < 6; ++i)
        args[i] = static_cast<float>(kTriangle[i]);
    args[6] = static_cast<float>(point.X);
    args[7] = static_cast<float>(point.Y);
    for (auto _ : state) {
        benchmark::DoNotOptimize(args);
        bool inside = test(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
        benchmark::DoNotOptimize(inside);
    }
}

void BM_RunLoop(benchmark::State& state, geometry::PointTest test)
{
    const auto n = static_cast<std::int32_t>(state.range(0));
    const measurement::TickCounter tick = measurement::GetTickCount;
    for (auto _ : state) {
        const measurement::TimedChecks run = measurement::TimeChecks(test, kTriangle, kInside, n, tick);
        benchmark::DoNotOptimize(run);
    }
    state.counters["per_check"] =
        benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

const bool kRegistered = [] {
    for (std::size_t i = 0; i < geometry::kPointTests.size(); ++i) {
        const std::string name = kTestNames[i];
        const geometry::PointTest test = geometry::kPointTests[i];
        benchmark::RegisterBenchmark(("BM_Call/" + name + "/inside").c_str(), BM_Call, test, kInside);
        benchmark::RegisterBenchmark(("BM_Call/" + name + "/outside").c_str(), BM_Call, test, kOutside);
        benchmark::RegisterBenchmark(("BM_RunLoop/" + name).c_str(), BM_RunLoop, test)
            ->Arg(100'000)
            ->Arg(4'000'000)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

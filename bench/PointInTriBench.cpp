// Cost of the four point-in-triangle tests, alone and inside the window's timed loop, beside
// the literal step-by-step form of each test and the form that reports errors as values.
//
// Usage:  ./dev.sh bench
//         (or configure with -DTRILAB_BUILD_BENCH=ON and run build/bench/trilab_bench)
//         Side by side and interleaved, as the figures are meant to be compared:
//         ./dev.sh bench --benchmark_filter=BM_Loop --benchmark_enable_random_interleaving=true
//             --benchmark_repetitions=10 --benchmark_report_aggregates_only=true   (one line)
//
// BM_Call/<test>/<inside|outside>: one call with arguments the compiler cannot see through.
// BM_RunLoop/<test>/<N>: the window's loop of N checks; "per_check" is the time of one check.
//   The same per-check figure at N = 100000 and N = 4000000 shows that nothing is hoisted.
// BM_Loop/<test>/<form>: the window's loop shape (eight fresh conversions and a call through a
//   pointer) over the product's test, the literal form, and the errors-as-values form.

#include "LiteralPointInTri.h"
#include "geometry/PointInTri.h"
#include "measurement/FormModel.h"
#include "measurement/RunTimeLib.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>

namespace {

constexpr measurement::Triangle kTriangle{10, 10, 200, 50, 60, 180};
constexpr measurement::PixelPoint kInside{80, 80};
constexpr measurement::PixelPoint kOutside{300, 300};

const char* const kTestNames[] = {"Area", "Sides", "Vector", "Lines"};

std::array<float, 8> Arguments(measurement::PixelPoint point)
{
    std::array<float, 8> args{};
    for (std::size_t i = 0; i < 6; ++i)
        args[i] = static_cast<float>(kTriangle[i]);
    args[6] = static_cast<float>(point.X);
    args[7] = static_cast<float>(point.Y);
    return args;
}

void BM_Call(benchmark::State& state, geometry::PointTest test, measurement::PixelPoint point)
{
    std::array<float, 8> args = Arguments(point);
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

// The window's loop shape for any form of a test: the same barrier as TimeChecks, so every
// check converts its eight integers and makes a real call through the pointer.
template <typename Test>
void BM_Loop(benchmark::State& state, Test test)
{
    std::array<std::int32_t, 8> args{kTriangle[0], kTriangle[1], kTriangle[2], kTriangle[3],
                                     kTriangle[4], kTriangle[5], kInside.X,    kInside.Y};
    for (auto _ : state) {
        asm volatile("" : "+m"(args), "+r"(test));
        auto answer =
            test(static_cast<float>(args[0]), static_cast<float>(args[1]), static_cast<float>(args[2]),
                 static_cast<float>(args[3]), static_cast<float>(args[4]), static_cast<float>(args[5]),
                 static_cast<float>(args[6]), static_cast<float>(args[7]));
        benchmark::DoNotOptimize(answer);
    }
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
        benchmark::RegisterBenchmark(("BM_Loop/" + name + "/product").c_str(), BM_Loop<geometry::PointTest>,
                                     test);
        benchmark::RegisterBenchmark(("BM_Loop/" + name + "/literal").c_str(), BM_Loop<geometry::PointTest>,
                                     literal::kPointTests[i]);
        benchmark::RegisterBenchmark(("BM_Loop/" + name + "/outcome").c_str(), BM_Loop<geometry::OutcomeTest>,
                                     geometry::kOutcomeTests[i]);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();

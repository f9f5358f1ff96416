// Throughput of the engines behind agree and map, in points per CPU-second of the whole process
// (every thread's time) and per wall-clock second, at one and two threads.
//
// Usage:  ./dev.sh bench --benchmark_filter=BM_Engine --benchmark_repetitions=3
//             --benchmark_report_aggregates_only=true   (one line)
//         and read the "points" column: points per second of the run's time, which is CPU time
//         in the rows marked cpu and wall-clock in those marked wall.
//
// BM_Engine/agree/<methods>/threads:<n>/<time>, the agree command's work at a tenth of
//   `trilab-cli agree --triangles 40000 --points 100 --range 2147483648 --seed 1 --methods ...`;
//   tests_exact is the four tests and the exact answer, all is every method;
// BM_Engine/map/threads:<n>/<time>, the whole PNG of
//   `trilab-cli map 10 10 1900 300 600 1150 --origin 0 0 --size 2000 1200 --zoom 1`;
// BM_Engine/real_map/<path>/threads:1/<time>, the whole PNG of a window of doubles with exact alone,
//   `trilab-cli map -7.3 -7.3 18.9 18.9 -7.3 18.9 --origin 0.5 0.5 --step 0x1p-12 --size 4096 4096
//   --zoom 1 --methods exact`, its exact answers' batch on the fastest path and on the scalar one.
//
// Thread CPU time moves 1.3-1.7x when a neighbour shares the physical core: compare rows timed
// in the same run, as ratios.

#include "analysis/Agree.h"
#include "analysis/Methods.h"
#include "drawing/Map.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Clock { Cpu, Wall };

// The methods of those names, every one for none: looked up when the benchmark runs, since the
// table may not be initialised yet while benchmarks are registered.
std::vector<const analysis::Method*> Named(const std::vector<std::string_view>& names)
{
    std::vector<const analysis::Method*> methods;
    for (const analysis::Method& m : analysis::AllMethods())
        if (names.empty() || std::find(names.begin(), names.end(), m.name) != names.end())
            methods.push_back(&m);
    return methods;
}

void BM_Agree(benchmark::State& state, const std::vector<std::string_view>& names, int threads)
{
    analysis::AgreeOptions o;
    o.triangles = 4000;
    o.points = 100;
    o.range = std::int64_t{1} << 31;
    o.seed = 1;
    o.threads = threads;
    o.methods = Named(names);
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis::RunAgree(o));
    state.counters["points"] = benchmark::Counter(static_cast<double>(o.triangles * o.points),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// The map's text needs a QGuiApplication: one on the offscreen platform, made once.
void NeedGui()
{
    static int argc = 1;
    static char name[] = "trilab_bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

void BM_Map(benchmark::State& state, int threads)
{
    NeedGui();
    analysis::MapOptions o;
    o.window = analysis::IntWindow{{10, 10, 1900, 300, 600, 1150}};
    o.width = 2000;
    o.height = 1200;
    o.threads = threads;
    o.methods = analysis::TheFourTests();
    for (auto _ : state)
        benchmark::DoNotOptimize(drawing::RenderMapPng(o));
    state.counters["points"] = benchmark::Counter(static_cast<double>(std::int64_t{o.width} * o.height),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RealMap(benchmark::State& state, geometry::BatchPath path)
{
    NeedGui();
    analysis::MapOptions o;
    o.window = analysis::RealWindow{{-7.3, -7.3, 18.9, 18.9, -7.3, 18.9}, 0.5, 0.5, 0x1p-12};
    o.width = o.height = 4096;
    o.threads = 1;
    o.batch = path;
    o.methods = {analysis::FindMethod("exact")};
    for (auto _ : state)
        benchmark::DoNotOptimize(drawing::RenderMapPng(o));
    state.counters["points"] = benchmark::Counter(static_cast<double>(std::int64_t{o.width} * o.height),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* b, Clock clock)
{
    b->Unit(benchmark::kMillisecond);
    return clock == Clock::Cpu ? b->MeasureProcessCPUTime() : b->UseRealTime();
}

const bool kRegistered = [] {
    const struct {
        const char* name;
        std::vector<std::string_view> methods; // none: all
    } kSets[] = {{"tests_exact", {"area", "sides", "vector", "lines", "exact"}}, {"all", {}}};
    for (const Clock clock : {Clock::Cpu, Clock::Wall}) {
        const std::string time = clock == Clock::Cpu ? "/cpu" : "/wall";
        for (const int threads : {1, 2}) {
            const std::string t = "/threads:" + std::to_string(threads);
            for (const auto& set : kSets)
                Timed(benchmark::RegisterBenchmark(
                          ("BM_Engine/agree/" + std::string(set.name) + t + time).c_str(), BM_Agree,
                          set.methods, threads),
                      clock);
            Timed(benchmark::RegisterBenchmark(("BM_Engine/map" + t + time).c_str(), BM_Map, threads), clock);
        }
        for (const auto path : {geometry::BatchPath::Fastest, geometry::BatchPath::Scalar})
            Timed(benchmark::RegisterBenchmark(
                      (std::string("BM_Engine/real_map/") +
                       (path == geometry::BatchPath::Fastest ? "fastest" : "scalar") + "/threads:1" + time)
                          .c_str(),
                      BM_RealMap, path),
                  clock);
    }
    return true;
}();

} // namespace

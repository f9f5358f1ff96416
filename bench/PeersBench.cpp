// Cost of one call of each method people use instead of the four tests, beside the exact
// integer answer, on two sets of 1024 cases taken in turn:
//   spread:    the window's triangle A(10,10) B(200,50) C(60,180) and random points of the
//              drawing area, where the floating-point filters decide at once;
//   near_edge: 32-bit triangles and the lattice points nearest an edge's line (tests/NearEdge.h),
//              where CGAL and GEOS must fall back to exact arithmetic.
// BM_Peer/cgal against BM_Peer/cgal_bounded_side is the comparison that chose CgalContains' form.
//
// Usage:  ./dev.sh bench --benchmark_filter=BM_Peer --benchmark_enable_random_interleaving=true
//             --benchmark_repetitions=10 --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true
//         (one line). On a shared machine compare the medians of one run, as ratios.

#include "geometry/ExactClass.h"
#include "measurement/DrawingArea.h"
#include "peers/Peers.h"
#include "tests/NearEdge.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Contains = bool (*)(double, double, double, double, double, double, double, double);

struct Cases {
    std::vector<neartest::Case> exact;          // as the exact answer takes them
    std::vector<std::array<double, 8>> doubles; // as the methods' users pass them
};

Cases Make(const std::vector<neartest::Case>& cases)
{
    Cases made{cases, {}};
    for (const neartest::Case& c : cases) {
        std::array<double, 8> d{};
        for (std::size_t i = 0; i < 6; ++i)
            d[i] = c.triangle[i];
        d[6] = c.px;
        d[7] = c.py;
        made.doubles.push_back(d);
    }
    return made;
}

const Cases& Spread()
{
    static const Cases cases = [] {
        std::mt19937_64 random(1);
        std::vector<neartest::Case> list;
        for (int i = 0; i < 1024; ++i)
            list.push_back({{10, 10, 200, 50, 60, 180},
                            static_cast<std::int32_t>(random() % measurement::kDrawingAreaWidth),
                            static_cast<std::int32_t>(random() % measurement::kDrawingAreaHeight)});
        return Make(list);
    }();
    return cases;
}

const Cases& NearEdge()
{
    static const Cases cases = [] {
        neartest::NearEdgeCases generator(1);
        std::vector<neartest::Case> list;
        for (int i = 0; i < 1024; ++i)
            list.push_back(generator.Next());
        return Make(list);
    }();
    return cases;
}

void BM_Peer(benchmark::State& state, Contains contains, const Cases* cases)
{
    const std::vector<std::array<double, 8>>& list = cases->doubles;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::array<double, 8>& d = list[i];
        bool inside = contains(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
        benchmark::DoNotOptimize(inside);
        i = (i + 1) % list.size();
    }
}

void BM_Exact(benchmark::State& state, const Cases* cases)
{
    const std::vector<neartest::Case>& list = cases->exact;
    std::size_t i = 0;
    for (auto _ : state) {
        bool inside = geometry::ClassifyExactly(list[i].triangle, list[i].px, list[i].py).InClosedTriangle();
        benchmark::DoNotOptimize(inside);
        i = (i + 1) % list.size();
    }
}

const bool kRegistered = [] {
    const std::pair<const char*, Contains> peers[] = {
        {"cgal", &peers::CgalContains},        {"cgal_bounded_side", &peers::CgalContainsBoundedSide},
        {"geos", &peers::GeosContains},        {"boost_covered_by", &peers::BoostCoveredBy},
        {"boost_within", &peers::BoostWithin}, {"double", &peers::DoubleContains},
    };
    const std::pair<const char*, const Cases*> sets[] = {{"spread", &Spread()}, {"near_edge", &NearEdge()}};
    for (const auto& [setName, cases] : sets) {
        for (const auto& [peerName, contains] : peers)
            benchmark::RegisterBenchmark(("BM_Peer/" + std::string(peerName) + "/" + setName).c_str(),
                                         BM_Peer, contains, cases);
        benchmark::RegisterBenchmark(("BM_Peer/exact/" + std::string(setName)).c_str(), BM_Exact, cases);
    }
    return true;
}();

} // namespace

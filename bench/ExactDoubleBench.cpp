// Cost of one exact answer for doubles beside CGAL's, on sets of 1024 cases taken in turn:
//   random:    triangles and points drawn uniformly from [-1, 1]^2, where the filters decide;
//   scattered: one triangle, A(0.1, 0.1) B(0.9, 0.3) C(0.3, 0.8), and points drawn from its
//              bounding box, about half of them inside;
//   near_edge: random triangles as above with the point a few ulps off an edge (or on it),
//              where the filters cannot decide and exact arithmetic does (tests/RealCases.h);
//   extreme:   the random cases scaled by 2^1000 or by 2^-1050 each (the subnormal range), where
//              products overflow or underflow a double;
//   far:       the unit triangle A(0, 0) B(1, 0) C(0, 1) and points from 2^-10 to 2^1000 away, in
//              every direction, where differences to the point round the triangle away.
// BM_ExactDouble/<set>/<method>, each method called through a pointer:
//   closed     geometry::InClosedTriangle on doubles;
//   topleft    geometry::InTopLeftTriangle on doubles, the same signs and the top-left rule: held
//              to 1.1x closed;
//   classify   geometry::ClassifyExactly on doubles, the whole answer;
//   cgal       CGAL's three orientation tests (Epick) and its degenerate-triangle check;
//   double     the hand-written double test, inexact: what the arithmetic alone costs;
//   loop       a test that does nothing: the part of each figure that is the loop and the call.
//
// Usage (one line), then compare each set's medians (thread CPU time) as ratios to cgal's:
//   ./dev.sh bench --benchmark_filter=BM_ExactDouble --benchmark_enable_random_interleaving=true
//       --benchmark_repetitions=10 --benchmark_min_time=0.1 --benchmark_report_aggregates_only=true

#include "geometry/ExactDouble.h"
#include "peers/Peers.h"
#include "tests/RealCases.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Contains = bool (*)(double, double, double, double, double, double, double, double);
using realcases::Case;

constexpr std::size_t kCases = 1024; // a power of two: the next case's index is a mask, not a division

enum class Set { Random, Scattered, NearEdge, Extreme, Far };

std::vector<Case> Make(Set set)
{
    realcases::Source source(static_cast<std::uint64_t>(set) + 1);
    std::vector<Case> cases(kCases);
    for (Case& c : cases) {
        if (set == Set::Scattered) {
            c.t = {0.1, 0.1, 0.9, 0.3, 0.3, 0.8};
            c.px = source.Uniform(0.1, 0.9);
            c.py = source.Uniform(0.1, 0.8);
            continue;
        }
        if (set == Set::Far) {
            c.t = {0, 0, 1, 0, 0, 1};
            const double distance = std::ldexp(1.0, static_cast<int>(source.Int(-10, 1000)));
            c.px = source.Uniform(-1, 1) * distance;
            c.py = source.Uniform(-1, 1) * distance;
            continue;
        }
        for (double& v : c.t)
            v = source.Uniform(-1, 1);
        c.px = source.Uniform(-1, 1);
        c.py = source.Uniform(-1, 1);
        if (set == Set::NearEdge)
            source.NearEdge(c);
        if (set == Set::Extreme) {
            const int scale = source.Coin() ? 1000 : -1050;
            for (double& v : c.t)
                v = std::ldexp(v, scale);
            c.px = std::ldexp(c.px, scale);
            c.py = std::ldexp(c.py, scale);
        }
    }
    return cases;
}

const std::vector<Case>& Cases(Set set)
{
    static const std::vector<Case> sets[] = {Make(Set::Random), Make(Set::Scattered), Make(Set::NearEdge),
                                             Make(Set::Extreme), Make(Set::Far)};
    return sets[static_cast<std::size_t>(set)];
}

bool Classify(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    return geometry::ClassifyExactly({X1, Y1, X2, Y2, X3, Y3}, PX, PY).InClosedTriangle();
}

[[gnu::noinline]] bool DoesNothing(double, double, double, double, double, double, double, double)
{
    return false;
}

void BM_ExactDouble(benchmark::State& state, Contains contains, const std::vector<Case>* cases)
{
    std::size_t i = 0;
    for (auto _ : state) {
        asm volatile("" : "+r"(contains)); // a real call for every case
        const Case& c = (*cases)[i];
        bool inside = contains(c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5], c.px, c.py);
        benchmark::DoNotOptimize(inside);
        i = (i + 1) & (kCases - 1);
    }
}

const bool kRegistered = [] {
    const std::pair<const char*, Contains> methods[] = {
        {"closed", &geometry::InClosedTriangle},
        {"topleft", &geometry::InTopLeftTriangle},
        {"classify", &Classify},
        {"cgal", &peers::CgalContains},
        {"double", &peers::DoubleContains},
        {"loop", &DoesNothing},
    };
    const std::pair<const char*, Set> sets[] = {
        {"random", Set::Random},   {"scattered", Set::Scattered}, {"near_edge", Set::NearEdge},
        {"extreme", Set::Extreme}, {"far", Set::Far}};
    for (const auto& [setName, set] : sets)
        for (const auto& [name, contains] : methods)
            benchmark::RegisterBenchmark((std::string("BM_ExactDouble/") + setName + "/" + name).c_str(),
                                         BM_ExactDouble, contains, &Cases(set))
                ->Unit(benchmark::kNanosecond);
    return true;
}();

} // namespace

// Cost of one exact answer for doubles beside CGAL's, on sets of 1024 cases taken in turn:
//   random:    triangles and points drawn uniformly from [-1, 1]^2, where the filters decide;
//   scattered: one triangle, A(0.1, 0.1) B(0.9, 0.3) C(0.3, 0.8), and points drawn from its
//              bounding box, about half of them inside;
//   near_edge: random triangles as above with the point a few ulps off an edge (or on it),
//              where the filters cannot decide and exact arithmetic does (tests/RealCases.h);
//   extreme:   the random cases scaled by 2^1000 or by 2^-1050 each (the subnormal range), where
//              products overflow or underflow a double;
//   far:       the unit triangle A(0, 0) B(1, 0) C(0, 1) and points from 2^-10 to 2^1000 away, in
//              every direction, where differences to the point round the triangle away;
//   decimal_edge: triangles of short decimals (one to four digits after the point) and a point
//              on an edge as decimals, which rounding to doubles puts just off it;
//   mixed_exponents: every coordinate a random significand times 2^k, k from -1000 to 1000,
//              so that magnitudes mix within an axis and products overflow or underflow;
//   mixed_1ulp: the triangle A(0.1, 0.3) B(1234.567, 0.7) C(17.25, 988.125), whose magnitudes
//              mix within each axis, and points 1 ulp above or below a double on A-B;
//   mixed_point: that triangle and one point, (0x1.34aab020c49bap+9, 0x1p-1) at x = 617.3335,
//              1 ulp above A-B, in every check.
// BM_ExactDouble/<set>/<method>, each method called through a pointer:
//   closed     geometry::InClosedTriangle on doubles;
//   topleft    geometry::InTopLeftTriangle on doubles, the same signs and the top-left rule: held
//              to 1.1x closed;
//   classify   geometry::ClassifyExactly on doubles, the whole answer;
//   cgal       CGAL's three orientation tests (Epick) and its degenerate-triangle check;
//   double     the hand-written double test, inexact: what the arithmetic alone costs;
//   loop       a test that does nothing: the part of each figure that is the loop and the call.
//
// BM_ExactDoubleBatch/<set>/<batch|batch_scalar>: ClassifyBatch over the 1024 points of a set
//   with one triangle (scattered, mixed_1ulp), on the fastest and the scalar path; "per_point"
//   is the time of one answer, to set beside BM_ExactDouble/<set>/classify.
//
// For reference, Shewchuk's adaptive orient2d (public-domain predicates.c), three calls a check,
// measured per check on this machine beside these in an earlier comparison (its source is not
// part of this project): random 56.0 ns (CGAL 50.3, GEOS 70.1), near an edge 137 ns (CGAL 71,
// GEOS 157), mixed_point 29.8 ns (CGAL 162). It is wrong on up to a third of underflowing inputs.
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

enum class Set {
    Random,
    Scattered,
    NearEdge,
    Extreme,
    Far,
    DecimalEdge,
    MixedExponents,
    Mixed1Ulp,
    MixedPoint
};

constexpr geometry::RealTriangle kMixed{0.1, 0.3, 1234.567, 0.7, 17.25, 988.125};

// A short decimal's double: n / 10^digits, one correctly rounded division of exact values.
double Decimal(std::int64_t n, int digits)
{
    constexpr double kPowers[] = {1, 1e1, 1e2, 1e3, 1e4};
    return static_cast<double>(n) / kPowers[digits];
}

// Vertices n / 10^d on a lattice, and a point at j / m of the way from U to V on the lattice
// too: exactly on edge U-V as decimals.
void DecimalOnEdge(realcases::Source& source, Case& c)
{
    const int digits = static_cast<int>(source.Int(1, 4));
    const std::int64_t m = source.Int(2, 9), j = source.Int(1, m - 1);
    std::int64_t v[6];
    for (std::int64_t& n : v)
        n = source.Int(-100000, 100000) * m; // differences divisible by m
    for (std::size_t i = 0; i < 6; ++i)
        c.t[i] = Decimal(v[i], digits);
    const auto edge = static_cast<std::size_t>(source.Int(0, 2));
    const std::int64_t ux = v[2 * edge], uy = v[2 * edge + 1], wx = v[(2 * edge + 2) % 6],
                       wy = v[(2 * edge + 3) % 6];
    c.px = Decimal(ux + (wx - ux) / m * j, digits);
    c.py = Decimal(uy + (wy - uy) / m * j, digits);
}

double MixedExponent(realcases::Source& source)
{
    const double m = source.Uniform(1, 2) * (source.Coin() ? -1 : 1);
    return std::ldexp(m, static_cast<int>(source.Int(-1000, 1000)));
}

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
        if (set == Set::DecimalEdge) {
            DecimalOnEdge(source, c);
            continue;
        }
        if (set == Set::MixedExponents) {
            for (double& v : c.t)
                v = MixedExponent(source);
            c.px = MixedExponent(source);
            c.py = MixedExponent(source);
            continue;
        }
        if (set == Set::MixedPoint) {
            c.t = kMixed;
            c.px = 0x1.34aab020c49bap+9;
            c.py = 0x1p-1;
            continue;
        }
        if (set == Set::Mixed1Ulp) {
            c.t = kMixed;
            const double f = source.Uniform(0, 1);
            c.px = (1 - f) * kMixed[0] + f * kMixed[2];
            c.py = realcases::Source::Walk((1 - f) * kMixed[1] + f * kMixed[3], source.Coin() ? 1 : -1);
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
    static const std::vector<Case> sets[] = {
        Make(Set::Random),         Make(Set::Scattered), Make(Set::NearEdge),
        Make(Set::Extreme),        Make(Set::Far),       Make(Set::DecimalEdge),
        Make(Set::MixedExponents), Make(Set::Mixed1Ulp), Make(Set::MixedPoint)};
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

void BM_Batch(benchmark::State& state, const std::vector<Case>* cases, geometry::BatchPath path)
{
    std::vector<double> xs, ys;
    for (const Case& c : *cases) {
        xs.push_back(c.px);
        ys.push_back(c.py);
    }
    std::vector<geometry::ExactAnswer> out(xs.size());
    for (auto _ : state) {
        geometry::ClassifyBatch(cases->front().t, xs, ys, out, path);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_point"] =
        benchmark::Counter(static_cast<double>(out.size()) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    const std::pair<const char*, Set> sets[] = {{"random", Set::Random},
                                                {"scattered", Set::Scattered},
                                                {"near_edge", Set::NearEdge},
                                                {"extreme", Set::Extreme},
                                                {"far", Set::Far},
                                                {"decimal_edge", Set::DecimalEdge},
                                                {"mixed_exponents", Set::MixedExponents},
                                                {"mixed_1ulp", Set::Mixed1Ulp},
                                                {"mixed_point", Set::MixedPoint}};
    for (const auto& [setName, set] : sets)
        for (const auto& [name, contains] : methods)
            benchmark::RegisterBenchmark((std::string("BM_ExactDouble/") + setName + "/" + name).c_str(),
                                         BM_ExactDouble, contains, &Cases(set))
                ->Unit(benchmark::kNanosecond);
    for (const auto& [setName, set] :
         {std::pair{"scattered", Set::Scattered}, std::pair{"mixed_1ulp", Set::Mixed1Ulp}}) {
        const std::string name = std::string("BM_ExactDoubleBatch/") + setName + "/";
        benchmark::RegisterBenchmark((name + "batch").c_str(), BM_Batch, &Cases(set),
                                     geometry::BatchPath::Fastest);
        benchmark::RegisterBenchmark((name + "batch_scalar").c_str(), BM_Batch, &Cases(set),
                                     geometry::BatchPath::Scalar);
    }
    return true;
}();

} // namespace

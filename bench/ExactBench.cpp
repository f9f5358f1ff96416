// Cost of the exact classification per point, every form over the same points of one triangle.
//
// Usage:  ./dev.sh bench --benchmark_filter=BM_Exact --benchmark_enable_random_interleaving=true
//             --benchmark_repetitions=10 --benchmark_report_aggregates_only=true   (one line)
//         and compare the rows' "per_point" figures as ratios within one run.
//
// BM_Exact/<scene>/<form>, where the scene is the triangle and its points:
//   pixel      a window-sized triangle and every point of its bounding box, row by row;
//   scattered  the same triangle and as many points drawn at random in that box;
//   edges      the same triangle, the lattice points on its edges and 1 to 3 columns beside them,
//              shuffled;
//   2p29       a triangle with coordinates near 2^29, rows of consecutive points across it;
//   32bit      a triangle across the whole 32-bit plane, likewise;
// and the form is how each point is answered:
//   plain      the first form of ClassifyExactly (tests/literal), called through a pointer;
//   classify   ClassifyExactly, through a pointer;
//   closed     InClosedTriangle, the closed-triangle check alone, through a pointer;
//   topleft    InTopLeftTriangle, the same signs with the top-left rule, likewise: held to 1.1x closed;
//   loop       the same loop calling a check that does nothing: the part of each figure
//              above that is the call and the loop;
//   cgal       CGAL's three orientation tests (Epick), given doubles as its users pass them;
//   batch, batch_scalar   ClassifyBatch over all points, on the fastest and the scalar path;
//   row, row_scalar       ClassifyRow over each row (not for scattered points).
// BM_ExactRandom/<set>/<form>: 1024 triangles drawn uniformly from the whole 32-bit plane
//   (int32) or from [0, 2^31) (int31), each point in its triangle's bounding box, a new triangle
//   and point each check (plain, classify, closed, loop, cgal as above), so that no branch can
//   learn one case's path.

#include "LiteralExactClass.h"
#include "geometry/ExactClass.h"
#include "peers/Peers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using geometry::ExactAnswer;
using geometry::IntTriangle;

struct Row {
    std::int32_t x0, y, count;
};

struct Scene {
    const char* name;
    IntTriangle triangle;
    std::vector<Row> rows; // empty where the points are scattered
    std::vector<std::int32_t> xs, ys;
};

Scene FromRows(const char* name, const IntTriangle& t, std::vector<Row> rows)
{
    Scene s{name, t, std::move(rows), {}, {}};
    for (const Row& r : s.rows)
        for (std::int32_t i = 0; i < r.count; ++i) {
            s.xs.push_back(r.x0 + i);
            s.ys.push_back(r.y);
        }
    return s;
}

// Rows of `width` consecutive points at `count` heights evenly across the box, their starts
// moving across it so that some rows cross the edges.
std::vector<Row> RowsAcross(std::int64_t minX, std::int64_t minY, std::int64_t maxX, std::int64_t maxY,
                            std::int32_t count, std::int32_t width)
{
    std::vector<Row> rows;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int64_t y = minY + (maxY - minY) * i / (count - 1);
        const std::int64_t x = minX + (maxX - minX - width) * ((i * 37) % count) / (count - 1);
        rows.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), width});
    }
    return rows;
}

std::vector<Scene> MakeScenes()
{
    constexpr IntTriangle kPixel{10, 10, 200, 50, 60, 180};
    std::vector<Scene> scenes;
    std::vector<Row> box;
    for (std::int32_t y = 10; y <= 180; ++y)
        box.push_back({10, y, 191});
    scenes.push_back(FromRows("pixel", kPixel, box));

    Scene scattered{"scattered", kPixel, {}, {}, {}};
    std::mt19937 random(5);
    for (std::size_t i = 0; i < scenes[0].xs.size(); ++i) {
        scattered.xs.push_back(std::uniform_int_distribution<std::int32_t>(10, 200)(random));
        scattered.ys.push_back(std::uniform_int_distribution<std::int32_t>(10, 180)(random));
    }
    scenes.push_back(std::move(scattered));

    // The lattice points on the pixel triangle's edges and 1 to 3 columns either side, in a
    // shuffled order: where the top-left rule has ties to decide.
    Scene edges{"edges", kPixel, {}, {}, {}};
    const std::int32_t steps[3][2] = {{19, 4}, {-14, 13}, {-5, -17}}; // each edge over 10 lattice steps
    std::int32_t ux = kPixel[0], uy = kPixel[1];
    for (const auto& step : steps) {
        for (std::int32_t j = 0; j < 10; ++j, ux += step[0], uy += step[1])
            for (std::int32_t dx = -3; dx <= 3; ++dx) {
                edges.xs.push_back(ux + dx);
                edges.ys.push_back(uy);
            }
    }
    std::vector<std::size_t> order(edges.xs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    Scene shuffled{"edges", kPixel, {}, {}, {}};
    for (std::size_t i : order) {
        shuffled.xs.push_back(edges.xs[i]);
        shuffled.ys.push_back(edges.ys[i]);
    }
    scenes.push_back(std::move(shuffled));

    constexpr std::int32_t k29 = 1 << 29;
    constexpr IntTriangle kLarge{-k29 + 12345, -k29 + 999, k29 - 77, -k29 / 3, k29 / 5, k29 - 4321};
    scenes.push_back(FromRows("2p29", kLarge, RowsAcross(-k29, -k29, k29, k29, 128, 256)));

    constexpr IntTriangle kWhole{INT32_MIN + 7, INT32_MIN + 100, INT32_MAX - 3, -5, -1000, INT32_MAX - 11};
    scenes.push_back(
        FromRows("32bit", kWhole, RowsAcross(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 128, 256)));
    return scenes;
}

const std::vector<Scene>& Scenes()
{
    static const std::vector<Scene> scenes = MakeScenes();
    return scenes;
}

void PerPoint(benchmark::State& state, std::size_t points)
{
    state.counters["per_point"] =
        benchmark::Counter(static_cast<double>(points) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

[[gnu::noinline]] bool DoesNothing(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                   std::int32_t, std::int32_t, std::int32_t)
{
    return false;
}

using Classifier = ExactAnswer (*)(const IntTriangle&, std::int32_t, std::int32_t);

void BM_Classify(benchmark::State& state, const Scene* s, Classifier classify)
{
    std::vector<ExactAnswer> out(s->xs.size());
    for (auto _ : state) {
        asm volatile("" : "+r"(classify)); // a real call for every point
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = classify(s->triangle, s->xs[i], s->ys[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerPoint(state, out.size());
}

void BM_Closed(benchmark::State& state, const Scene* s, geometry::ExactPointTest test)
{
    const IntTriangle& t = s->triangle;
    std::vector<char> out(s->xs.size());
    for (auto _ : state) {
        asm volatile("" : "+r"(test));
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = test(t[0], t[1], t[2], t[3], t[4], t[5], s->xs[i], s->ys[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerPoint(state, out.size());
}

void BM_Batch(benchmark::State& state, const Scene* s, geometry::BatchPath path)
{
    std::vector<ExactAnswer> out(s->xs.size());
    for (auto _ : state) {
        geometry::ClassifyBatch(s->triangle, s->xs, s->ys, out, path);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerPoint(state, out.size());
}

void BM_Row(benchmark::State& state, const Scene* s, geometry::BatchPath path)
{
    std::vector<ExactAnswer> out(s->xs.size());
    for (auto _ : state) {
        ExactAnswer* next = out.data();
        for (const Row& r : s->rows) {
            geometry::ClassifyRow(s->triangle, r.x0, r.y, {next, static_cast<std::size_t>(r.count)}, path);
            next += r.count;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    PerPoint(state, out.size());
}

// CGAL's three orientations, given doubles as its users pass them: the cost the exact check is
// held to.
bool CgalClosed(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                std::int32_t Y3, std::int32_t PX, std::int32_t PY)
{
    return peers::CgalContains(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

struct RandomCase {
    IntTriangle t;
    std::int32_t px, py;
};

constexpr std::size_t kRandomCases = 1024; // a power of two: the next index is a mask

// Coordinates drawn from [low, low + 2^bits), each point within its triangle's bounding box
// (about a quarter inside, the rest near it).
std::vector<RandomCase> MakeRandomCases(std::int64_t low, int bits, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    const auto next = [&] {
        return static_cast<std::int32_t>(low + static_cast<std::int64_t>(random() >> (64 - bits)));
    };
    const auto within = [&](std::int32_t a, std::int32_t b, std::int32_t d) {
        const std::int64_t least = std::min({a, b, d}), most = std::max({a, b, d});
        const auto span = static_cast<std::uint64_t>(most - least + 1);
        return static_cast<std::int32_t>(least + static_cast<std::int64_t>(random() % span));
    };
    std::vector<RandomCase> all(kRandomCases);
    for (RandomCase& c : all) {
        for (std::int32_t& v : c.t)
            v = next();
        c.px = within(c.t[0], c.t[2], c.t[4]);
        c.py = within(c.t[1], c.t[3], c.t[5]);
    }
    return all;
}

struct RandomSet {
    const char* name;
    std::vector<RandomCase> cases;
};

const std::vector<RandomSet>& RandomSets()
{
    static const std::vector<RandomSet> sets = {
        {"int32", MakeRandomCases(INT32_MIN, 32, 17)}, // most span more than 2^31 on an axis
        {"int31", MakeRandomCases(0, 31, 18)},         // all within 2^31: the 64-bit path
    };
    return sets;
}

void BM_RandomClosed(benchmark::State& state, const std::vector<RandomCase>* cases,
                     geometry::ExactPointTest test)
{
    std::size_t i = 0;
    for (auto _ : state) {
        asm volatile("" : "+r"(test));
        const RandomCase& c = (*cases)[i];
        bool inside = test(c.t[0], c.t[1], c.t[2], c.t[3], c.t[4], c.t[5], c.px, c.py);
        benchmark::DoNotOptimize(inside);
        i = (i + 1) & (kRandomCases - 1);
    }
}

void BM_RandomClassify(benchmark::State& state, const std::vector<RandomCase>* cases, Classifier classify)
{
    std::size_t i = 0;
    for (auto _ : state) {
        asm volatile("" : "+r"(classify));
        const RandomCase& c = (*cases)[i];
        ExactAnswer answer = classify(c.t, c.px, c.py);
        benchmark::DoNotOptimize(answer);
        i = (i + 1) & (kRandomCases - 1);
    }
}

const bool kRegistered = [] {
    for (const RandomSet& r : RandomSets()) {
        const std::string name = std::string("BM_ExactRandom/") + r.name + "/";
        benchmark::RegisterBenchmark((name + "plain").c_str(), BM_RandomClassify, &r.cases,
                                     &literal::ClassifyExactly);
        benchmark::RegisterBenchmark((name + "classify").c_str(), BM_RandomClassify, &r.cases,
                                     &geometry::ClassifyExactly);
        benchmark::RegisterBenchmark((name + "closed").c_str(), BM_RandomClosed, &r.cases,
                                     &geometry::InClosedTriangle);
        benchmark::RegisterBenchmark((name + "loop").c_str(), BM_RandomClosed, &r.cases, &DoesNothing);
        benchmark::RegisterBenchmark((name + "cgal").c_str(), BM_RandomClosed, &r.cases, &CgalClosed);
    }
    for (const Scene& s : Scenes()) {
        const std::string name = std::string("BM_Exact/") + s.name + "/";
        benchmark::RegisterBenchmark((name + "plain").c_str(), BM_Classify, &s, &literal::ClassifyExactly);
        benchmark::RegisterBenchmark((name + "classify").c_str(), BM_Classify, &s,
                                     &geometry::ClassifyExactly);
        benchmark::RegisterBenchmark((name + "closed").c_str(), BM_Closed, &s, &geometry::InClosedTriangle);
        benchmark::RegisterBenchmark((name + "topleft").c_str(), BM_Closed, &s, &geometry::InTopLeftTriangle);
        benchmark::RegisterBenchmark((name + "loop").c_str(), BM_Closed, &s, &DoesNothing);
        benchmark::RegisterBenchmark((name + "cgal").c_str(), BM_Closed, &s, &CgalClosed);
        benchmark::RegisterBenchmark((name + "batch").c_str(), BM_Batch, &s, geometry::BatchPath::Fastest);
        benchmark::RegisterBenchmark((name + "batch_scalar").c_str(), BM_Batch, &s,
                                     geometry::BatchPath::Scalar);
        if (!s.rows.empty()) {
            benchmark::RegisterBenchmark((name + "row").c_str(), BM_Row, &s, geometry::BatchPath::Fastest);
            benchmark::RegisterBenchmark((name + "row_scalar").c_str(), BM_Row, &s,
                                         geometry::BatchPath::Scalar);
        }
    }
    return true;
}();

} // namespace

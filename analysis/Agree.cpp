#include "Agree.h"

#include "Random64.h"
#include "Threads.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>
#include <span>

namespace analysis {

namespace {

using geometry::IntTriangle;

using Wide = __int128;

// floor(n / d) and ceil(n / d) for d > 0.
Wide FloorDiv(Wide n, Wide d)
{
    const Wide q = n / d;
    return q * d > n ? q - 1 : q;
}
Wide CeilDiv(Wide n, Wide d)
{
    return -FloorDiv(-n, d);
}

class Generator {
public:
    // Draws the triangle first, then its points on request, each from the triangle's own
    // stream, so a triangle's points are the same whatever thread draws them.
    Generator(const AgreeOptions& options, std::int64_t index)
        : random_(options.seed, static_cast<std::uint64_t>(index)),
          range_(options.range),
          triangle_(Draw(index))
    {
        for (std::size_t e = 0; e < 3; ++e) {
            const std::size_t u = 2 * e, v = (u + 2) % 6;
            edges_[e].dx = std::int64_t{triangle_[v]} - triangle_[u];
            edges_[e].dy = std::int64_t{triangle_[v + 1]} - triangle_[u + 1];
            edges_[e].steps = std::gcd(edges_[e].dx, edges_[e].dy);
        }
    }

    const IntTriangle& Triangle() const { return triangle_; }

    IntPoint InClass(PointClass wanted)
    {
        const IntTriangle& t = triangle_;
        std::optional<IntPoint> p;
        switch (wanted) {
        case PointClass::Vertex:
            p = Vertex(t);
            break;
        case PointClass::Edge:
            p = OnEdge(t);
            break;
        case PointClass::Interior:
            p = Interior(t);
            break;
        case PointClass::Exterior:
            break;
        }
        return p ? *p : Exterior(t); // a class the triangle lacks gives way to the exterior
    }

private:
    IntTriangle Draw(std::int64_t index)
    {
        IntTriangle t{Coord(), Coord(), Coord(), Coord(), Coord(), Coord()};
        const auto edge = static_cast<std::size_t>((index / 10) % 3); // which edge or vertex is special
        const std::size_t first = 2 * edge, second = (2 * edge + 2) % 6;
        switch (index % 10) {
        case 0: // two vertices coincide
            t[second] = t[first];
            t[second + 1] = t[first + 1];
            break;
        case 1: // all three on one line
            MakeCollinear(t);
            break;
        case 2: // a horizontal edge
            t[second + 1] = t[first + 1];
            break;
        case 3: // a vertical edge
            t[second] = t[first];
            break;
        default:
            break;
        }
        return t;
    }

    std::int32_t Coord() { return static_cast<std::int32_t>(random_.Between(0, range_ - 1)); }

    void MakeCollinear(IntTriangle& t)
    {
        // C steps along A->B by whole lattice steps, between, before or beyond them.
        const std::int64_t dx = std::int64_t{t[2]} - t[0], dy = std::int64_t{t[3]} - t[1];
        const std::int64_t g = std::gcd(dx, dy);
        if (g == 0) {
            t[4] = t[0];
            t[5] = t[1];
            return;
        }
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::int64_t j = random_.Between(-g, 2 * g);
            const std::int64_t cx = t[0] + j * (dx / g), cy = t[1] + j * (dy / g);
            if (cx >= 0 && cx < range_ && cy >= 0 && cy < range_) {
                t[4] = static_cast<std::int32_t>(cx);
                t[5] = static_cast<std::int32_t>(cy);
                return;
            }
        }
        t[4] = t[2]; // B itself is always on the line
        t[5] = t[3];
    }

    IntPoint Vertex(const IntTriangle& t)
    {
        const auto v = static_cast<std::size_t>(random_.Between(0, 2));
        return {t[2 * v], t[2 * v + 1]};
    }

    std::optional<IntPoint> OnEdge(const IntTriangle& t)
    {
        const auto start = static_cast<std::size_t>(random_.Between(0, 2));
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t e = (start + k) % 3, u = 2 * e;
            const auto [dx, dy, g] = edges_[e];
            if (g < 2)
                continue; // no lattice point strictly between the ends
            const std::int64_t j = random_.Between(1, g - 1);
            return IntPoint{static_cast<std::int32_t>(t[u] + j * (dx / g)),
                            static_cast<std::int32_t>(t[u + 1] + j * (dy / g))};
        }
        return std::nullopt;
    }

    struct Box {
        std::int64_t minX, minY, maxX, maxY;
    };

    static Box Bounds(const IntTriangle& t)
    {
        return {std::min({t[0], t[2], t[4]}), std::min({t[1], t[3], t[5]}), std::max({t[0], t[2], t[4]}),
                std::max({t[1], t[3], t[5]})};
    }

    // A lattice point strictly inside, drawn directly: a random row strictly between the lowest
    // and the highest vertex, where the triangle spans an open interval between two edge
    // crossings, and a random lattice point strictly within it, all in exact integer arithmetic.
    // A triangle too thin to hold one on the rows tried gives way to the exterior.
    std::optional<IntPoint> Interior(const IntTriangle& t)
    {
        const Wide area =
            (Wide{t[2]} - t[0]) * (Wide{t[5]} - t[1]) - (Wide{t[4]} - t[0]) * (Wide{t[3]} - t[1]);
        const Box b = Bounds(t);
        if (area == 0 || b.maxY - b.minY < 2)
            return std::nullopt;
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::int64_t y = random_.Between(b.minY + 1, b.maxY - 1);
            // Each edge that crosses the row does so at x = num / den (den > 0).
            Wide lowNum = 0, lowDen = 0, highNum = 0, highDen = 0;
            for (std::size_t u = 0; u < 6; u += 2) {
                const std::size_t v = (u + 2) % 6;
                const Wide uy = t[u + 1], vy = t[v + 1];
                if (uy == vy || y < std::min(uy, vy) || y > std::max(uy, vy))
                    continue;
                Wide num = Wide{t[u]} * (vy - uy) + (y - uy) * (Wide{t[v]} - t[u]), den = vy - uy;
                if (den < 0) {
                    num = -num;
                    den = -den;
                }
                if (lowDen == 0 || num * lowDen < lowNum * den) {
                    lowNum = num;
                    lowDen = den;
                }
                if (highDen == 0 || num * highDen > highNum * den) {
                    highNum = num;
                    highDen = den;
                }
            }
            const Wide first = FloorDiv(lowNum, lowDen) + 1, last = CeilDiv(highNum, highDen) - 1;
            if (first <= last)
                return IntPoint{static_cast<std::int32_t>(random_.Between(static_cast<std::int64_t>(first),
                                                                          static_cast<std::int64_t>(last))),
                                static_cast<std::int32_t>(y)};
        }
        return std::nullopt;
    }

    IntPoint Exterior(const IntTriangle& t)
    {
        const Box b = Bounds(t);
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
                               hi = std::numeric_limits<std::int32_t>::max();
        const std::int64_t marginX = std::max<std::int64_t>((b.maxX - b.minX) / 2, 4);
        const std::int64_t marginY = std::max<std::int64_t>((b.maxY - b.minY) / 2, 4);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const IntPoint p{static_cast<std::int32_t>(random_.Between(std::max(lo, b.minX - marginX),
                                                                       std::min(hi, b.maxX + marginX))),
                             static_cast<std::int32_t>(random_.Between(std::max(lo, b.minY - marginY),
                                                                       std::min(hi, b.maxY + marginY)))};
            if (!geometry::InClosedTriangle(t[0], t[1], t[2], t[3], t[4], t[5], p.x, p.y))
                return p;
        }
        return {static_cast<std::int32_t>(b.minX - 1),
                static_cast<std::int32_t>(b.minY)}; // left of every vertex
    }

    // An edge from vertex e to the next: its vector and the lattice steps along it.
    struct EdgeSteps {
        std::int64_t dx = 0, dy = 0, steps = 0;
    };

    Random64 random_;
    std::int64_t range_;
    IntTriangle triangle_;
    std::array<EdgeSteps, 3> edges_{};
};

PointClass ClassOf(geometry::Region region)
{
    switch (region) {
    case geometry::Region::Inside:
        return PointClass::Interior;
    case geometry::Region::Outside:
        return PointClass::Exterior;
    case geometry::Region::EdgeAB:
    case geometry::Region::EdgeBC:
    case geometry::Region::EdgeCA:
        return PointClass::Edge;
    case geometry::Region::VertexA:
    case geometry::Region::VertexB:
    case geometry::Region::VertexC:
        return PointClass::Vertex;
    }
    return PointClass::Exterior;
}

// A chunk's answers of one method by exact class: how many of each answer (numbered as the
// answers are), and of the inside and outside ones, how many the exact answer contradicts.
struct ChunkCounts {
    std::array<std::array<std::uint32_t, kAnswerKinds>, 4> answers{};
    std::array<std::uint32_t, 4> wrong{};
};

void Add(Tally& tally, const std::array<std::uint32_t, kAnswerKinds>& answers, std::uint32_t wrong)
{
    for (std::size_t kind = 0; kind < kAnswerKinds; ++kind)
        tally.answers.Add(static_cast<Answer>(kind), answers[kind]);
    tally.disagree += wrong;
    tally.agree += std::int64_t{answers[static_cast<std::size_t>(Answer::Inside)]} +
                   answers[static_cast<std::size_t>(Answer::Outside)] - wrong;
}

void TallyTriangle(const AgreeOptions& options, std::int64_t index, AgreeResult& result)
{
    Generator generate(options, index);
    const IntTriangle& t = generate.Triangle();
    // Points are drawn a chunk at a time, in the same order as one by one, then classified
    // together, and each method is asked about the whole chunk in turn: the triangle is
    // converted once a chunk and nothing is chosen per point.
    constexpr std::size_t kChunk = 128;
    std::array<std::int32_t, kChunk> xs, ys;
    std::array<geometry::ExactAnswer, kChunk> exact;
    std::array<std::uint8_t, kChunk> classes;
    std::array<std::uint8_t, kChunk> regions;
    std::array<Answer, kChunk> answers;
    for (std::int64_t start = 0; start < options.points; start += static_cast<std::int64_t>(kChunk)) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(kChunk), options.points - start));
        for (std::size_t i = 0; i < n; ++i) {
            const IntPoint p =
                generate.InClass(static_cast<PointClass>((start + static_cast<std::int64_t>(i)) % 4));
            xs[i] = p.x;
            ys[i] = p.y;
        }
        geometry::ClassifyBatch(t, std::span(xs.data(), n), std::span(ys.data(), n),
                                std::span(exact.data(), n));
        for (std::size_t i = 0; i < n; ++i) {
            classes[i] = static_cast<std::uint8_t>(ClassOf(exact[i].region));
            regions[i] = static_cast<std::uint8_t>(exact[i].region);
        }
        for (std::size_t m = 0; m < options.methods.size(); ++m) {
            const Method& method = *options.methods[m];
            AskPoints(method, t, std::span(xs.data(), n), std::span(ys.data(), n),
                      std::span(answers.data(), n));
            const std::array<bool, 8> inside = InsideByRegion(method.boundary, t);
            // Outside and inside are 0 and 1: an answer is wrong where it differs from the
            // exact one, and an error is neither right nor wrong.
            static_assert(static_cast<int>(Answer::Outside) == 0 && static_cast<int>(Answer::Inside) == 1);
            ChunkCounts counts;
            for (std::size_t i = 0; i < n; ++i) {
                const auto answer = static_cast<unsigned>(answers[i]);
                ++counts.answers[classes[i]][answer];
                counts.wrong[classes[i]] +=
                    static_cast<std::uint32_t>(answer <= 1 && (answer ^ unsigned{inside[regions[i]]}) != 0);
            }
            for (std::size_t cls = 0; cls < counts.answers.size(); ++cls)
                Add(result[m][cls], counts.answers[cls], counts.wrong[cls]);
        }
    }
}

AgreeResult Sum(AgreeResult a, const AgreeResult& b)
{
    for (std::size_t m = 0; m < a.size(); ++m)
        for (std::size_t cls = 0; cls < a[m].size(); ++cls)
            a[m][cls] += b[m][cls];
    return a;
}

} // namespace

Tally& Tally::operator+=(const Tally& other)
{
    answers += other.answers;
    agree += other.agree;
    disagree += other.disagree;
    return *this;
}

AgreeResult RunAgree(const AgreeOptions& options, const AgreeProgress& progress)
{
    // Ranges split the same way whatever the threads, and partial results are combined in
    // the order of their ranges; with integer counts that makes the result the same anyway.
    const auto grain = static_cast<std::size_t>(std::max<std::int64_t>(1, 4096 / options.points));
    return WithThreads(options.threads, [&] {
        return tbb::parallel_deterministic_reduce(
            tbb::blocked_range<std::int64_t>(0, options.triangles, grain),
            AgreeResult(options.methods.size()),
            [&](const tbb::blocked_range<std::int64_t>& triangles, AgreeResult partial) {
                for (std::int64_t i = triangles.begin(); i != triangles.end(); ++i)
                    TallyTriangle(options, i, partial);
                if (progress)
                    progress(static_cast<std::int64_t>(triangles.size()));
                return partial;
            },
            Sum);
    });
}

} // namespace analysis

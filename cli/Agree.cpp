/*
 * Checks the answers given through Ask against the exact integer classification on seeded random
 * triangles, and counts the results per test and per exact class. RunAgree takes one triangle at a
 * time from a Generator, asks it for points aimed at each class in turn, classifies each point
 * exactly and puts the same point to every test. All random draws come from one stream held by the
 * Generator, so an added, dropped or reordered draw changes every case after it for a given seed.
 */
#include "Agree.h"

#include "Random64.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace cli {

namespace {

using geometry::IntTriangle;

struct Point {
    std::int32_t x, y;
};

class Generator {
public:
    Generator(const AgreeOptions& options) : random_(options.seed), range_(options.range) {}

    // The last digit of the index picks the special shape and the tens pick where it goes. Index
    // 20 gives edge 2, so first = 4 and second = 0, and A is moved onto C. All six coordinates are
    // drawn before any is overwritten, so each shape starts from the same number of draws.
    IntTriangle Triangle(std::int64_t index)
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

    // The wanted class is only an aim: a triangle with no lattice point on its edges, or none
    // found inside, yields an exterior point instead. The caller must therefore classify the
    // result rather than assume the class it asked for.
    Point InClass(const IntTriangle& t, PointClass wanted)
    {
        std::optional<Point> p;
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
    // With range at its limit of 2^31 the largest value is 2^31 - 1, which still fits the cast.
    std::int32_t Coord() { return static_cast<std::int32_t>(random_.Between(0, range_ - 1)); }

    void MakeCollinear(IntTriangle& t)
    {
        // C steps along A->B by whole lattice steps, between, before or beyond them.
        const std::int64_t dx = std::int64_t{t[2]} - t[0], dy = std::int64_t{t[3]} - t[1];
        // Dividing by the gcd gives the shortest whole step along the line. A(0,0) B(6,4) has g =
        // 2 and step (3,2), so j = 1 is the midpoint and j = 3 gives (9,6), beyond B. The gcd is
        // zero only when A and B coincide, and that case must leave before the divisions below.
        const std::int64_t g = std::gcd(dx, dy);
        if (g == 0) {
            t[4] = t[0];
            t[5] = t[1];
            return;
        }
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::int64_t j = random_.Between(-g, 2 * g);
            const std::int64_t cx = t[0] + j * (dx / g), cy = t[1] + j * (dy / g);
            // Tested in 64 bits before the casts, as a step beyond A or B can leave the coordinate
            // range.
            if (cx >= 0 && cx < range_ && cy >= 0 && cy < range_) {
                t[4] = static_cast<std::int32_t>(cx);
                t[5] = static_cast<std::int32_t>(cy);
                return;
            }
        }
        t[4] = t[2]; // B itself is always on the line
        t[5] = t[3];
    }

    Point Vertex(const IntTriangle& t)
    {
        const auto v = static_cast<std::size_t>(random_.Between(0, 2));
        return {t[2 * v], t[2 * v + 1]};
    }

    std::optional<Point> OnEdge(const IntTriangle& t)
    {
        // The random start varies which edge is used, and going on to the other two finds a
        // lattice point if any edge has one.
        const auto start = static_cast<std::size_t>(random_.Between(0, 2));
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t u = 2 * ((start + k) % 3), v = (u + 2) % 6;
            const std::int64_t dx = std::int64_t{t[v]} - t[u], dy = std::int64_t{t[v + 1]} - t[u + 1];
            const std::int64_t g = std::gcd(dx, dy);
            // This also skips an edge whose ends coincide, where g is 0 and the divisions below
            // would fail.
            if (g < 2)
                continue; // no lattice point strictly between the ends
            const std::int64_t j = random_.Between(1, g - 1);
            return Point{static_cast<std::int32_t>(t[u] + j * (dx / g)),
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

    // Draws from the bounding box until the exact classification says inside, giving up after 200
    // tries.
    std::optional<Point> Interior(const IntTriangle& t)
    {
        const Box b = Bounds(t);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const Point p{static_cast<std::int32_t>(random_.Between(b.minX, b.maxX)),
                          static_cast<std::int32_t>(random_.Between(b.minY, b.maxY))};
            if (geometry::ClassifyExactly(t, p.x, p.y).region == geometry::Region::Inside)
                return p;
        }
        return std::nullopt; // too thin to hit
    }

    Point Exterior(const IntTriangle& t)
    {
        const Box b = Bounds(t);
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
                               hi = std::numeric_limits<std::int32_t>::max();
        // The margin is half the box on each side, so x from 10 to 200 is searched from -85 to
        // 295. The minimum of 4 leaves room around a triangle that is flat or a single point.
        const std::int64_t marginX = std::max<std::int64_t>((b.maxX - b.minX) / 2, 4);
        const std::int64_t marginY = std::max<std::int64_t>((b.maxY - b.minY) / 2, 4);
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Clamping to the 32-bit limits keeps the casts from changing the value when vertices
            // lie near 2^31.
            const Point p{static_cast<std::int32_t>(random_.Between(std::max(lo, b.minX - marginX),
                                                                    std::min(hi, b.maxX + marginX))),
                          static_cast<std::int32_t>(random_.Between(std::max(lo, b.minY - marginY),
                                                                    std::min(hi, b.maxY + marginY)))};
            if (geometry::ClassifyExactly(t, p.x, p.y).region == geometry::Region::Outside)
                return p;
        }
        // Vertices are never negative here, so minX - 1 is at least -1 and fits.
        return {static_cast<std::int32_t>(b.minX - 1),
                static_cast<std::int32_t>(b.minY)}; // left of every vertex
    }

    Random64 random_;
    std::int64_t range_;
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

} // namespace

AgreeResult RunAgree(const AgreeOptions& options)
{
    AgreeResult result{};
    Generator generate(options);
    for (std::int64_t i = 0; i < options.triangles; ++i) {
        const IntTriangle t = generate.Triangle(i);
        for (std::int64_t j = 0; j < options.points; ++j) {
            // The cast relies on PointClass having four values numbered from 0; the same numbering
            // indexes the tally columns.
            const Point p = generate.InClass(t, static_cast<PointClass>(j % 4));
            const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, p.x, p.y);
            const auto cls = static_cast<std::size_t>(ClassOf(exact.region));
            for (std::size_t test = 0; test < kTestIds.size(); ++test) {
                Tally& tally = result[test][cls];
                ++tally.points;
                // The two error outcomes are counted apart from disagreement, so for each tally
                // points equals the sum of the other four counts.
                switch (const geometry::Outcome answer = Ask(test, t, p.x, p.y)) {
                case geometry::Outcome::DivisionByZero:
                    ++tally.divisionByZero;
                    break;
                case geometry::Outcome::InvalidOperation:
                    ++tally.invalidOperation;
                    break;
                default:
                    ++(Agrees(answer, exact) ? tally.agree : tally.disagree);
                    break;
                }
            }
        }
    }
    return result;
}

} // namespace cli

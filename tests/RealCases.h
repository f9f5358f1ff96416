#pragma once

// Seeded triangles and points of doubles for the exact answer's tests and benchmarks, and the
// moves that make them hard: a point a few ulps off an edge, a vertex a few ulps off the line
// through the other two. The sequence depends on the seed alone.

#include "geometry/ExactDouble.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

namespace realcases {

struct Case {
    geometry::RealTriangle t{};
    double px = 0, py = 0;
};

class Source {
public:
    explicit Source(std::uint64_t seed) : random_(seed) {}

    // Plain arithmetic on mt19937_64's output rather than the library's distributions, whose
    // algorithms differ between standard libraries.
    double Uniform(double lo, double hi)
    {
        return lo + (hi - lo) * (static_cast<double>(random_() >> 11) * 0x1p-53);
    }
    std::int64_t Int(std::int64_t lo, std::int64_t hi)
    {
        return lo + static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool Coin() { return (random_() & 1) != 0; }
    std::uint64_t Bits() { return random_(); }

    // x moved by `steps` neighbouring doubles.
    static double Walk(double x, std::int64_t steps)
    {
        for (; steps > 0; --steps)
            x = std::nextafter(x, INFINITY);
        for (; steps < 0; ++steps)
            x = std::nextafter(x, -INFINITY);
        return x;
    }

    // A point on edge U-V as rounded doubles (an end now and then), then a few ulps off in
    // each coordinate: exactly on the edge, just inside or just outside.
    void NearEdge(Case& c)
    {
        const auto edge = static_cast<std::size_t>(Int(0, 2));
        const double ux = c.t[2 * edge], uy = c.t[2 * edge + 1];
        const double vx = c.t[(2 * edge + 2) % 6], vy = c.t[(2 * edge + 3) % 6];
        const std::int64_t place = Int(0, 20);
        const double f = place == 0 ? 0.0 : place == 20 ? 1.0 : Uniform(0, 1);
        // (1 - f) u + f v cannot overflow where u and v are finite.
        c.px = Walk((1 - f) * ux + f * vx, Int(-3, 3));
        c.py = Walk((1 - f) * uy + f * vy, Int(-3, 3));
    }

    // C a few ulps from the line through A and B, or on it as rounded doubles.
    void NearlyCollinear(Case& c)
    {
        const double f = Uniform(-1, 2);
        c.t[4] = Walk((1 - f) * c.t[0] + f * c.t[2], Int(-2, 2));
        c.t[5] = Walk((1 - f) * c.t[1] + f * c.t[3], Int(-2, 2));
    }

private:
    std::mt19937_64 random_;
};

} // namespace realcases

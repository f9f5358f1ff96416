#pragma once

// Seeded cases at 32-bit coordinates for the methods' hard class: the lattice points nearest an
// edge's line, one step off it (exact cross product of plus or minus the gcd of the edge's
// coordinate differences, the least nonzero value it takes at a lattice point). Products of
// 33-bit differences need 66 bits, so a double rounds them and their difference of 1 is lost.

#include "geometry/ExactClass.h"

#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>

namespace neartest {

struct Case {
    geometry::IntTriangle triangle{};
    std::int32_t px = 0, py = 0;
};

/// Triangles with random 32-bit vertices (proper ones only) and, for each, the lattice point
/// nearest a random edge's line on a random side, at a random place along that edge. The
/// sequence depends on the seed alone: mt19937_64 and the arithmetic here are the same everywhere.
class NearEdgeCases {
public:
    explicit NearEdgeCases(std::uint64_t seed) : random_(seed) {}

    Case Next()
    {
        for (;;)
            if (const std::optional<Case> c = Try())
                return *c;
    }

private:
    std::int32_t Coordinate() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(random_())); }
    double Fraction() { return static_cast<double>(random_() >> 11) * 0x1p-53; }

    // x * p + y * q == gcd(p, q) for p, q >= 0.
    static void ExtendedGcd(std::int64_t p, std::int64_t q, std::int64_t& x, std::int64_t& y)
    {
        std::int64_t x0 = 1, y0 = 0, x1 = 0, y1 = 1;
        while (q != 0) {
            const std::int64_t quotient = p / q;
            std::int64_t next = p - quotient * q;
            p = q;
            q = next;
            next = x0 - quotient * x1;
            x0 = x1;
            x1 = next;
            next = y0 - quotient * y1;
            y0 = y1;
            y1 = next;
        }
        x = x0;
        y = y0;
    }

    std::optional<Case> Try()
    {
        Case c;
        for (std::int32_t& v : c.triangle)
            v = Coordinate();
        if (geometry::ClassifyExactly(c.triangle, 0, 0).shape != geometry::Shape::Proper)
            return std::nullopt;
        const std::size_t edge = random_() % 3;
        const std::int64_t ux = c.triangle[2 * edge], uy = c.triangle[2 * edge + 1];
        const std::int64_t dx = c.triangle[(2 * edge + 2) % 6] - ux, dy = c.triangle[(2 * edge + 3) % 6] - uy;
        // The edge's primitive step (ex, ey); (P - U) x step == +-1 is the nearest line of points.
        const std::int64_t g = std::gcd(dx, dy), ex = dx / g, ey = dy / g;
        std::int64_t x = 0, y = 0;
        ExtendedGcd(std::abs(ey), std::abs(ex), x, y); // x|ey| + y|ex| == 1
        const std::int64_t side = (random_() & 1) != 0 ? 1 : -1;
        const std::int64_t a = side * (ey < 0 ? -x : x), b = -side * (ex < 0 ? -y : y); // a ey - b ex == side
        // Any multiple of the step keeps the cross product; take the one nearest the chosen place.
        const double f = Fraction();
        const long double k = std::round(
            ((f * static_cast<long double>(dx) - a) * ex + (f * static_cast<long double>(dy) - b) * ey) /
            (static_cast<long double>(ex) * ex + static_cast<long double>(ey) * ey));
        const __int128 px = ux + a + static_cast<__int128>(static_cast<std::int64_t>(k)) * ex;
        const __int128 py = uy + b + static_cast<__int128>(static_cast<std::int64_t>(k)) * ey;
        if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX)
            return std::nullopt;
        c.px = static_cast<std::int32_t>(px);
        c.py = static_cast<std::int32_t>(py);
        return c;
    }

    std::mt19937_64 random_;
};

} // namespace neartest

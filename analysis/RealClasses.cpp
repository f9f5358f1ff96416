#include "RealClasses.h"

#include "Random64.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace analysis::real_classes {

namespace {

using geometry::RealTriangle;

// Every generator retries a draw that gives a degenerate triangle at most this often, and then
// falls back to a fixed proper triangle (ProperTriangle).
constexpr int kAttempts = 16;
constexpr RealTriangle kFallback{0.0, 0.0, 200.5, 50.25, 60.125, 180.75};

// Uniform in [0, 1), on a grid of 2^-53.
double Unit(Random64& random)
{
    return static_cast<double>(random.Next() >> 11) * 0x1p-53;
}

// Uniform in [-1, 1).
double Signed(Random64& random)
{
    return 2 * Unit(random) - 1;
}

// value moved `steps` doubles up (steps > 0) or down.
double StepUlps(double value, int steps)
{
    const double toward =
        steps > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (int i = 0; i < std::abs(steps); ++i)
        value = std::nextafter(value, toward);
    return value;
}

// Doubles in order as integers: one apart for neighbouring doubles, -0 and +0 both 0.
std::int64_t OrderKey(double value)
{
    const auto bits = std::bit_cast<std::int64_t>(std::fabs(value));
    return std::signbit(value) ? -bits : bits;
}

double FromOrderKey(std::int64_t key)
{
    const double magnitude = std::bit_cast<double>(key < 0 ? -key : key);
    return key < 0 ? -magnitude : magnitude;
}

RealPoint Vertex(const RealTriangle& t, int v)
{
    const auto i = static_cast<std::size_t>(2 * v);
    return {t[i], t[i + 1]};
}

bool Proper(const RealTriangle& t)
{
    return geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]) != 0;
}

// The first proper triangle of at most kAttempts draws, else kFallback.
template <typename Draw>
RealTriangle ProperTriangle(Draw draw, const RealTriangle& fallback = kFallback)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt)
        if (const RealTriangle t = draw(); Proper(t))
            return t;
    return fallback;
}

// The triangle from vertex `turn` on, so that each vertex takes each role.
RealTriangle Turned(RealPoint a, RealPoint b, RealPoint c, std::int64_t turn)
{
    const RealPoint ring[3] = {a, b, c};
    const auto at = [&](std::int64_t k) { return ring[(turn + k) % 3]; };
    return {at(0).x, at(0).y, at(1).x, at(1).y, at(2).x, at(2).y};
}

// (1 - u - v) A + u B + v C for u, v uniform over the triangle's weights, in doubles: a point
// inside or, where the arithmetic rounds, just beside the triangle.
RealPoint Blend(Random64& random, const RealTriangle& t)
{
    double u = Unit(random), v = Unit(random);
    if (u + v > 1) {
        u = 1 - u;
        v = 1 - v;
    }
    const double w = 1 - u - v;
    return {w * t[0] + u * t[2] + v * t[4], w * t[1] + u * t[3] + v * t[5]};
}

// A point near line U->V at fraction `along` of the way: the double nearest the line on the
// coordinate that crosses it less steeply (y for a flat edge, x for a steep one), walked from
// the rounded guess until it meets or just crosses the line, so it is within one ulp of it;
// then moved `steps` ulps along that coordinate. U != V.
RealPoint BesideLine(RealPoint u, RealPoint v, double along, int steps)
{
    RealPoint p{u.x + along * (v.x - u.x), u.y + along * (v.y - u.y)};
    const bool steep = std::fabs(v.y - u.y) > std::fabs(v.x - u.x);
    double& moving = steep ? p.x : p.y;
    const auto side = [&] { return geometry::OrientationSign(u.x, u.y, v.x, v.y, p.x, p.y); };
    const int start = side();
    if (start != 0) {
        // Raising y raises the orientation where the edge runs right; raising x lowers it where
        // the edge runs up.
        const bool raises = steep ? v.y - u.y < 0 : v.x - u.x > 0;
        const std::int64_t toward = (start < 0) == raises ? 1 : -1;
        // The guess can be millions of ulps off where the other coordinate is far larger (its
        // rounding, times the slope, is many of this one's ulps): so double the stride until
        // the side changes, then halve the bracket down to the first double that meets or
        // crosses the line.
        const std::int64_t from = OrderKey(moving);
        const __int128 largest = OrderKey(std::numeric_limits<double>::max());
        const auto sideAt = [&](std::int64_t ulps) { // within the finite doubles
            moving = FromOrderKey(static_cast<std::int64_t>(
                std::clamp<__int128>(from + __int128{toward} * ulps, -largest, largest)));
            return side();
        };
        std::int64_t stayed = 0, crossed = 1; // in ulps from `from`
        while (crossed < (std::int64_t{1} << 62) && sideAt(crossed) == start) {
            stayed = crossed;
            crossed *= 2;
        }
        while (crossed - stayed > 1) {
            const std::int64_t middle = stayed + (crossed - stayed) / 2;
            (sideAt(middle) == start ? stayed : crossed) = middle;
        }
        sideAt(crossed);
    }
    moving = StepUlps(moving, steps);
    return p;
}

// Ten to the power `digits`, exactly (digits <= 15).
double PowerOfTen(int digits)
{
    double p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 10;
    return p;
}

} // namespace

RealCase UlpEdge(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    RealCase c;
    c.triangle = ProperTriangle([&] {
        const double scale = std::ldexp(1.0, static_cast<int>(random.Between(-8, 24)));
        const double left = Signed(random) * scale * 256, top = Signed(random) * scale * 256;
        RealTriangle t{};
        for (std::size_t i = 0; i < 6; ++i)
            t[i] = (i % 2 ? top : left) + Signed(random) * scale;
        return t;
    });
    const int edge = NearEdgeEdge(index);
    const RealPoint u = Vertex(c.triangle, edge), v = Vertex(c.triangle, (edge + 1) % 3);
    for (std::size_t j = 0; j < kPointsPerCase; ++j)
        c.points[j] = BesideLine(u, v, 0.05 + 0.9 * Unit(random), kUlpEdgeSteps[j]);
    return c;
}

RealCase Decimal(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    const int digits = DecimalDigits(index);
    const auto unit = static_cast<std::int64_t>(PowerOfTen(digits));
    // Whole numbers of the last digit's unit: below 2^53, so each converts exactly, and one
    // correctly rounded division gives the double nearest the decimal.
    const auto value = [&](std::int64_t n, int places) {
        return static_cast<double>(n) / PowerOfTen(places);
    };
    std::int64_t x[3] = {}, y[3] = {};
    for (int attempt = 0;; ++attempt) {
        // Vertices from ten units of the last digit to a degree apart, every one of them within
        // the ranges of longitude and latitude.
        const auto reach = static_cast<std::int64_t>(PowerOfTen(static_cast<int>(random.Between(1, digits))));
        const std::int64_t lon = random.Between(-180 * unit + reach, 180 * unit - reach);
        const std::int64_t lat = random.Between(-90 * unit + reach, 90 * unit - reach);
        for (int k = 0; k < 3; ++k) {
            x[k] = lon + random.Between(-reach, reach);
            y[k] = lat + random.Between(-reach, reach);
        }
        const __int128 cross = static_cast<__int128>(x[1] - x[0]) * (y[2] - y[0]) -
                               static_cast<__int128>(y[1] - y[0]) * (x[2] - x[0]);
        if (cross != 0)
            break;
        if (attempt == kAttempts) { // a fixed proper triangle of this many digits
            x[0] = 0, y[0] = 0, x[1] = 3, y[1] = 1, x[2] = 1, y[2] = 2;
            break;
        }
    }
    RealCase c;
    for (int k = 0; k < 3; ++k) {
        c.triangle[static_cast<std::size_t>(2 * k)] = value(x[k], digits);
        c.triangle[static_cast<std::size_t>(2 * k + 1)] = value(y[k], digits);
    }
    // One more digit: the decimal on edge k at `tenths` of its length.
    const auto onEdge = [&](int k, std::int64_t tenths) {
        const int l = (k + 1) % 3;
        return RealPoint{value(10 * x[k] + tenths * (x[l] - x[k]), digits + 1),
                         value(10 * y[k] + tenths * (y[l] - y[k]), digits + 1)};
    };
    for (int k = 0; k < 3; ++k) {
        c.points[static_cast<std::size_t>(k)] = onEdge(k, 5);
        c.points[static_cast<std::size_t>(k + 3)] = onEdge(k, random.Between(1, 9));
    }
    for (std::size_t j = 6; j < kPointsPerCase; ++j)
        c.points[j] = {
            value(random.Between(*std::min_element(x, x + 3), *std::max_element(x, x + 3)), digits),
            value(random.Between(*std::min_element(y, y + 3), *std::max_element(y, y + 3)), digits)};
    return c;
}

RealCase Exponents(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    const auto spread = [&] {
        const double magnitude = std::ldexp(
            1 + Unit(random), static_cast<int>(random.Between(-kExponentSpread, kExponentSpread - 1)));
        return random.Between(0, 1) ? magnitude : -magnitude;
    };
    RealCase c;
    c.triangle = ProperTriangle([&] {
        RealTriangle t{};
        std::generate(t.begin(), t.end(), spread);
        return t;
    });
    for (std::size_t j = 0; j < kPointsPerCase; ++j) {
        if (j % 2 == 0) {
            c.points[j] = Blend(random, c.triangle);
        } else {
            const double px = spread();
            c.points[j] = {px, spread()};
        }
    }
    return c;
}

RealCase Flat(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    RealPoint a{}, b{};
    const double scale = std::ldexp(1.0, static_cast<int>(random.Between(-20, 30)));
    do {
        a = {Signed(random) * scale, Signed(random) * scale};
        b = {Signed(random) * scale, Signed(random) * scale};
    } while (a == b);
    const int off = static_cast<int>(random.Between(1, kFlatUlps - 1)) * (random.Between(0, 1) ? 1 : -1);
    const RealPoint apex = BesideLine(a, b, Unit(random), off);
    RealCase c;
    c.triangle = Turned(a, b, apex, random.Between(0, 2));
    for (std::size_t j = 0; j < kPointsPerCase; ++j)
        c.points[j] =
            j % 2 == 0 ? BesideLine(a, b, 1.5 * Unit(random) - 0.25, static_cast<int>(random.Between(-2, 2)))
                       : Blend(random, c.triangle);
    return c;
}

RealCase Extreme(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    const bool subnormal = index % 2 == 0;
    const auto coordinate = [&] {
        double magnitude = 0;
        if (subnormal) // a whole number of the least subnormal, of 1 to 52 bits
            magnitude = std::ldexp(
                static_cast<double>(random.Between(1, std::int64_t{1} << random.Between(1, 51))), -1074);
        else
            magnitude =
                std::ldexp(1 + Unit(random), static_cast<int>(random.Between(kNearOverflowExponent, 1019)));
        return random.Between(0, 1) ? magnitude : -magnitude;
    };
    RealCase c;
    c.triangle = ProperTriangle(
        [&] {
            RealTriangle t{};
            std::generate(t.begin(), t.end(), coordinate);
            return t;
        },
        subnormal ? RealTriangle{0x1p-1074, 0x1p-1074, 0x1p-1030, 0x1p-1060, 0x1p-1060, 0x1p-1030}
                  : RealTriangle{0x1p1000, 0x1p1000, 0x1p1010, 0x1p1001, 0x1p1001, 0x1p1010});
    const RealTriangle& t = c.triangle;
    const double left = std::min({t[0], t[2], t[4]}), right = std::max({t[0], t[2], t[4]});
    const double bottom = std::min({t[1], t[3], t[5]}), top = std::max({t[1], t[3], t[5]});
    for (std::size_t j = 0; j < kPointsPerCase; ++j) {
        // Rounded weights may not sum to exactly 1: the box keeps the point within range.
        const RealPoint p = j % 2 == 0 ? Blend(random, t)
                                       : BesideLine(Vertex(t, static_cast<int>(j / 2 % 3)),
                                                    Vertex(t, static_cast<int>((j / 2 + 1) % 3)),
                                                    Unit(random), static_cast<int>(random.Between(-1, 1)));
        c.points[j] = {std::clamp(p.x, left, right), std::clamp(p.y, bottom, top)};
    }
    return c;
}

} // namespace analysis::real_classes

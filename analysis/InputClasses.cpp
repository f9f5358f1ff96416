#include "InputClasses.h"

#include "Random64.h"
#include "RealClasses.h"
#include "SeamClasses.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace analysis {

namespace {

using Wide = __int128;
using geometry::IntTriangle;

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Every generator retries a draw that would leave the 32-bit plane at most this often, and
// then falls back to a small triangle near the origin, where every draw fits.
constexpr int kAttempts = 16;

bool Fits(Wide v)
{
    return v >= kMin && v <= kMax;
}

std::optional<IntPoint> PointIfFits(Wide x, Wide y)
{
    if (!Fits(x) || !Fits(y))
        return std::nullopt;
    return IntPoint{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

IntPoint Vertex(const IntTriangle& t, int v)
{
    const auto i = static_cast<std::size_t>(2 * v);
    return {t[i], t[i + 1]};
}

IntTriangle TriangleOf(IntPoint a, IntPoint b, IntPoint c)
{
    return {a.x, a.y, b.x, b.y, c.x, c.y};
}

Wide Cross(IntPoint u, IntPoint v, IntPoint p) // (P - U) x (V - U), as geometry's exact answer
{
    return (Wide{p.x} - u.x) * (Wide{v.y} - u.y) - (Wide{p.y} - u.y) * (Wide{v.x} - u.x);
}

Wide Gcd(Wide a, Wide b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

// floor(n / d) for d > 0.
Wide FloorDiv(Wide n, Wide d)
{
    const Wide q = n / d;
    return q * d > n ? q - 1 : q;
}

std::int32_t Between32(Random64& random, std::int64_t lo, std::int64_t hi)
{
    return static_cast<std::int32_t>(random.Between(lo, hi));
}

// The lattice points beside edge U->V: U + m*o + j*s, where s = (V - U) / g is the edge's
// primitive step and o a lattice vector with o x s = 1, so that the point's cross product
// (P - U) x (V - U) is exactly m*g: row m of the edge's line.
class EdgeLattice {
public:
    /// U != V.
    EdgeLattice(IntPoint u, IntPoint v) : ux_(u.x), uy_(u.y)
    {
        const Wide dx = Wide{v.x} - u.x, dy = Wide{v.y} - u.y;
        g_ = Gcd(dx, dy);
        sx_ = dx / g_;
        sy_ = dy / g_;
        // Bezout: a*|sy| + b*|sx| = 1, so ox*sy - oy*sx = 1 with ox = ±a, oy = ∓b.
        Wide a = 1, b = 0, r0 = sy_ < 0 ? -sy_ : sy_;
        Wide a1 = 0, b1 = 1, r1 = sx_ < 0 ? -sx_ : sx_;
        while (r1 != 0) {
            const Wide q = r0 / r1;
            r0 = std::exchange(r1, r0 - q * r1);
            a = std::exchange(a1, a - q * a1);
            b = std::exchange(b1, b - q * b1);
        }
        ox_ = sy_ < 0 ? -a : a;
        oy_ = sx_ < 0 ? b : -b;
        // Shift o along the line to the row's point nearest U's perpendicular.
        const Wide ss = sx_ * sx_ + sy_ * sy_;
        const Wide k = FloorDiv(2 * (ox_ * sx_ + oy_ * sy_) + ss, 2 * ss);
        ox_ -= k * sx_;
        oy_ -= k * sy_;
    }

    Wide Steps() const { return g_; }

    std::optional<IntPoint> At(Wide m, Wide j) const
    {
        return PointIfFits(ux_ + m * ox_ + j * sx_, uy_ + m * oy_ + j * sy_);
    }

    /// A lattice point of row m whose projection on the line lies within the edge (inclusive).
    std::optional<IntPoint> BesideEdge(Random64& random, Wide m) const
    {
        const Wide ss = sx_ * sx_ + sy_ * sy_, os = m * (ox_ * sx_ + oy_ * sy_);
        // 0 <= (P - U).s / s.s = os / ss + j <= g
        const Wide first = -FloorDiv(os, ss), last = FloorDiv(g_ * ss - os, ss);
        return Along(random, m, first, last);
    }

    /// A lattice point of row m with j (the steps from U) in first..last.
    std::optional<IntPoint> Along(Random64& random, Wide m, Wide first, Wide last) const
    {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const auto j = random.Between(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last));
            if (auto p = At(m, j))
                return p;
        }
        return std::nullopt;
    }

private:
    Wide ux_, uy_, sx_ = 0, sy_ = 0, ox_ = 0, oy_ = 0, g_ = 1;
};

// Vertices in a square of side 2^8..2^32 placed anywhere in the plane: small and large
// triangles, at small and large coordinates. Never degenerate.
IntTriangle ScaledTriangle(Random64& random)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::int64_t side = std::int64_t{1} << random.Between(8, 32);
        const std::int64_t left = random.Between(kMin, kMax - side + 1);
        const std::int64_t top = random.Between(kMin, kMax - side + 1);
        IntTriangle t{};
        for (std::size_t i = 0; i < 6; i += 2) {
            t[i] = Between32(random, left, left + side - 1);
            t[i + 1] = Between32(random, top, top + side - 1);
        }
        if (Cross(Vertex(t, 0), Vertex(t, 1), Vertex(t, 2)) != 0)
            return t;
    }
    return {0, 0, 200, 50, 60, 180};
}

IntPoint PixelPoint(Random64& random)
{
    const std::int32_t x = Between32(random, 0, kPixelWidth - 1); // x first, as the window draws
    return {x, Between32(random, 0, kPixelHeight - 1)};
}

IntPoint PlanePoint(Random64& random)
{
    const std::int32_t x = Between32(random, kMin, kMax);
    return {x, Between32(random, kMin, kMax)};
}

IntPoint NearCorner(Random64& random)
{
    auto coordinate = [&] {
        const std::int64_t inward = random.Between(0, kCornerReach);
        return static_cast<std::int32_t>(random.Between(0, 1) == 0 ? kMin + inward : kMax - inward);
    };
    const std::int32_t x = coordinate();
    return {x, coordinate()};
}

Case Pixel(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    Case c;
    const IntPoint a = PixelPoint(random), b = PixelPoint(random);
    c.triangle = TriangleOf(a, b, PixelPoint(random));
    for (IntPoint& p : c.points)
        p = PixelPoint(random);
    return c;
}

Case Plane(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    Case c;
    const IntPoint a = PlanePoint(random), b = PlanePoint(random);
    c.triangle = TriangleOf(a, b, PlanePoint(random));
    for (IntPoint& p : c.points)
        p = PlanePoint(random);
    return c;
}

Case NearEdge(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    const int edge = NearEdgeEdge(index);
    for (int attempt = 0;; ++attempt) {
        Case c;
        c.triangle = attempt < kAttempts ? ScaledTriangle(random) : IntTriangle{0, 0, 200, 50, 60, 180};
        const EdgeLattice lattice(Vertex(c.triangle, edge), Vertex(c.triangle, (edge + 1) % 3));
        bool fits = true;
        for (std::size_t j = 0; j < kPointsPerCase && fits; ++j) {
            const auto p = lattice.BesideEdge(random, kNearEdgeMultiples[j]);
            fits = p.has_value();
            if (fits)
                c.points[j] = *p;
        }
        if (fits)
            return c;
    }
}

Case AtVertices(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    Case c;
    c.triangle = ScaledTriangle(random);
    for (std::size_t j = 0; j < kPointsPerCase; ++j)
        c.points[j] = Vertex(c.triangle, static_cast<int>(j % 3));
    return c;
}

// A segment U->V of g primitive steps s, with |s| up to 2^16 and the segment up to 2^32 long:
// long edges with many lattice points, and short steep ones with few.
std::pair<IntPoint, IntPoint> LatticeSegment(Random64& random, std::int64_t minSteps)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::int64_t reach = std::int64_t{1} << random.Between(0, 16);
        Wide sx = random.Between(-reach, reach), sy = random.Between(-reach, reach);
        const Wide g = Gcd(sx, sy);
        if (g == 0)
            continue;
        sx /= g;
        sy /= g;
        const Wide side = Wide{1} << random.Between(8, 32);
        const Wide longest = std::max(sx < 0 ? -sx : sx, sy < 0 ? -sy : sy);
        const Wide maxSteps = (side - 1) / longest;
        if (maxSteps < minSteps)
            continue;
        const auto steps = random.Between(minSteps, static_cast<std::int64_t>(maxSteps));
        const Wide dx = sx * steps, dy = sy * steps;
        const auto ux = random.Between(static_cast<std::int64_t>(kMin - std::min<Wide>(0, dx)),
                                       static_cast<std::int64_t>(kMax - std::max<Wide>(0, dx)));
        const auto uy = random.Between(static_cast<std::int64_t>(kMin - std::min<Wide>(0, dy)),
                                       static_cast<std::int64_t>(kMax - std::max<Wide>(0, dy)));
        return {IntPoint{static_cast<std::int32_t>(ux), static_cast<std::int32_t>(uy)},
                IntPoint{static_cast<std::int32_t>(ux + dx), static_cast<std::int32_t>(uy + dy)}};
    }
    return {IntPoint{0, 0},
            IntPoint{static_cast<std::int32_t>(3 * minSteps), static_cast<std::int32_t>(minSteps)}};
}

// The base edge U->V, the apex 1..3 rows beside its line, over the edge or up to half its
// length beyond; the apex lands on A, B or C. The points lie on the rows from one outside the
// base to one beyond the apex, over the base.
Case Sliver(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    for (int attempt = 0;; ++attempt) {
        const auto [u, v] =
            attempt < kAttempts ? LatticeSegment(random, 1) : std::pair{IntPoint{0, 0}, IntPoint{300, 100}};
        const EdgeLattice base(u, v);
        const Wide g = base.Steps();
        const Wide side = random.Between(0, 1) == 0 ? -1 : 1;
        const std::int64_t height = random.Between(1, kSliverRows);
        const auto apex = base.Along(random, height * side, -(g / 2), g + g / 2);
        if (!apex)
            continue;
        Case c;
        const IntPoint ring[3] = {u, v, *apex};
        const auto turn = random.Between(0, 2);
        c.triangle = TriangleOf(ring[turn], ring[(turn + 1) % 3], ring[(turn + 2) % 3]);
        bool fits = true;
        for (std::size_t j = 0; j < kPointsPerCase && fits; ++j) {
            const Wide row = random.Between(-1, height + 1) * side;
            const auto p = base.BesideEdge(random, row);
            fits = p.has_value();
            if (fits)
                c.points[j] = *p;
        }
        if (fits)
            return c;
    }
}

// Variant index % 4: 0 all three vertices coincide; 1 two coincide; 2 collinear, the third
// vertex between the others; 3 collinear, the third beyond them. Points in turn: at a vertex,
// on the line between U and V, on the line up to the span's length beyond, and one to
// three rows beside the line (for coincident vertices: within 3 units of them).
Case Degenerate(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    const auto variant = index % 4;
    for (int attempt = 0;; ++attempt) {
        const auto [u, v] =
            attempt < kAttempts ? LatticeSegment(random, 2) : std::pair{IntPoint{0, 0}, IntPoint{300, 100}};
        const EdgeLattice line(u, v);
        const Wide g = line.Steps();
        std::optional<IntPoint> w;
        switch (variant) {
        case 0:
        case 1:
            w = u;
            break;
        case 2:
            w = line.Along(random, 0, 1, g - 1);
            break;
        default:
            w = random.Between(0, 1) == 0 ? line.Along(random, 0, -g, -1)
                                          : line.Along(random, 0, g + 1, 2 * g);
            break;
        }
        if (!w)
            continue;
        const IntPoint ring[3] = {u, variant == 0 ? u : v, *w};
        const auto turn = random.Between(0, 2);
        Case c;
        c.triangle = TriangleOf(ring[turn], ring[(turn + 1) % 3], ring[(turn + 2) % 3]);
        bool fits = true;
        for (std::size_t j = 0; j < kPointsPerCase && fits; ++j) {
            std::optional<IntPoint> p;
            switch (j % 4) {
            case 0:
                p = Vertex(c.triangle, static_cast<int>(random.Between(0, 2)));
                break;
            case 1:
                p = variant == 0 ? u : line.Along(random, 0, 0, g);
                break;
            case 2:
                p = variant == 0 ? u : line.Along(random, 0, -g, 2 * g);
                break;
            default:
                p = variant == 0
                        ? PointIfFits(Wide{u.x} + random.Between(-3, 3), Wide{u.y} + random.Between(-3, 3))
                        : line.BesideEdge(random, random.Between(1, 3) * (random.Between(0, 1) ? 1 : -1));
                break;
            }
            fits = p.has_value();
            if (fits)
                c.points[j] = *p;
        }
        if (fits)
            return c;
    }
}

// Half the points near a corner too, half anywhere.
Case Large(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    Case c;
    const IntPoint a = NearCorner(random), b = NearCorner(random);
    c.triangle = TriangleOf(a, b, NearCorner(random));
    for (std::size_t j = 0; j < kPointsPerCase; ++j)
        c.points[j] = j % 2 == 0 ? PlanePoint(random) : NearCorner(random);
    return c;
}

constexpr InputClass kClasses[] = {
    {"pixel", "triangles and points in the 686x491 drawing area, as the window draws them", &Pixel},
    {"random", "vertices and points anywhere in the 32-bit plane", &Plane},
    {"near-edge", "points on an edge's line and on the lattice rows 1 to 3 beside it", &NearEdge},
    {"vertex", "points at the vertices", &AtVertices},
    {"sliver", "triangles with a vertex 1 to 3 lattice rows from the opposite edge's line", &Sliver},
    {"degenerate", "coincident vertices and collinear triangles", &Degenerate},
    {"large", "vertices within 2^20 of the 32-bit plane's corners", &Large},
    {"seam", "triangle pairs sharing an edge, closed fans of 3 to 8: points on and by the shared edges",
     &seam_classes::SeamCase, &seam_classes::Seam},
    {"ulp-edge", "doubles: points within 3 ulps of an edge, at non-integer positions",
     &real_classes::UlpEdge},
    {"decimal", "doubles: lon/lat-like decimals of 1 to 7 places, points typed on an edge",
     &real_classes::Decimal},
    {"exponents", "doubles: coordinates with binary exponents from -60 to 59", &real_classes::Exponents},
    {"flat", "doubles: nearly flat triangles, a vertex at most 3 ulps off the line of the others",
     &real_classes::Flat},
    {"extreme", "doubles: subnormal and near-overflow magnitudes", &real_classes::Extreme},
    {"seam-real", "doubles: the seam shapes as decimals and an ulp apart, points exactly on the shared edges",
     &seam_classes::SeamRealCase, &seam_classes::SeamReal},
};

} // namespace

std::span<const InputClass> InputClasses()
{
    return kClasses;
}

const InputClass* FindInputClass(std::string_view name)
{
    const auto found = std::find_if(std::begin(kClasses), std::end(kClasses),
                                    [name](const InputClass& c) { return c.name == name; });
    return found == std::end(kClasses) ? nullptr : found;
}

__int128 SliverRows(const IntTriangle& t)
{
    const IntPoint a = Vertex(t, 0), b = Vertex(t, 1), c = Vertex(t, 2);
    const Wide steps = std::max({Gcd(Wide{b.x} - a.x, Wide{b.y} - a.y), Gcd(Wide{c.x} - b.x, Wide{c.y} - b.y),
                                 Gcd(Wide{a.x} - c.x, Wide{a.y} - c.y)});
    if (steps == 0)
        return 0;
    const Wide twiceArea = Cross(a, b, c);
    return (twiceArea < 0 ? -twiceArea : twiceArea) / steps;
}

} // namespace analysis

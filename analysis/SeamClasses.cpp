#include "SeamClasses.h"

#include "Random64.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace analysis::seam_classes {

namespace {

// A shape on the lattice of the drawing area: its triangles, and the shared edge the points are
// on, from `from` in `steps` steps of `step`.
struct Shape {
    std::array<std::array<IntPoint, 3>, kMaxSeamTriangles> triangles{};
    std::size_t count = 0;
    IntPoint from{}, step{};
    std::int64_t steps = 0;
    std::int64_t j0 = 0, j7 = 0; // the points on the edge: from + j * step
    bool fan = false;
};

std::int64_t Cross(IntPoint o, IntPoint a, IntPoint b)
{
    return (std::int64_t{a.x} - o.x) * (std::int64_t{b.y} - o.y) -
           (std::int64_t{a.y} - o.y) * (std::int64_t{b.x} - o.x);
}

bool InArea(std::int64_t x, std::int64_t y)
{
    return 0 <= x && x < kPixelWidth && 0 <= y && y < kPixelHeight;
}

IntPoint AreaPoint(Random64& random)
{
    const auto x = static_cast<std::int32_t>(random.Between(0, kPixelWidth - 1));
    return {x, static_cast<std::int32_t>(random.Between(0, kPixelHeight - 1))};
}

IntPoint Plus(IntPoint p, IntPoint step, std::int64_t times)
{
    return {static_cast<std::int32_t>(p.x + times * step.x), static_cast<std::int32_t>(p.y + times * step.y)};
}

std::optional<Shape> PairShape(Random64& random)
{
    Shape s;
    s.step = {static_cast<std::int32_t>(random.Between(-40, 40)),
              static_cast<std::int32_t>(random.Between(-40, 40))};
    s.steps = random.Between(2, 6);
    s.from = AreaPoint(random);
    const IntPoint to = Plus(s.from, s.step, s.steps);
    IntPoint c = AreaPoint(random), d = AreaPoint(random);
    if ((s.step.x == 0 && s.step.y == 0) || !InArea(to.x, to.y))
        return std::nullopt;
    const std::int64_t oc = Cross(s.from, to, c), od = Cross(s.from, to, d);
    if (oc == 0 || od == 0 || (oc > 0) == (od > 0))
        return std::nullopt;
    if (oc < 0)
        std::swap(c, d);
    // The edge from -> to in the first triangle, to -> from in the second: both turn the same way.
    s.triangles[0] = {s.from, to, c};
    s.triangles[1] = {to, s.from, d};
    s.count = 2;
    s.j0 = random.Between(1, s.steps - 1);
    s.j7 = random.Between(1, s.steps - 1);
    return s;
}

// Directions in order of angle, exactly: the upper half-plane first, then by cross product.
bool Before(IntPoint a, IntPoint b)
{
    const auto lower = [](IntPoint p) { return p.y < 0 || (p.y == 0 && p.x < 0); };
    if (lower(a) != lower(b))
        return !lower(a);
    return Cross({0, 0}, a, b) > 0;
}

std::optional<Shape> FanShape(Random64& random)
{
    Shape s;
    s.fan = true;
    const IntPoint centre = AreaPoint(random);
    s.count = static_cast<std::size_t>(random.Between(kFanMin, kFanMax));
    std::array<IntPoint, kMaxSeamTriangles> directions{};
    std::array<std::int64_t, kMaxSeamTriangles> lengths{};
    for (std::size_t i = 0; i < s.count; ++i) {
        directions[i] = {static_cast<std::int32_t>(random.Between(-25, 25)),
                         static_cast<std::int32_t>(random.Between(-25, 25))};
        lengths[i] = random.Between(2, 4);
        if (directions[i].x == 0 && directions[i].y == 0)
            return std::nullopt;
    }
    // In order of angle, by insertion: std::sort on a part of the array sets off a false
    // bounds warning in GCC 12.
    for (std::size_t i = 1; i < s.count; ++i)
        for (std::size_t k = i; k > 0 && Before(directions[k], directions[k - 1]); --k)
            std::swap(directions[k], directions[k - 1]);
    // Each turn to the next spoke below half a turn: the fan closes around its centre.
    for (std::size_t i = 0; i < s.count; ++i)
        if (Cross({0, 0}, directions[i], directions[(i + 1) % s.count]) <= 0)
            return std::nullopt;
    std::array<IntPoint, kMaxSeamTriangles> rim{};
    for (std::size_t i = 0; i < s.count; ++i) {
        rim[i] = Plus(centre, directions[i], lengths[i]);
        if (!InArea(rim[i].x, rim[i].y))
            return std::nullopt;
    }
    for (std::size_t i = 0; i < s.count; ++i)
        s.triangles[i] = {centre, rim[i], rim[(i + 1) % s.count]};
    // Spoke 1 is the edge the first two triangles share.
    s.from = centre;
    s.step = directions[1];
    s.steps = lengths[1];
    s.j0 = 0;
    s.j7 = random.Between(1, s.steps - 1);
    return s;
}

// Either winding for the whole mesh, and each triangle from any of its vertices.
void Reorient(Shape& s, Random64& random)
{
    const bool reverse = random.Between(0, 1) == 1;
    for (std::size_t i = 0; i < s.count; ++i) {
        auto& t = s.triangles[i];
        if (reverse)
            std::swap(t[1], t[2]);
        std::rotate(t.begin(), t.begin() + random.Between(0, 2), t.end());
    }
}

Shape DrawShape(Random64& random, std::uint64_t index)
{
    for (;;) {
        std::optional<Shape> s = IsFan(index) ? FanShape(random) : PairShape(random);
        if (s) {
            Reorient(*s, random);
            return *s;
        }
    }
}

bool Steep(IntPoint step)
{
    return std::abs(step.y) > std::abs(step.x);
}

template <typename Triangle, typename Point>
bool InsideOne(const SeamMesh<Triangle, Point>& mesh, Point p)
{
    return std::any_of(mesh.triangles.begin(),
                       mesh.triangles.begin() + static_cast<std::ptrdiff_t>(mesh.count),
                       [&](const Triangle& t) {
                           return geometry::ClassifyExactly(t, p.x, p.y).region == geometry::Region::Inside;
                       });
}

// Points 1 to 6 are inside some triangle: the mesh's interior, off its edges.
template <typename Triangle, typename Point>
bool BesidePointsInside(const SeamMesh<Triangle, Point>& mesh)
{
    for (std::size_t j = 1; j + 1 < kPointsPerCase; ++j)
        if (!InsideOne(mesh, mesh.points[j]))
            return false;
    return true;
}

// The doubles a lattice shape becomes: decimals (X0 + X) / 10^d, or 2^e + X 2^(e-52), one ulp a
// lattice step, each exact or correctly rounded.
struct ToDoubles {
    bool decimal = true;
    std::int64_t x0 = 0, y0 = 0;
    double scale = 1;            // 10^d, or the ulp
    double baseX = 0, baseY = 0; // the ulp mapping's 2^e, signed

    RealPoint operator()(IntPoint p) const
    {
        if (decimal)
            return {static_cast<double>(x0 + p.x) / scale, static_cast<double>(y0 + p.y) / scale};
        return {baseX + std::copysign(p.x * scale, baseX), baseY + std::copysign(p.y * scale, baseY)};
    }
};

ToDoubles DrawMapping(Random64& random, std::uint64_t index)
{
    ToDoubles m;
    m.decimal = index / 2 % 2 == 0;
    if (m.decimal) {
        m.scale = std::pow(10.0, static_cast<double>(random.Between(1, 4)));
        m.x0 = random.Between(-1'000'000, 1'000'000);
        m.y0 = random.Between(-1'000'000, 1'000'000);
    } else {
        const int e = static_cast<int>(random.Between(-40, 40));
        m.scale = std::ldexp(1.0, e - 52);
        m.baseX = std::ldexp(random.Between(0, 1) ? 1.0 : -1.0, e);
        m.baseY = std::ldexp(random.Between(0, 1) ? 1.0 : -1.0, e);
    }
    return m;
}

double Ulps(double v, int n)
{
    for (; n > 0; --n)
        v = std::nextafter(v, INFINITY);
    for (; n < 0; ++n)
        v = std::nextafter(v, -INFINITY);
    return v;
}

// A double exactly on the open segment U-V, near `guess`: the guess itself or a few ulps from
// it across the edge.
std::optional<RealPoint> OnSegment(RealPoint u, RealPoint v, RealPoint guess, bool steep)
{
    for (int k : {0, 1, -1, 2, -2, 3, -3, 4, -4}) {
        const RealPoint p =
            steep ? RealPoint{Ulps(guess.x, k), guess.y} : RealPoint{guess.x, Ulps(guess.y, k)};
        const bool within = steep ? (std::min(u.y, v.y) < p.y && p.y < std::max(u.y, v.y))
                                  : (std::min(u.x, v.x) < p.x && p.x < std::max(u.x, v.x));
        if (within && geometry::OrientationSign(u.x, u.y, v.x, v.y, p.x, p.y) == 0)
            return p;
    }
    return std::nullopt;
}

template <typename Triangle, typename Point, typename Map>
SeamMesh<Triangle, Point> Triangles(const Shape& s, const Map& map)
{
    SeamMesh<Triangle, Point> mesh;
    mesh.count = s.count;
    for (std::size_t i = 0; i < s.count; ++i) {
        const auto& t = s.triangles[i];
        const Point a = map(t[0]), b = map(t[1]), c = map(t[2]);
        mesh.triangles[i] = {a.x, a.y, b.x, b.y, c.x, c.y};
    }
    return mesh;
}

} // namespace

IntSeam Seam(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    for (;;) {
        const Shape s = DrawShape(random, index);
        IntSeam mesh = Triangles<geometry::IntTriangle, IntPoint>(s, [](IntPoint p) { return p; });
        const IntPoint on = Plus(s.from, s.step, s.j7);
        const IntPoint across = Steep(s.step) ? IntPoint{1, 0} : IntPoint{0, 1};
        for (std::size_t j = 0; j < kPointsPerCase; ++j)
            mesh.points[j] = Plus(on, across, kSeamSteps[j]);
        mesh.points[0] = Plus(s.from, s.step, s.j0); // in a fan, j0 = 0: the centre
        if (BesidePointsInside(mesh))
            return mesh;
    }
}

RealSeam SeamReal(std::uint64_t seed, std::uint64_t index)
{
    Random64 random(seed, index);
    for (;;) {
        const Shape s = DrawShape(random, index);
        const ToDoubles map = DrawMapping(random, index);
        RealSeam mesh = Triangles<geometry::RealTriangle, RealPoint>(s, map);
        // Rounding to decimals may flatten a triangle or turn it: then draw again.
        const auto sign = [](const geometry::RealTriangle& t) {
            return geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]);
        };
        const int first = sign(mesh.triangles[0]);
        if (first == 0 ||
            std::any_of(mesh.triangles.begin(), mesh.triangles.begin() + static_cast<std::ptrdiff_t>(s.count),
                        [&](const geometry::RealTriangle& t) { return sign(t) != first; }))
            continue;
        const RealPoint u = map(s.from), v = map(Plus(s.from, s.step, s.steps));
        const bool steep = Steep(s.step);
        const std::optional<RealPoint> on = OnSegment(u, v, map(Plus(s.from, s.step, s.j7)), steep);
        const std::optional<RealPoint> first0 =
            s.fan ? std::optional<RealPoint>(u) : OnSegment(u, v, map(Plus(s.from, s.step, s.j0)), steep);
        if (!on || !first0)
            continue;
        for (std::size_t j = 0; j < kPointsPerCase; ++j)
            mesh.points[j] = steep ? RealPoint{Ulps(on->x, kSeamSteps[j]), on->y}
                                   : RealPoint{on->x, Ulps(on->y, kSeamSteps[j])};
        mesh.points[0] = *first0;
        if (BesidePointsInside(mesh))
            return mesh;
    }
}

Case SeamCase(std::uint64_t seed, std::uint64_t index)
{
    const IntSeam mesh = Seam(seed, index);
    return {mesh.triangles[0], mesh.points};
}

RealCase SeamRealCase(std::uint64_t seed, std::uint64_t index)
{
    const RealSeam mesh = SeamReal(seed, index);
    return {mesh.triangles[0], mesh.points};
}

} // namespace analysis::seam_classes

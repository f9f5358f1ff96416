// The exact classification's fast forms against its plain form: the one-point answer, the
// closed-triangle check and the batch and row forms on both of their paths.

#include "LiteralExactClass.h"
#include "geometry/ExactClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using geometry::BatchPath;
using geometry::ExactAnswer;
using geometry::IntTriangle;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRandomCases = 100'000; // the sanitizers are slow: the same kinds of case, fewer
#else
constexpr int kRandomCases = 1'000'000;
#endif

constexpr std::int32_t k30 = 1 << 30;

std::string Text(const IntTriangle& t, std::int64_t px, std::int64_t py)
{
    std::string s;
    for (const std::int32_t v : t)
        s += std::to_string(v) + " ";
    return s + "P " + std::to_string(px) + " " + std::to_string(py);
}

std::string Text(const ExactAnswer& a)
{
    return std::string(geometry::Describe(a.shape)) + ", " + std::string(geometry::Describe(a.region));
}

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The one-point forms at P, against the plain form.
void ExpectOnePointForms(const IntTriangle& t, std::int32_t px, std::int32_t py)
{
    const ExactAnswer expected = literal::ClassifyExactly(t, px, py);
    const ExactAnswer answer = geometry::ClassifyExactly(t, px, py);
    ASSERT_EQ(Text(answer), Text(expected)) << Text(t, px, py);
    ASSERT_EQ(geometry::InClosedTriangle(t[0], t[1], t[2], t[3], t[4], t[5], px, py),
              expected.InClosedTriangle())
        << Text(t, px, py);
    // The first stage in SSE2, as on a processor without AVX2.
    ASSERT_EQ(Text(geometry::ClassifyExactlyOnPath(t, px, py, BatchPath::Scalar)), Text(expected))
        << Text(t, px, py) << ", SSE2";
    ASSERT_EQ(geometry::InClosedTriangleOnPath(t[0], t[1], t[2], t[3], t[4], t[5], px, py, BatchPath::Scalar),
              expected.InClosedTriangle())
        << Text(t, px, py) << ", SSE2";
    ASSERT_EQ(
        geometry::InTopLeftTriangleOnPath(t[0], t[1], t[2], t[3], t[4], t[5], px, py, BatchPath::Scalar),
        geometry::InTopLeftTriangle(t[0], t[1], t[2], t[3], t[4], t[5], px, py))
        << Text(t, px, py) << ", SSE2";
}

// Both batch forms on both paths at the given points, against the plain form point by point.
void ExpectBatchForms(const IntTriangle& t, const std::vector<std::int32_t>& xs,
                      const std::vector<std::int32_t>& ys)
{
    for (const BatchPath path : {BatchPath::Fastest, BatchPath::Scalar}) {
        std::vector<ExactAnswer> out(xs.size());
        geometry::ClassifyBatch(t, xs, ys, out, path);
        for (std::size_t i = 0; i < xs.size(); ++i)
            ASSERT_EQ(Text(out[i]), Text(literal::ClassifyExactly(t, xs[i], ys[i])))
                << Text(t, xs[i], ys[i]) << ", point " << i << " of " << xs.size()
                << (path == BatchPath::Scalar ? ", scalar" : ", fastest");
    }
}

void ExpectRowForms(const IntTriangle& t, std::int32_t x0, std::int32_t y, std::size_t n)
{
    for (const BatchPath path : {BatchPath::Fastest, BatchPath::Scalar}) {
        std::vector<ExactAnswer> out(n);
        geometry::ClassifyRow(t, x0, y, out, path);
        for (std::size_t i = 0; i < n; ++i) {
            const auto x = static_cast<std::int32_t>(x0 + static_cast<std::int64_t>(i));
            ASSERT_EQ(Text(out[i]), Text(literal::ClassifyExactly(t, x, y)))
                << Text(t, x, y) << ", point " << i << " of a row of " << n
                << (path == BatchPath::Scalar ? ", scalar" : ", fastest");
        }
    }
}

struct NamedCase {
    const char* name;
    IntTriangle triangle;
    std::int32_t px, py;
};

constexpr IntTriangle kPixel{10, 10, 200, 50, 60, 180};
constexpr IntTriangle kClockwise{10, 10, 60, 180, 200, 50};
constexpr IntTriangle kCollinear{0, 0, 100, 100, 200, 200};
constexpr IntTriangle kQuadrant{0, 0, INT32_MAX, 0, 0, INT32_MAX};
constexpr IntTriangle kHuge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
constexpr IntTriangle kSliver{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 2};

const NamedCase kCases[] = {
    {"pixel_inside", kPixel, 80, 80},
    {"pixel_outside", kPixel, 300, 300},
    {"pixel_edge_AB", kPixel, 105, 30},
    {"pixel_edge_BC", kPixel, 186, 63},
    {"pixel_edge_CA", kPixel, 45, 129},
    {"pixel_vertex_A", kPixel, 10, 10},
    {"pixel_vertex_B", kPixel, 200, 50},
    {"pixel_vertex_C", kPixel, 60, 180},
    {"pixel_edge_line_beyond_vertex", kPixel, 295, 70},
    {"clockwise_inside", kClockwise, 80, 80},
    {"clockwise_edge_CA", kClockwise, 105, 30},
    {"clockwise_vertex_B", kClockwise, 60, 180},
    {"collinear_between", kCollinear, 50, 50},
    {"collinear_at_middle_vertex", kCollinear, 100, 100},
    {"collinear_beyond", kCollinear, 300, 300},
    {"collinear_off_line", kCollinear, 10, 50},
    {"collinear_middle_vertex_last", {0, 0, 200, 200, 100, 100}, 150, 150},
    {"two_coincident_on_edge", {0, 0, 0, 0, 10, 0}, 5, 0},
    {"two_coincident_at_vertex", {0, 0, 10, 0, 0, 0}, 0, 0},
    {"two_coincident_off_line", {0, 0, 10, 0, 0, 0}, 5, 1},
    {"coincident_at_vertex", {5, 5, 5, 5, 5, 5}, 5, 5},
    {"coincident_elsewhere", {5, 5, 5, 5, 5, 5}, 6, 5},
    // Either side of 2^30, where the batch forms' vertex offsets grow past 64 bits.
    {"below_2p30_inside", {0, 0, k30 - 1, 0, 0, k30 - 1}, 1, 1},
    {"below_2p30_hypotenuse", {0, 0, k30 - 1, 0, 0, k30 - 1}, k30 / 2, k30 / 2 - 1},
    {"at_2p30_hypotenuse", {0, 0, k30, 0, 0, k30}, k30 / 2, k30 / 2},
    {"at_2p30_just_outside", {0, 0, k30, 0, 0, k30}, k30 / 2, k30 / 2 + 1},
    {"at_minus_2p30_edge", {-k30, -k30, 0, -k30, -k30, 0}, -k30 / 2, -k30 / 2},
    {"below_minus_2p30_edge", {-k30 - 1, -k30 - 1, 0, -k30 - 1, -k30 - 1, 0}, -k30 / 2, -k30 / 2 - 1},
    {"narrow_triangle_point_at_2p30", {0, 0, 100, 0, 0, 100}, k30, 0},
    {"narrow_triangle_far_corner", {-k30, -k30, k30 - 1, -k30, -k30, k30 - 1}, INT32_MIN, INT32_MAX},
    {"narrow_collinear_point_on_line_far", {0, 0, 1, 1, 2, 2}, INT32_MAX, INT32_MAX},
    // The one-point forms take 64-bit products while the coordinates span less than 2^31 on
    // each axis: the non-negative 31-bit quadrant, where the products come closest to 2^63,
    // and a point one step beyond it.
    {"span_2p31_minus_1_inside", kQuadrant, 1, 1},
    {"span_2p31_minus_1_hypotenuse", kQuadrant, k30, k30 - 1},
    {"span_2p31_minus_1_just_outside", kQuadrant, k30, k30},
    {"span_2p31_minus_1_vertex_B", kQuadrant, INT32_MAX, 0},
    {"span_2p31_minus_1_hypotenuse_far_end", kQuadrant, 1, INT32_MAX - 1},
    {"span_2p31_left_of_A", kQuadrant, -1, 0},
    {"span_2p31_below_hypotenuse_end", kQuadrant, INT32_MAX, -1},
    // Either side of 2^31: the widest edges that still fit in 32 bits, and the whole plane.
    {"edge_vector_2p31_minus_1", {-k30, 0, k30 - 1, 0, 0, k30 - 1}, 0, 0},
    {"edge_vector_2p31", {-k30, 0, k30, 0, 0, k30}, 0, 0},
    {"edge_vector_minus_2p31_far_corner", {k30, 0, -k30, 0, 0, k30 - 1}, INT32_MIN, INT32_MIN},
    {"edge_vector_minus_2p31_other_corner", {k30, 0, -k30, 0, 0, k30 - 1}, INT32_MAX, INT32_MIN},
    {"edge_vector_2p31_minus_1_far_point", {-k30, -k30, k30 - 1, -k30, -k30, k30 - 1}, INT32_MAX, INT32_MIN},
    {"huge_inside", kHuge, -1, -1},
    {"huge_hypotenuse", kHuge, 0, -1},
    {"huge_just_outside", kHuge, 0, 0},
    {"huge_vertex_C", kHuge, INT32_MIN, INT32_MAX},
    {"huge_edge_CA", kHuge, INT32_MIN, 0},
    {"huge_collinear",
     {INT32_MIN, INT32_MIN, 0, 0, INT32_MAX - 1, INT32_MAX - 1},
     INT32_MAX - 1,
     INT32_MAX - 1},
    {"huge_collinear_beyond",
     {INT32_MIN, INT32_MIN, 0, 0, INT32_MAX - 1, INT32_MAX - 1},
     INT32_MAX,
     INT32_MAX},
    // Twice the area is -1, which doubles round to zero, as they do side B-C at (0, 0): the
    // one-point forms' first stage cannot tell, and the integers decide.
    {"sliver_area_rounds_to_zero", kSliver, 0, INT32_MIN},
    {"sliver_side_rounds_to_zero", kSliver, 0, 0},
    {"sliver_beside_vertex_C", kSliver, INT32_MAX - 1, INT32_MAX - 3},
    {"huge_coincident",
     {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN},
     INT32_MAX,
     INT32_MIN},
};

void PrintTo(const NamedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExactNamedCase : public testing::TestWithParam<NamedCase> {};

// The case's point and its neighbours, each in every lane of a vector and in the tail.
TEST_P(ExactNamedCase, EveryFormAgreesWithThePlainOne)
{
    const NamedCase& c = GetParam();
    std::vector<std::int32_t> xs, ys;
    for (std::int64_t dy = -1; dy <= 1; ++dy)
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            const std::int32_t x = Clamp32(c.px + dx), y = Clamp32(c.py + dy);
            ExpectOnePointForms(c.triangle, x, y);
            xs.push_back(x);
            ys.push_back(y);
        }
    ExpectBatchForms(c.triangle, {}, {});
    for (const std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 13u}) {
        for (std::size_t lane = 0; lane < n; ++lane) {
            std::vector<std::int32_t> bx(n, c.px + (c.px < INT32_MAX ? 1 : -1)), by(n, c.py);
            bx[lane] = c.px;
            ExpectBatchForms(c.triangle, bx, by);
        }
        const std::int64_t first = std::clamp<std::int64_t>(
            std::int64_t{c.px} - 3, INT32_MIN, std::int64_t{INT32_MAX} - static_cast<std::int64_t>(n) + 1);
        ExpectRowForms(c.triangle, static_cast<std::int32_t>(first), c.py, n);
    }
    ExpectBatchForms(c.triangle, xs, ys);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExactNamedCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NamedCase>& row) {
                             return std::string(row.param.name);
                         });

// Seeded cases of every kind: triangles and points at pixel size, within 2^29, across the
// whole 32-bit plane and across its non-negative quadrant, points on and beside the edges, and
// degenerate triangles.
class RandomCases {
public:
    explicit RandomCases(std::uint64_t seed) : random_(seed) {}

    struct Bounds {
        std::int32_t low, high;
    };

    std::int32_t Coordinate(Bounds bounds)
    {
        return std::uniform_int_distribution<std::int32_t>(bounds.low, bounds.high)(random_);
    }

    Bounds Bound(int kind) const
    {
        constexpr Bounds kBounds[] = {
            {-1000, 1000}, {-(1 << 29), 1 << 29}, {INT32_MIN, INT32_MAX}, {-16, 16}, {0, INT32_MAX}};
        return kBounds[kind % 5];
    }

    IntTriangle Triangle(int kind)
    {
        const Bounds bound = Bound(kind);
        IntTriangle t{};
        for (std::int32_t& v : t)
            v = Coordinate(bound);
        switch (std::uniform_int_distribution<int>(0, 9)(random_)) {
        case 0: // collinear: C = A + m (B - A) where it fits
        {
            const std::int64_t m = std::uniform_int_distribution<int>(-2, 3)(random_);
            const std::int64_t cx = t[0] + m * (std::int64_t{t[2]} - t[0]),
                               cy = t[1] + m * (std::int64_t{t[3]} - t[1]);
            if (cx == Clamp32(cx) && cy == Clamp32(cy)) {
                t[4] = static_cast<std::int32_t>(cx);
                t[5] = static_cast<std::int32_t>(cy);
            }
            break;
        }
        case 1: // two vertices coincide
            t[2] = t[0];
            t[3] = t[1];
            break;
        case 2: // all three coincide
            t = {t[0], t[1], t[0], t[1], t[0], t[1]};
            break;
        default:
            break;
        }
        return t;
    }

    // Anywhere near the triangle, at a vertex, on an edge's line near the edge, beside it, or
    // off it by the least nonzero cross product: with 32-bit coordinates, that is where
    // rounded arithmetic would get the side wrong.
    std::pair<std::int32_t, std::int32_t> Point(const IntTriangle& t, int kind)
    {
        const int where = std::uniform_int_distribution<int>(0, 4)(random_);
        const std::size_t edge = std::uniform_int_distribution<std::size_t>(0, 2)(random_);
        const std::int64_t ux = t[2 * edge], uy = t[2 * edge + 1];
        if (where == 0)
            return {Coordinate(Bound(kind)), Coordinate(Bound(kind))};
        if (where == 1)
            return {static_cast<std::int32_t>(ux), static_cast<std::int32_t>(uy)};
        const std::size_t next = (edge + 1) % 3;
        std::int64_t ex = t[2 * next] - ux, ey = t[2 * next + 1] - uy;
        const std::int64_t g = std::gcd(ex, ey);
        if (g > 0) { // lattice points of the edge's line: U + k (E / g)
            ex /= g;
            ey /= g;
        }
        const std::int64_t k = std::uniform_int_distribution<std::int64_t>(-2, g + 2)(random_);
        std::int64_t dx = 0, dy = 0;
        if (where == 3) {
            dx = std::uniform_int_distribution<std::int64_t>(-1, 1)(random_);
            dy = std::uniform_int_distribution<std::int64_t>(-1, 1)(random_);
        } else if (where == 4 && g > 0) {
            // dx ey - dy ex = 1 (Bezout): the product is then g, or -g the other way round.
            const auto [a, b] = Bezout(ey, ex);
            dx = a;
            dy = -b;
            if (std::uniform_int_distribution<int>(0, 1)(random_) == 1)
                dx = -dx, dy = -dy;
        }
        return {Clamp32(ux + k * ex + dx), Clamp32(uy + k * ey + dy)};
    }

    // a, b with a p + b q = 1, for p and q with no common factor (|p|, |q| < 2^33).
    static std::pair<std::int64_t, std::int64_t> Bezout(std::int64_t p, std::int64_t q)
    {
        std::int64_t r0 = p, r1 = q, a0 = 1, a1 = 0, b0 = 0, b1 = 1;
        while (r1 != 0) {
            const std::int64_t quotient = r0 / r1;
            r0 = std::exchange(r1, r0 - quotient * r1);
            a0 = std::exchange(a1, a0 - quotient * a1);
            b0 = std::exchange(b1, b0 - quotient * b1);
        }
        return r0 < 0 ? std::pair{-a0, -b0} : std::pair{a0, b0};
    }

    std::mt19937_64& Random() { return random_; }

private:
    std::mt19937_64 random_;
};

TEST(ExactClassify, AgreesWithThePlainFormOnSeededCases)
{
    RandomCases cases(20261215);
    std::map<std::string, int> reached; // by answer, so that a generator gone blind shows
    for (int i = 0; i < kRandomCases; ++i) {
        const IntTriangle t = cases.Triangle(i);
        const auto [px, py] = cases.Point(t, i);
        ExpectOnePointForms(t, px, py);
        if (testing::Test::HasFatalFailure())
            return;
        ++reached[Text(literal::ClassifyExactly(t, px, py))];
    }
    using geometry::Region;
    using geometry::Shape;
    // Not collinear on C-A: of three points on a line, A-B and B-C cover the segment C-A.
    const ExactAnswer kMustReach[] = {
        {Shape::Proper, Region::Inside},      {Shape::Proper, Region::Outside},
        {Shape::Proper, Region::EdgeAB},      {Shape::Proper, Region::EdgeBC},
        {Shape::Proper, Region::EdgeCA},      {Shape::Proper, Region::VertexA},
        {Shape::Proper, Region::VertexB},     {Shape::Proper, Region::VertexC},
        {Shape::Collinear, Region::EdgeAB},   {Shape::Collinear, Region::EdgeBC},
        {Shape::Collinear, Region::VertexA},  {Shape::Collinear, Region::VertexB},
        {Shape::Collinear, Region::VertexC},  {Shape::Collinear, Region::Outside},
        {Shape::Coincident, Region::VertexA}, {Shape::Coincident, Region::Outside},
    };
    for (const ExactAnswer& answer : kMustReach)
        EXPECT_GE(reached[Text(answer)], kRandomCases / 1000) << Text(answer);
}

TEST(ExactBatch, AgreesWithThePlainFormOnSeededCases)
{
    RandomCases cases(7);
    for (int i = 0; i < kRandomCases / 100; ++i) {
        const IntTriangle t = cases.Triangle(i);
        const auto n = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 41)(cases.Random()));
        std::vector<std::int32_t> xs, ys;
        for (std::size_t k = 0; k < n; ++k) {
            const auto [x, y] = cases.Point(t, i);
            xs.push_back(x);
            ys.push_back(y);
        }
        ExpectBatchForms(t, xs, ys);
        // A row through one of those points, sometimes ending at the largest x.
        const auto [x, y] = cases.Point(t, i);
        const std::int64_t first = i % 10 == 0 ? std::int64_t{INT32_MAX} - static_cast<std::int64_t>(n) + 1
                                               : std::max<std::int64_t>(std::int64_t{x} - 20, INT32_MIN);
        ExpectRowForms(t,
                       Clamp32(std::min<std::int64_t>(first, std::int64_t{INT32_MAX} -
                                                                 static_cast<std::int64_t>(n) + 1)),
                       y, n);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ExactBatch, RejectsSpansOfDifferentLengths)
{
    const std::vector<std::int32_t> xs(5), ys(4);
    std::vector<ExactAnswer> out(5);
    EXPECT_THROW(geometry::ClassifyBatch(kPixel, xs, ys, out), std::invalid_argument);
}

TEST(ExactRow, EndsAtTheLargestXButNotBeyond)
{
    std::vector<ExactAnswer> out(9);
    EXPECT_NO_THROW(geometry::ClassifyRow(kPixel, INT32_MAX - 8, 0, out));
    EXPECT_EQ(Text(out.back()), Text(literal::ClassifyExactly(kPixel, INT32_MAX, 0)));
    EXPECT_THROW(geometry::ClassifyRow(kPixel, INT32_MAX - 7, 0, out), std::out_of_range);
}

} // namespace

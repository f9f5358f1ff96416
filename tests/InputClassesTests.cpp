#include "analysis/InputClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

using analysis::Case;
using analysis::InputClass;
using analysis::IntPoint;
using geometry::IntTriangle;

using Wide = __int128;

constexpr std::uint64_t kSeeds[] = {0, 1, 20261215, UINT64_MAX};
constexpr std::uint64_t kCasesPerSeed = 3000;

IntPoint VertexOf(const IntTriangle& t, int v)
{
    return {t[static_cast<std::size_t>(2 * v)], t[static_cast<std::size_t>(2 * v + 1)]};
}

Wide Cross(IntPoint u, IntPoint v, IntPoint p)
{
    return (Wide{p.x} - u.x) * (Wide{v.y} - u.y) - (Wide{p.y} - u.y) * (Wide{v.x} - u.x);
}

Wide Gcd(Wide a, Wide b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Wide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

std::string Text(Wide v)
{
    return std::to_string(static_cast<long long>(v)); // every value checked here fits
}

std::string Text(const Case& c)
{
    std::ostringstream s;
    s << "triangle";
    for (std::int32_t v : c.triangle)
        s << ' ' << v;
    s << ", points";
    for (const IntPoint& p : c.points)
        s << " (" << p.x << ',' << p.y << ')';
    return s.str();
}

// What each class claims of its case `index`.
using Claim = void (*)(const Case& c, std::uint64_t index);

void PixelClaim(const Case& c, std::uint64_t)
{
    auto inArea = [](IntPoint p) {
        return p.x >= 0 && p.x < analysis::kPixelWidth && p.y >= 0 && p.y < analysis::kPixelHeight;
    };
    for (int v = 0; v < 3; ++v)
        EXPECT_TRUE(inArea(VertexOf(c.triangle, v))) << Text(c);
    for (const IntPoint& p : c.points)
        EXPECT_TRUE(inArea(p)) << Text(c);
}

void NearEdgeClaim(const Case& c, std::uint64_t index)
{
    const int e = analysis::NearEdgeEdge(index);
    const IntPoint u = VertexOf(c.triangle, e), v = VertexOf(c.triangle, (e + 1) % 3);
    const Wide g = Gcd(Wide{v.x} - u.x, Wide{v.y} - u.y);
    ASSERT_GT(g, 0) << Text(c);
    const Wide length2 = (Wide{v.x} - u.x) * (Wide{v.x} - u.x) + (Wide{v.y} - u.y) * (Wide{v.y} - u.y);
    for (std::size_t j = 0; j < c.points.size(); ++j) {
        const IntPoint p = c.points[j];
        EXPECT_EQ(Text(Cross(u, v, p)), Text(analysis::kNearEdgeMultiples[j] * g))
            << "point " << j << ": " << Text(c);
        const Wide along = (Wide{p.x} - u.x) * (Wide{v.x} - u.x) + (Wide{p.y} - u.y) * (Wide{v.y} - u.y);
        EXPECT_TRUE(along >= 0 && along <= length2) << "point " << j << " not over the edge: " << Text(c);
    }
}

void VertexClaim(const Case& c, std::uint64_t)
{
    for (const IntPoint& p : c.points) {
        const geometry::Region r = geometry::ClassifyExactly(c.triangle, p.x, p.y).region;
        EXPECT_TRUE(r == geometry::Region::VertexA || r == geometry::Region::VertexB ||
                    r == geometry::Region::VertexC)
            << Text(c);
    }
}

void SliverClaim(const Case& c, std::uint64_t)
{
    // Straight from the definition: some edge U->V with the third vertex W 1..3 rows off its line.
    bool sliver = false;
    for (int e = 0; e < 3; ++e) {
        const IntPoint u = VertexOf(c.triangle, e), v = VertexOf(c.triangle, (e + 1) % 3),
                       w = VertexOf(c.triangle, (e + 2) % 3);
        const Wide g = Gcd(Wide{v.x} - u.x, Wide{v.y} - u.y), cross = Cross(u, v, w);
        const Wide rows = g == 0 ? 0 : (cross < 0 ? -cross : cross) / g;
        sliver = sliver || (rows >= 1 && rows <= analysis::kSliverRows);
    }
    EXPECT_TRUE(sliver) << Text(c);
    const Wide rows = analysis::SliverRows(c.triangle);
    EXPECT_TRUE(rows >= 1 && rows <= analysis::kSliverRows) << Text(rows) << " rows: " << Text(c);
}

void DegenerateClaim(const Case& c, std::uint64_t index)
{
    const geometry::Shape shape = geometry::ClassifyExactly(c.triangle, 0, 0).shape;
    EXPECT_EQ(geometry::Describe(shape),
              geometry::Describe(index % 4 == 0 ? geometry::Shape::Coincident : geometry::Shape::Collinear))
        << Text(c);
    if (index % 4 == 0)
        return;
    // Two coincident vertices and a third, or three distinct ones: the third strictly between
    // the others or beyond them, never on one of them.
    const IntPoint a = VertexOf(c.triangle, 0), b = VertexOf(c.triangle, 1), d = VertexOf(c.triangle, 2);
    const int coincident = (a == b) + (b == d) + (d == a);
    EXPECT_EQ(coincident, index % 4 == 1 ? 1 : 0) << Text(c);
    // The points named "on the line" are on it: on the line of every edge that has one.
    for (std::size_t j = 0; j < c.points.size(); ++j) {
        if (j % 4 != 1 && j % 4 != 2)
            continue;
        for (int e = 0; e < 3; ++e)
            EXPECT_EQ(Text(Cross(VertexOf(c.triangle, e), VertexOf(c.triangle, (e + 1) % 3), c.points[j])),
                      "0")
                << "point " << j << ": " << Text(c);
    }
}

void LargeClaim(const Case& c, std::uint64_t)
{
    auto nearEnd = [](std::int32_t v) {
        return std::int64_t{v} - INT32_MIN <= analysis::kCornerReach ||
               std::int64_t{INT32_MAX} - v <= analysis::kCornerReach;
    };
    for (int v = 0; v < 3; ++v) {
        const IntPoint p = VertexOf(c.triangle, v);
        EXPECT_TRUE(nearEnd(p.x) && nearEnd(p.y)) << Text(c);
    }
    // Half the points anywhere in the plane, so that the class is not only its corners.
    const auto farFromCorners = std::count_if(c.points.begin(), c.points.end(),
                                              [&](const IntPoint& p) { return !nearEnd(p.x) || !nearEnd(p.y); });
    EXPECT_GE(farFromCorners, 1) << Text(c);
}

struct ClassRow {
    const char* name;
    Claim claim;
    std::uint64_t fingerprint; // of cases 0..999 of seed 1: a silent change of a generator shows
};

const ClassRow kRows[] = {
    {"pixel", &PixelClaim, 11330322986474555361u},
    {"random", nullptr, 1423661888290840394u},
    {"near-edge", &NearEdgeClaim, 7167607442819980302u},
    {"vertex", &VertexClaim, 15996013437853160953u},
    {"sliver", &SliverClaim, 2266940608274900754u},
    {"degenerate", &DegenerateClaim, 9594877520091563699u},
    {"large", &LargeClaim, 3327524254522125613u},
};

void PrintTo(const ClassRow& row, std::ostream* out)
{
    *out << row.name;
}

class InputClassTest : public testing::TestWithParam<ClassRow> {
protected:
    const InputClass& Class() const
    {
        const InputClass* c = analysis::FindInputClass(GetParam().name);
        EXPECT_NE(c, nullptr);
        return *c;
    }
};

TEST_P(InputClassTest, EveryCaseIsWhatTheClassClaims)
{
    if (GetParam().claim == nullptr)
        GTEST_SKIP() << "uniform over the plane: see RandomSpansThePlane";
    const InputClass& c = Class();
    for (std::uint64_t seed : kSeeds)
        for (std::uint64_t i = 0; i < kCasesPerSeed; ++i) {
            GetParam().claim(c.generate(seed, i), i);
            if (HasFailure())
                return; // one case shows the fault
        }
}

TEST_P(InputClassTest, SameSeedAndIndexGiveTheSameCase)
{
    const InputClass& c = Class();
    for (std::uint64_t seed : kSeeds) {
        const Case first = c.generate(seed, 7);
        c.generate(seed, 8);
        c.generate(seed + 1, 7);
        EXPECT_EQ(c.generate(seed, 7), first);
        EXPECT_NE(c.generate(seed, 8), first);
    }
}

TEST_P(InputClassTest, FixedSeedGivesFixedCases)
{
    const InputClass& c = Class();
    std::uint64_t hash = 14695981039346656037u; // FNV-1a over every coordinate
    auto mix = [&](std::int32_t v) {
        for (int b = 0; b < 4; ++b) {
            hash ^= (static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF;
            hash *= 1099511628211u;
        }
    };
    for (std::uint64_t i = 0; i < 1000; ++i) {
        const Case k = c.generate(1, i);
        for (std::int32_t v : k.triangle)
            mix(v);
        for (const IntPoint& p : k.points) {
            mix(p.x);
            mix(p.y);
        }
    }
    EXPECT_EQ(hash, GetParam().fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Classes, InputClassTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<ClassRow>& row) {
                             std::string name = row.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(InputClasses, EachClassHasARowAndUnknownNamesNone)
{
    ASSERT_EQ(analysis::InputClasses().size(), std::size(kRows));
    for (const InputClass& c : analysis::InputClasses()) {
        EXPECT_EQ(analysis::FindInputClass(c.name), &c);
        EXPECT_TRUE(std::any_of(std::begin(kRows), std::end(kRows), [&](const ClassRow& r) {
            return r.name == c.name;
        })) << c.name;
        EXPECT_FALSE(c.description.empty());
    }
    EXPECT_EQ(analysis::FindInputClass("pixels"), nullptr);
}

TEST(InputClasses, RandomSpansThePlane)
{
    const InputClass* c = analysis::FindInputClass("random");
    ASSERT_NE(c, nullptr);
    bool low = false, high = false;
    for (std::uint64_t i = 0; i < 100; ++i)
        for (std::int32_t v : c->generate(1, i).triangle) {
            low = low || v < -(1 << 30);
            high = high || v > (1 << 30);
        }
    EXPECT_TRUE(low && high);
}

struct SliverRowsCase {
    const char* name;
    IntTriangle triangle;
    int rows;
};

const SliverRowsCase kSliverRowsCases[] = {
    {"one_row_over_long_edge", {0, 0, 10, 0, 5, 1}, 1},
    {"three_rows_by_gcd", {0, 0, 300, 200, 3, 3}, 3}, // |cross| = 300*3 - 200*3 = 300, gcd 100
    {"four_rows", {0, 0, 10, 0, 5, 4}, 4},
    {"primitive_edges", {0, 0, 7, 3, 2, 5}, 29}, // every gcd is 1: rows = twice the area
    {"collinear", {0, 0, 2, 2, 5, 5}, 0},
    {"coincident", {4, 4, 4, 4, 4, 4}, 0},
    {"corners", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN + 1}, 1},
};

class SliverRowsTest : public testing::TestWithParam<SliverRowsCase> {};

TEST_P(SliverRowsTest, CountsRowsFromTheEdgeWithMostLatticePoints)
{
    EXPECT_EQ(Text(analysis::SliverRows(GetParam().triangle)), std::to_string(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(Cases, SliverRowsTest, testing::ValuesIn(kSliverRowsCases),
                         [](const testing::TestParamInfo<SliverRowsCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

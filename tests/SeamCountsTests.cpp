// Counting seams: a hand-made pair shows each rule's fault by design, and on the seam classes
// the top-left method claims every point once while the closed exact answer overlaps.

#include "analysis/SeamCounts.h"
#include "analysis/Threads.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using analysis::SeamCounts;

// Two triangles on the shared edge (0,0)-(8,8), the first turning one way from it and the
// second the same way from the other side: points on the edge, and one inside each.
analysis::IntSeam HandMadePair(std::uint64_t, std::uint64_t)
{
    analysis::IntSeam mesh;
    mesh.triangles[0] = {0, 0, 8, 8, 0, 8};
    mesh.triangles[1] = {8, 8, 0, 0, 8, 0};
    mesh.count = 2;
    mesh.points = {{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {1, 5}, {5, 1}}};
    return mesh;
}

analysis::Case FirstOfPair(std::uint64_t seed, std::uint64_t index)
{
    const analysis::IntSeam mesh = HandMadePair(seed, index);
    return {mesh.triangles[0], mesh.points};
}

const analysis::InputClass kPair{"pair", "a hand-made pair", &FirstOfPair, &HandMadePair};

SeamCounts CountOne(const char* method, const analysis::InputClass& c = kPair, std::int64_t cases = 1)
{
    const analysis::Method* m = analysis::FindMethod(method);
    EXPECT_NE(m, nullptr) << method;
    const std::vector<const analysis::Method*> methods{m};
    return analysis::CountSeams(c, methods, 1, cases).at(0);
}

struct RuleCase {
    const char* method;
    SeamCounts counts; // points, cracks, overlaps, watertight
};

// Six points on the shared edge, two inside: closed overlaps on the edge, open cracks there,
// top-left claims each once.
const RuleCase kRules[] = {
    {"exact", {8, 0, 6, 2}},
    {"cgal", {8, 0, 6, 2}},
    {"boost-within", {8, 6, 0, 2}},
    {"topleft", {8, 0, 0, 8}},
};

class SeamRule : public testing::TestWithParam<RuleCase> {};

TEST_P(SeamRule, OnAHandMadePair)
{
    EXPECT_EQ(CountOne(GetParam().method), GetParam().counts);
}

INSTANTIATE_TEST_SUITE_P(Methods, SeamRule, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<RuleCase>& row) {
                             std::string name = row.param.method;
                             std::erase(name, '-');
                             return name;
                         });

TEST(SeamCounts, ClassesWithoutMeshesCountNothing)
{
    const analysis::Method* exact = analysis::FindMethod("exact");
    const std::vector<const analysis::Method*> methods{exact};
    EXPECT_FALSE(analysis::HasSeams(*analysis::FindInputClass("pixel")));
    EXPECT_TRUE(analysis::CountSeams(*analysis::FindInputClass("pixel"), methods, 1, 10).empty());
}

class SeamClassCounts : public testing::TestWithParam<const char*> {};

TEST_P(SeamClassCounts, TopLeftIsWatertightAndTheClosedTriangleOverlaps)
{
    const analysis::InputClass& c = *analysis::FindInputClass(GetParam());
    constexpr std::int64_t kCases = 4000;
    const SeamCounts topLeft = CountOne("topleft", c, kCases);
    EXPECT_EQ(topLeft.points, kCases * static_cast<std::int64_t>(analysis::kPointsPerCase));
    EXPECT_TRUE(topLeft.Watertight()) << topLeft.cracks << " cracks, " << topLeft.overlaps << " overlaps";
    // Points 0 and 7 are on a shared edge or the fan's vertex: the closed triangle claims them
    // twice or more, and the points beside the edge once.
    const SeamCounts closed = CountOne("exact", c, kCases);
    EXPECT_EQ(closed.cracks, 0);
    EXPECT_EQ(closed.overlaps, kCases * 2);
    const SeamCounts open = CountOne("boost-within", c, kCases);
    EXPECT_EQ(open.overlaps, 0);
    EXPECT_GT(open.cracks, 0);
}

TEST_P(SeamClassCounts, TheSameForAnyNumberOfThreads)
{
    const analysis::InputClass& c = *analysis::FindInputClass(GetParam());
    std::vector<const analysis::Method*> methods;
    for (const analysis::Method& m : analysis::AllMethods())
        methods.push_back(&m);
    const auto one = analysis::WithThreads(1, [&] { return analysis::CountSeams(c, methods, 3, 1500); });
    const auto four = analysis::WithThreads(4, [&] { return analysis::CountSeams(c, methods, 3, 1500); });
    EXPECT_EQ(one, four);
}

INSTANTIATE_TEST_SUITE_P(Classes, SeamClassCounts, testing::Values("seam", "seam-real"),
                         [](const testing::TestParamInfo<const char*>& row) {
                             std::string name = row.param;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace

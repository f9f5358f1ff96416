// Rules of agree's tally that no pinned output reaches: the boundary rule of an open method, and
// the interior points of the thinnest triangles that have any.

#include "analysis/Agree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using analysis::PointClass;

const analysis::Method& MethodNamed(std::string_view name)
{
    for (const analysis::Method& m : analysis::AllMethods())
        if (m.name == name)
            return m;
    throw std::invalid_argument("no method " + std::string(name));
}

analysis::AgreeResult Agree(std::int64_t range, std::string_view method)
{
    analysis::AgreeOptions o;
    o.triangles = 300;
    o.points = 40;
    o.range = range;
    o.seed = 9;
    o.threads = 1;
    o.methods = {&MethodNamed(method)};
    return analysis::RunAgree(o);
}

// Boost's within counts the boundary outside, and is exact on small integers: every answer,
// edge and vertex points included, agrees with the exact one under its own rule.
TEST(Agree, AnOpenMethodAgreesWhenItCallsTheBoundaryOutside)
{
    const analysis::AgreeResult result = Agree(1000, "boost-within");
    for (const PointClass c :
         {PointClass::Interior, PointClass::Exterior, PointClass::Edge, PointClass::Vertex}) {
        const analysis::Tally& t = result.at(0)[static_cast<std::size_t>(c)];
        EXPECT_GT(t.answers.Points(), 0) << analysis::kClassNames[static_cast<std::size_t>(c)];
        EXPECT_EQ(t.agree, t.answers.Points()) << analysis::kClassNames[static_cast<std::size_t>(c)];
    }
}

// Vertices in 0..2: no triangle is more than two lattice rows tall, and those that hold a
// lattice point strictly inside, such as (0,0) (2,1) (1,2) around (1,1), still give it.
TEST(Agree, TrianglesTwoRowsTallStillGiveTheirInteriorPoints)
{
    const analysis::AgreeResult result = Agree(3, "exact");
    const analysis::Tally& interior = result.at(0)[static_cast<std::size_t>(PointClass::Interior)];
    EXPECT_GT(interior.answers.Points(), 0);
    EXPECT_EQ(interior.agree, interior.answers.Points());
}

// The tallies count what the method answered, not whether it was right: the exact method says
// outside at the exterior points and inside at all others, and agrees at every one of them.
TEST(Agree, TalliesCountTheAnswersGiven)
{
    const analysis::AgreeResult result = Agree(1000, "exact");
    for (const PointClass c :
         {PointClass::Interior, PointClass::Exterior, PointClass::Edge, PointClass::Vertex}) {
        const analysis::Tally& t = result.at(0)[static_cast<std::size_t>(c)];
        const auto said = c == PointClass::Exterior ? analysis::Answer::Outside : analysis::Answer::Inside;
        EXPECT_GT(t.answers[said], 0) << analysis::kClassNames[static_cast<std::size_t>(c)];
        EXPECT_EQ(t.answers[said], t.answers.Points()) << analysis::kClassNames[static_cast<std::size_t>(c)];
        EXPECT_EQ(t.agree, t.answers.Points()) << analysis::kClassNames[static_cast<std::size_t>(c)];
    }
}

// An error is neither agreement nor disagreement: the lines test fails at coincident vertices,
// and every point is counted once, as agreeing, disagreeing or as its error.
TEST(Agree, EveryPointIsAgreementDisagreementOrAnError)
{
    const analysis::AgreeResult result = Agree(1000, "lines");
    std::int64_t errors = 0;
    for (const analysis::Tally& t : result.at(0)) {
        EXPECT_EQ(t.agree + t.disagree + t.answers.Errors(), t.answers.Points());
        EXPECT_EQ(t.agree + t.disagree,
                  t.answers[analysis::Answer::Inside] + t.answers[analysis::Answer::Outside]);
        errors += t.answers.Errors();
    }
    EXPECT_GT(errors, 0) << "the lines test no longer fails here: choose a run where it does";
}

} // namespace

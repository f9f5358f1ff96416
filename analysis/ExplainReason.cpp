/*
 * Puts into one sentence why a test's answer differs from the exact one, or why its steps cannot
 * be followed. Reason tries the possible causes in a fixed order and returns the first that
 * applies: conversion of the inputs to float, a non-finite value, rounding in the deciding
 * comparison, the test's own rule, and last the bare comparison. It reads the explanation's
 * `unexplained` text, so that must be filled in beforehand. The helpers work from recorded steps
 * and comparisons, found by label, subject and position, and recompute none of the test's
 * arithmetic.
 */
#include "ExplainParts.h"

#include <cmath>

namespace analysis {

using namespace explain;

namespace {

using geometry::Outcome;

// Any region not listed falls to the default and is called an edge point, so a new region that is
// no edge needs its own case.
std::string_view PointText(geometry::Region region)
{
    switch (region) {
    case geometry::Region::Inside:
        return "an inside point";
    case geometry::Region::Outside:
        return "an outside point";
    case geometry::Region::VertexA:
    case geometry::Region::VertexB:
    case geometry::Region::VertexC:
        return "a vertex";
    default:
        return "an edge point";
    }
}

// "d1", "d1 and d3", "d1, d2 and d3"
std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    // The first name is tested for before the last, so that a single name, which is both, gets no
    // separator.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string_view IsOrAre(std::size_t count)
{
    return count == 1 ? "is" : "are";
}

std::string_view WhereText(Where where)
{
    return where == Where::Inside ? "inside" : where == Where::Outside ? "outside" : "on the boundary";
}

// Indexed by edge as well: edge i runs from name i to name (i + 1) % 3, so edge 2 is C->A.
const char* const kVertexNames[3] = {"A", "B", "C"};

// The side test's own rule at a zero: 0 counts as >= 0.
std::string SidesReason(const TestExplanation& e, const Explanation& x, const std::string& called)
{
    // Only the steps labelled exactly "d1", "d2" or "d3" are read; renaming those labels would
    // leave both lists empty and silently drop this reason.
    std::vector<std::string> zeros, negatives;
    for (const Block& block : e.blocks)
        for (const Step& step : block.steps)
            if (step.label == "d1" || step.label == "d2" || step.label == "d3") {
                if (step.value == 0)
                    zeros.push_back(step.label);
                else if (step.value < 0)
                    negatives.push_back(step.label);
            }
    if (zeros.size() == 3)
        return "d1, d2 and d3 are all 0: P is on the line of A, B and C, and the test counts 0 as >= 0, so " +
               std::string(PointText(x.exact.region)) + " is called inside";
    // An empty text sends Reason on to its general sentence about the deciding comparison. What
    // remains below is a mix such as d1 = 0 with d2 and d3 negative.
    if (zeros.empty() || e.outcome != Outcome::Outside)
        return {};
    return Listed(zeros) + " " + std::string(IsOrAre(zeros.size())) + " exactly 0: P is " +
           std::string(geometry::Describe(x.exact.region)) + "; the test counts 0 as >= 0 while " +
           Listed(negatives) + " " + std::string(IsOrAre(negatives.size())) + " < 0, so " +
           std::string(PointText(x.exact.region)) + " is called " + called;
}

// The line-crossing test's own rule: every edge the ray meets at k in [0, 1] is a crossing,
// so a ray through a vertex is counted on both its edges.
std::string LinesReason(const TestExplanation& e, const Explanation& x, const std::string& called)
{
    std::vector<std::string> crossed;
    std::vector<int> vertices; // the vertex each crossing is at, -1 for none
    for (int edge = 0; edge < 3; ++edge) {
        std::vector<const TestComparison*> own;
        for (const TestComparison& c : e.comparisons)
            if (c.subject == edge)
                own.push_back(&c);
        // Position carries the meaning: the edge's first comparison holds x, the second k, and the
        // third settles the crossing. An edge with fewer than three recorded is taken as not
        // crossed; the results of the first two are not looked at.
        if (own.size() != 3 || !own.back()->result)
            continue;
        const std::string name = std::string(kVertexNames[edge]) + "->" + kVertexNames[(edge + 1) % 3];
        const long double k = own[1]->value, at = own[0]->value;
        int vertex = -1;
        std::string detail;
        // Tested before k, so a crossing at P itself keeps vertex -1 and never joins the
        // shared-vertex wording, even where k is 0 or 1.
        if (at == 0)
            detail = " at P itself (x = 0)";
        else if (k == 0)
            vertex = edge;
        else if (k == 1)
            vertex = (edge + 1) % 3;
        if (vertex >= 0)
            detail =
                std::string(" at vertex ") + kVertexNames[vertex] + " (k = " + (k == 0 ? "0" : "1") + ")";
        crossed.push_back(name + detail);
        vertices.push_back(vertex);
    }
    std::string text;
    // A ray through B meets A->B at k = 1, giving (0 + 1) % 3 = 1, and B->C at k = 0, giving 1
    // too: equal indices show one vertex counted twice.
    if (vertices.size() == 2 && vertices[0] >= 0 && vertices[0] == vertices[1])
        text = std::string("the ray from P towards +X passes through vertex ") + kVertexNames[vertices[0]] +
               " and is counted crossing both of its edges, " + Listed(crossed);
    else
        text = "the ray from P towards +X is counted crossing " +
               (crossed.empty() ? "no edge" : Listed(crossed));
    const std::size_t n = crossed.size();
    return text + "; " +
           (n == 1   ? "one crossing means inside"
            : n == 0 ? "no crossing means outside"
                     : "two crossings mean outside") +
           ", so " + std::string(PointText(x.exact.region)) + " is called " + called;
}

} // namespace

namespace explain {

// Why the test's answer is not the exact one, or empty when it is.
std::string Reason(const TestExplanation& e, const Explanation& x, std::optional<Where> floatWhere)
{
    // A reason already set is kept, and a test stopped by a floating-point error has no inside or
    // outside answer to compare, so its reason is returned even if empty.
    if (!e.reason.empty() || e.outcome == Outcome::DivisionByZero || e.outcome == Outcome::InvalidOperation)
        return e.reason;
    const bool inside = e.outcome == Outcome::Inside;
    if (inside == x.exact.InClosedTriangle())
        return {};
    const std::string called = inside ? "inside" : "outside";
    const Where intWhere = WhereOf(x.exact.region);
    if (!floatWhere) // the steps are not shown: unexplained says why
        return "rounded to float, a coordinate becomes an infinity: P has no place, so the conversion, not "
               "the test's arithmetic, decides";
    if (IsInputRounding(intWhere, floatWhere)) {
        // The boundary counts as inside here as well. With the floats on the boundary, "inside" is
        // right for them and "outside" adds the closing remark.
        const bool rightForFloats = inside == (*floatWhere != Where::Outside);
        return "rounded to float, the inputs put P " + std::string(WhereText(*floatWhere)) + " where the " +
               (x.fromDoubles ? "doubles" : "integers") + " put it " + std::string(WhereText(intWhere)) +
               ": the conversion moved it, not the test's arithmetic" +
               (rightForFloats ? "" : ", and the answer is wrong even for the float inputs");
    }
    // Must come before the deciding comparison is read, since its value may come from steps that
    // do not model what the test did.
    if (!e.unexplained.empty())
        return "its arithmetic meets an infinity or a NaN, which the steps do not follow";
    if (e.deciding) {
        const TestComparison& c = e.comparisons[*e.deciding];
        if (RoundingDecided(c)) {
            const std::string& threshold = c.thresholdText;
            // Exact values are in lowest terms, so den == 1 means an integer; a fractional
            // threshold such as 0.01 never matches and gets the above or below wording. Against
            // threshold 0, a value of 0 was made exactly 0, a value of -2 for exact 0 was moved
            // off it, and a value of 4 for exact -7 was put above it.
            const bool exactAtThreshold = c.exact->den == 1 && static_cast<Ext>(c.exact->num) == c.threshold;
            const std::string how = c.value == c.threshold ? "rounding made it exactly " + threshold
                                    : exactAtThreshold
                                        ? "rounding moved it off " + threshold
                                        : std::string("rounding put it ") +
                                              (c.value > c.threshold ? "above " : "below ") + threshold;
            return c.quantity + " is " + DecimalText(c.value, c.precision) + " but exactly " +
                   ExactText(*c.exact) + ": " + how + ", so " + std::string(PointText(x.exact.region)) +
                   " is called " + called;
        }
    }
    // Reached when neither conversion nor rounding explains the answer, which leaves the way the
    // test treats zeros or counts crossings.
    std::string own;
    if (e.id == "sides")
        own = SidesReason(e, x, called);
    else if (e.id == "lines")
        own = LinesReason(e, x, called);
    if (!own.empty())
        return own;
    if (!e.deciding)
        return {};
    const TestComparison& c = e.comparisons[*e.deciding];
    return c.text + " is " + (c.result ? "true" : "false") + " for " + c.quantity + " = " +
           DecimalText(c.value, c.precision) + (c.exact ? " (exactly " + ExactText(*c.exact) + ")" : "") +
           ", so " + std::string(PointText(x.exact.region)) + " is called " + called;
}

// Why a test's steps cannot be followed here, or empty: they model the tests' finite arithmetic,
// and an infinity or a NaN (an input beyond the float range, a product that overflows) takes the
// tests' own path through the floating-point exceptions instead.
std::string Unexplained(const TestExplanation& e, const Explanation& x, Outcome own)
{
    // Uses the outcome passed in, not the one in the explanation, because the steps behind the
    // latter may not hold here.
    const std::string answers =
        "; the steps follow finite arithmetic only, and the test answers " + std::string(OutcomeText(own));
    std::vector<std::string> infinite;
    for (std::size_t i = 0; i < 8; ++i)
        if (!std::isfinite(x.inputs[i]))
            infinite.push_back(kInputNames[i]);
    // Inputs are checked before steps because an infinite input spreads into later values; naming
    // it gives the cause rather than a consequence.
    if (!infinite.empty())
        return "float overflows " + Listed(infinite) + " to infinity" + answers;
    // Blocks and steps are searched in order, so the first non-finite value is named, not those
    // that follow from it.
    for (const Block& block : e.blocks)
        for (const Step& step : block.steps)
            if (!std::isfinite(step.value))
                return step.label + " is " + (std::isnan(step.value) ? "not a number" : "infinite") + answers;
    return {};
}

} // namespace explain

} // namespace analysis

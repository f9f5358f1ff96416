/*
 * Replays four point-in-triangle tests one arithmetic step at a time and records, beside each
 * value as held in extended or float precision, the exact rational it stands for. Explain (32-bit
 * integers) and ExplainReal (doubles) fill an Explanation with the float inputs and the exact
 * classification, then pass it to ExplainTests. That gives each test its own copy of a Recorder,
 * whose steps return the rounded value, so rounding carries forward as the arithmetic proceeds.
 * The comparisons made on those values yield an outcome and the index of the one that decided it.
 * ExplainTests then runs the real test too, and where Unexplained objects to the replay it keeps
 * only the real outcome and the objection.
 */
#include "ExplainParts.h"

#include "Study.h"
#include "peers/Peers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

#ifdef __FAST_MATH__
#error "analysis must not be built with -ffast-math: the explanation repeats the tests' exact rounding"
#endif

namespace analysis {

using namespace explain;

namespace {

using geometry::Outcome;

// --- exact values ----------------------------------------------------------------------------

Wide Gcd(Wide a, Wide b)
{
    // Euclid's algorithm on magnitudes, so the result is never negative. It is 0 only when both
    // arguments are 0, which Ratio rules out by rejecting a zero denominator first.
    a = Abs(a);
    b = Abs(b);
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

// Builds a fraction in one normal form: lowest terms with a positive denominator. -6/-4 becomes
// 6/4 and then 3/2, and 0/5 becomes 0/1. Same and RoundingDecided both depend on this form.
std::optional<Exact> Ratio(Wide num, Wide den)
{
    // A true divisor can be 0 although the rounded one is not, so a quantity may have a held value
    // and no exact one.
    if (den == 0)
        return std::nullopt;
    // The sign moves to the numerator, because RoundingDecided multiplies the threshold by the
    // denominator and would read the wrong side if that were negative.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Wide g = Gcd(num, den);
    return g > 1 ? Exact{num / g, den / g} : Exact{num, den};
}

// Returns an optional although it always has a value, so that whole numbers and fractions both fit
// ExactOf.
std::optional<Exact> Whole(Wide v)
{
    return Exact{v, 1};
}

// The eight inputs as exact integers: either the integers given, or the floats the tests
// receive (every float of a 32-bit integer is an integer).
struct Inputs {
    // Wide because the exact formulas multiply up to three coordinate differences. Each difference
    // can reach 2^32, so a term such as VectorSn can approach 2^98, far past 64 bits.
    Wide X1, Y1, X2, Y2, X3, Y3, PX, PY;
};

// A quantity's exact value as a function of the inputs.
using ExactOf = std::function<std::optional<Exact>(const Inputs&)>;

// Comparing the fields is enough because both sides are normalised: Ratio(4, 2) and Whole(2) are
// both 2/1. Two missing values count as the same.
bool Same(const std::optional<Exact>& a, const std::optional<Exact>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->num == b->num && a->den == b->den));
}

// Collects titled blocks of steps. Begin must come before the first Add or Store, since Push
// appends to the last block, and LastExact needs that block to hold a step already.
class Recorder {
public:
    // The two input sets differ where an integer does not fit a float: 16777217 is held as
    // 16777216. Exact values are worked out from both.
    Recorder(const Inputs& ints, const Inputs& floats) : ints_(ints), floats_(floats) {}
    Recorder() = default; // no exact values at all

    void Begin(std::string title) { blocks_.push_back({std::move(title), {}}); }

    /// Records the value, and returns it so that the arithmetic reads as the test's.
    Ext Add(std::string label, Ext value, const ExactOf& exact = {})
    {
        // The exact function is called inside Push and not kept, so callers may pass lambdas that
        // capture their locals by reference.
        Push(std::move(label), Precision::Extended, value, exact);
        return value;
    }

    // Narrows to float and returns the narrowed value. Callers must go on with that result and not
    // with the wider argument, or the replay loses a rounding that the test makes.
    float Store(std::string label, Ext value, const ExactOf& exact = {})
    {
        const auto stored = static_cast<float>(value);
        Push(std::move(label), Precision::Float, stored, exact);
        return stored;
    }

    std::vector<Block> Take() { return std::move(blocks_); }

    /// The exact value of the value recorded last, from the integer inputs.
    std::optional<Exact> LastExact() const { return blocks_.back().steps.back().exact; }

private:
    void Push(std::string label, Precision precision, Ext value, const ExactOf& exact)
    {
        Step step{std::move(label), precision, value, std::nullopt, std::nullopt};
        // Both conditions are needed: a step may have no exact function, and a default-built
        // recorder has no inputs to give it.
        if (exact && ints_ && floats_) {
            step.exact = exact(*ints_);
            const std::optional<Exact> ofFloats = exact(*floats_);
            // exactOfFloats is filled only where converting the inputs to float changed the exact
            // value, so an empty one means that conversion made no difference to this step.
            if (!Same(ofFloats, step.exact))
                step.exactOfFloats = ofFloats;
        }
        blocks_.back().steps.push_back(std::move(step));
    }

    std::optional<Inputs> ints_, floats_;
    std::vector<Block> blocks_;
};

// Any outcome other than InvalidOperation gets the division-by-zero text, so the argument should
// be a result of DivisionError.
std::string_view ErrorText(Outcome error)
{
    return error == Outcome::InvalidOperation ? "Invalid floating point operation"
                                              : "Floating point division by zero";
}

// To be called only once the divisor is known to be 0: 0/0 is an invalid operation, while any
// other dividend over 0 is a division by zero.
Outcome DivisionError(Ext dividend)
{
    return dividend == 0 ? Outcome::InvalidOperation : Outcome::DivisionByZero;
}

// Why a division failed, for the divisor named.
std::string DivisionFailure(const std::string& division, const std::string& divisor,
                            const std::string& dividend, Outcome error)
{
    // For t with a dividend of 5 this reads "t = tDividend / tDivisor: tDivisor = 0 and tDividend
    // != 0: Floating point division by zero".
    return division + ": " + divisor + " = 0 and " + dividend +
           (error == Outcome::InvalidOperation ? " = 0: Invalid floating point operation"
                                               : " != 0: Floating point division by zero");
}

// Takes both sides in extended precision. Widening a float is exact, so a float comparison gives
// the same answer here as it would between floats.
bool Holds(Relation relation, Ext value, Ext threshold)
{
    switch (relation) {
    case Relation::Less:
        return value < threshold;
    case Relation::LessEqual:
        return value <= threshold;
    case Relation::Greater:
        return value > threshold;
    case Relation::GreaterEqual:
        return value >= threshold;
    }
    return false;
}

std::string_view RelationText(Relation relation)
{
    switch (relation) {
    case Relation::Less:
        return "<";
    case Relation::LessEqual:
        return "<=";
    case Relation::Greater:
        return ">";
    case Relation::GreaterEqual:
        return ">=";
    }
    return "?";
}

// "quantity relation threshold" and what follows, e.g. " (A->B)"; the result is the comparison's
// on the value as held.
TestComparison Compare(const std::string& quantity, Relation relation, std::string_view threshold,
                       Precision precision, Ext value, Ext thresholdValue, std::optional<Exact> exact,
                       int subject = -1, const std::string& suffix = "")
{
    // The threshold comes as text and as a number because they can differ: the text says 0.01,
    // while the number is the constant the test really compares with. subject is the index of the
    // edge concerned, or -1 where there is none.
    return {quantity + " " + std::string(RelationText(relation)) + " " + std::string(threshold) + suffix,
            quantity + suffix,
            std::string(threshold),
            relation,
            precision,
            value,
            thresholdValue,
            Holds(relation, value, thresholdValue),
            subject,
            std::move(exact)};
}

// Where every comparison listed held: the first that held only through rounding, else the
// nearest of those near their threshold, else the last.
std::size_t DecidingOfAllHeld(const std::vector<TestComparison>& comparisons,
                              const std::vector<std::size_t>& among)
{
    for (const std::size_t i : among)
        if (RoundingDecided(comparisons[i]))
            return i;
    // The strict comparison keeps the earlier entry on a tie. `among` must not be empty, since its
    // last element is the fallback.
    std::optional<std::size_t> nearest;
    for (const std::size_t i : among)
        if (Near(comparisons[i]) && (!nearest || Nearness(comparisons[i]) < Nearness(comparisons[*nearest])))
            nearest = i;
    return nearest ? *nearest : among.back();
}

// --- the four tests, step by step --------------------------------------------------------------

// TwiceArea's accumulation as geometry's literal form writes it; the product forms its products
// in double, which are exact, so its values are these.
float TwiceArea(Recorder& r, const std::string& title, float x1, float y1, float x2, float y2, float x3,
                float y3, Wide Inputs::*const (&names)[6])
{
    r.Begin(title);
    // names lists member pointers in the order x1 y1 x2 y2 x3 y3, so one set of formulas serves
    // any three of the four points and either input set.
    auto at = [&names](const Inputs& in, int i) { return in.*names[i]; };
    // x1 y1 x2 y2 x3 y3 as exact integers of either input set
    auto v1 = [&](const Inputs& in) { return at(in, 2) * at(in, 5) - at(in, 4) * at(in, 3); };
    // Each of v1 to v5 is the exact running total after one more product, matching the line
    // recorded for it below. v5 is the full signed doubled area.
    auto v2 = [&](const Inputs& in) { return v1(in) - at(in, 0) * at(in, 5); };
    auto v3 = [&](const Inputs& in) { return v2(in) + at(in, 4) * at(in, 1); };
    auto v4 = [&](const Inputs& in) { return v3(in) + at(in, 0) * at(in, 3); };
    auto v5 = [&](const Inputs& in) { return v4(in) - at(in, 2) * at(in, 1); };
    // The order of the five additions must stay as it is, since a different order can round
    // differently. For (0,0), (4,0), (0,3) the first step gives 4*3 - 0*0 = 12 and the other four
    // products are 0.
    Ext v = r.Add("v = x2*y3 - x3*y2", Ext{x2} * y3 - Ext{x3} * y2,
                  [&](const Inputs& in) { return Whole(v1(in)); });
    v = r.Add("v = v - x1*y3", v - Ext{x1} * y3, [&](const Inputs& in) { return Whole(v2(in)); });
    v = r.Add("v = v + x3*y1", v + Ext{x3} * y1, [&](const Inputs& in) { return Whole(v3(in)); });
    v = r.Add("v = v + x1*y2", v + Ext{x1} * y2, [&](const Inputs& in) { return Whole(v4(in)); });
    v = r.Add("v = v - x2*y1", v - Ext{x2} * y1, [&](const Inputs& in) { return Whole(v5(in)); });
    // The sign is dropped before storing, so the winding of the three points does not matter to
    // the area test.
    return r.Store("|v|", std::fabs(v), [&](const Inputs& in) { return Whole(Abs(v5(in))); });
}

// The same quantity as v5 in TwiceArea, but taken as a cross product of differences from the first
// point. In exact integers the two forms agree.
Wide TwiceAreaExactly(const Inputs& in, Wide Inputs::*const (&n)[6])
{
    return Abs((in.*n[2] - in.*n[0]) * (in.*n[5] - in.*n[1]) - (in.*n[4] - in.*n[0]) * (in.*n[3] - in.*n[1]));
}

// These tables must list the points in the same order as the float arguments of the call they go
// with. Otherwise the exact values would describe another triangle than the rounded ones.
constexpr Wide Inputs::*kPAB[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X1,
                                   &Inputs::Y1, &Inputs::X2, &Inputs::Y2};
constexpr Wide Inputs::*kPBC[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X2,
                                   &Inputs::Y2, &Inputs::X3, &Inputs::Y3};
constexpr Wide Inputs::*kPCA[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X3,
                                   &Inputs::Y3, &Inputs::X1, &Inputs::Y1};
constexpr Wide Inputs::*kABC[6] = {&Inputs::X1, &Inputs::Y1, &Inputs::X2,
                                   &Inputs::Y2, &Inputs::X3, &Inputs::Y3};

// A test's explanation before its steps: what it is called and when it calls a point inside.
TestExplanation Named(std::string_view id, std::string_view function, std::string_view rule)
{
    TestExplanation e;
    e.id = id;
    e.function = function;
    e.rule = rule;
    return e;
}

// The recorder comes by value, so each test begins with no blocks and cannot disturb the others.
// With A(0,0), B(4,0), C(0,3) and P(1,1) the parts are 4, 5 and 3, the whole is 12 and the
// difference is 0: inside. With P(4,3) each part is 12, so the difference is |12 - 36| = 24:
// outside.
TestExplanation ExplainArea(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e = Named("area", "PointInTriArea", "inside when |whole - sum| <= 0.01");
    // Holds a reference to the table it is given, so it must be used with arrays that outlive it,
    // such as the constants above.
    auto area = [](Wide Inputs::*const(&n)[6]) {
        return [&n](const Inputs& in) { return TwiceAreaExactly(in, n); };
    };
    const float s1 =
        TwiceArea(r, "s1 = TwiceArea(PX, PY, X1, Y1, X2, Y2): triangle P-A-B", PX, PY, X1, Y1, X2, Y2, kPAB);
    const float pbc =
        TwiceArea(r, "TwiceArea(PX, PY, X2, Y2, X3, Y3): triangle P-B-C", PX, PY, X2, Y2, X3, Y3, kPBC);
    const float pca =
        TwiceArea(r, "TwiceArea(PX, PY, X3, Y3, X1, Y1): triangle P-C-A", PX, PY, X3, Y3, X1, Y1, kPCA);
    const float whole = TwiceArea(r, "whole = TwiceArea(X1, Y1, X2, Y2, X3, Y3): triangle A-B-C", X1, Y1, X2,
                                  Y2, X3, Y3, kABC);
    // The parts are added in a fixed order, P-B-C to P-A-B first and P-C-A last, in extended
    // precision. Rounding to float happens once, when sum is stored.
    r.Begin("the sum of the parts, and the difference");
    const Ext s12 = r.Add("s12 = TwiceArea(P-B-C) + s1", Ext{pbc} + s1,
                          [&](const Inputs& in) { return Whole(area(kPBC)(in) + area(kPAB)(in)); });
    auto sumExactly = [&](const Inputs& in) { return area(kPCA)(in) + area(kPBC)(in) + area(kPAB)(in); };
    const Ext sumExt =
        r.Add("TwiceArea(P-C-A) + s12", pca + s12, [&](const Inputs& in) { return Whole(sumExactly(in)); });
    const float sum = r.Store("sum", sumExt, [&](const Inputs& in) { return Whole(sumExactly(in)); });
    // The subtraction uses the stored float sum but is itself left in extended precision, which is
    // why the comparison below is marked Extended.
    const Ext difference = r.Add("|whole - sum|", std::fabs(Ext{whole} - sum), [&](const Inputs& in) {
        return Whole(Abs(area(kABC)(in) - sumExactly(in)));
    });
    e.comparisons.push_back(Compare("|whole - sum|", Relation::LessEqual, "0.01", Precision::Extended,
                                    difference, geometry::kAreaTolerance, r.LastExact()));
    e.outcome = e.comparisons.back().result ? Outcome::Inside : Outcome::Outside;
    // This test makes a single comparison, so it decides whatever the result.
    e.deciding = 0;
    e.blocks = r.Take();
    return e;
}

// LineSide(x1, y1, x2, y2, x, y) for edge U->V and the point: (P - U) x (V - U).
float LineSide(Recorder& r, const std::string& title, const std::string& stored, float x1, float y1, float x2,
               float y2, float x, float y, Wide Inputs::*const (&n)[4])
{
    r.Begin(title);
    auto ux = [&](const Inputs& in) { return in.*n[0]; };
    auto uy = [&](const Inputs& in) { return in.*n[1]; };
    auto vx = [&](const Inputs& in) { return in.*n[2]; };
    auto vy = [&](const Inputs& in) { return in.*n[3]; };
    // The exact counterparts of t1 and t2. Adding uy*vx - ux*vy to them gives the cross product in
    // full, because the ux*uy terms cancel.
    auto t1x = [&](const Inputs& in) { return (vy(in) - uy(in)) * in.PX; };
    auto t2x = [&](const Inputs& in) { return (ux(in) - vx(in)) * in.PY; };
    auto dx = [&](const Inputs& in) { return t1x(in) + t2x(in) + uy(in) * vx(in) - ux(in) * vy(in); };
    // For U(0,0), V(4,0) and P(1,1), t1 is 0 and t2 is (0 - 4) * 1 = -4. The last two products are
    // 0, so the result is -4: P lies to the left of U->V with Y pointing up.
    const Ext t1 =
        r.Add("t1 = (y2 - y1) * x", (Ext{y2} - y1) * x, [&](const Inputs& in) { return Whole(t1x(in)); });
    const Ext t2 =
        r.Add("t2 = (x1 - x2) * y", (Ext{x1} - x2) * y, [&](const Inputs& in) { return Whole(t2x(in)); });
    Ext v = r.Add("v = t1 + t2", t1 + t2, [&](const Inputs& in) { return Whole(t1x(in) + t2x(in)); });
    v = r.Add("v = v + y1 * x2", v + Ext{y1} * x2,
              [&](const Inputs& in) { return Whole(t1x(in) + t2x(in) + uy(in) * vx(in)); });
    v = r.Add("v = v - x1 * y2", v - Ext{x1} * y2, [&](const Inputs& in) { return Whole(dx(in)); });
    return r.Store(stored, v, [&](const Inputs& in) { return Whole(dx(in)); });
}

constexpr Wide Inputs::*kAB[4] = {&Inputs::X1, &Inputs::Y1, &Inputs::X2, &Inputs::Y2};
constexpr Wide Inputs::*kBC[4] = {&Inputs::X2, &Inputs::Y2, &Inputs::X3, &Inputs::Y3};
constexpr Wide Inputs::*kCA[4] = {&Inputs::X3, &Inputs::Y3, &Inputs::X1, &Inputs::Y1};

// Replays both halves of the condition, including where each stops early, so that the comparisons
// listed are those the test makes. For A(0,0), B(4,0), C(0,3), P(1,1) the values are -4, -5 and
// -3: d1 >= 0 fails, then all three < 0 hold, so P is inside.
TestExplanation ExplainSides(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e = Named("sides", "PointInTriSides", "inside when d1, d2, d3 are all >= 0 or all < 0");
    float d[3];
    std::optional<Exact> exact[3];
    d[0] = LineSide(r, "edge A->B: d1 = LineSide(X1, Y1, X2, Y2, PX, PY)", "d1", X1, Y1, X2, Y2, PX, PY, kAB);
    // Must be read before the next LineSide call, because LastExact sees only the latest step.
    exact[0] = r.LastExact();
    d[1] = LineSide(r, "edge B->C: d2 = LineSide(X2, Y2, X3, Y3, PX, PY)", "d2", X2, Y2, X3, Y3, PX, PY, kBC);
    exact[1] = r.LastExact();
    d[2] = LineSide(r, "edge C->A: d3 = LineSide(X3, Y3, X1, Y1, PX, PY)", "d3", X3, Y3, X1, Y1, PX, PY, kCA);
    exact[2] = r.LastExact();
    // (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 < 0 && d2 < 0 && d3 < 0), evaluated as C++ does.
    constexpr const char* kNames[3] = {"d1", "d2", "d3"};
    bool allNonNegative = true, allNegative = true;
    // Stops after the first comparison that fails, as && does. A zero passes here and fails in the
    // second chain, so it belongs with the non-negative values.
    for (int i = 0; i < 3 && allNonNegative; ++i) {
        e.comparisons.push_back(
            Compare(kNames[i], Relation::GreaterEqual, "0", Precision::Float, d[i], 0.0f, exact[i], i));
        allNonNegative = e.comparisons.back().result;
    }
    // Index where the second chain begins. When the first chain failed, the entry just before it
    // is the comparison that failed.
    const std::size_t firstNegative = e.comparisons.size();
    if (!allNonNegative)
        for (int i = 0; i < 3 && allNegative; ++i) {
            e.comparisons.push_back(
                Compare(kNames[i], Relation::Less, "0", Precision::Float, d[i], 0.0f, exact[i], i));
            allNegative = e.comparisons.back().result;
        }
    const bool inside = allNonNegative || allNegative;
    e.outcome = inside ? Outcome::Inside : Outcome::Outside;
    if (inside) { // the three of the one sign held together
        std::vector<std::size_t> held;
        // Exactly three entries are collected: the whole first chain, or the whole second one
        // without the failed comparisons before it.
        for (std::size_t i = allNonNegative ? 0 : firstNegative; i < e.comparisons.size(); ++i)
            held.push_back(i);
        e.deciding = DecidingOfAllHeld(e.comparisons, held);
    } else {
        // The one value of the other sign: the first failure where the other two would have held.
        const int negatives = (d[0] < 0.0f) + (d[1] < 0.0f) + (d[2] < 0.0f);
        // With d = 5, -3, 2 there is one negative value, and the first chain ended on it: index 1,
        // d2 >= 0. With d = -1, 4, -2 there are two, and the second chain ended on the odd one
        // out: index 2, d2 < 0.
        e.deciding = negatives == 2 ? e.comparisons.size() - 1 : firstNegative - 1;
    }
    e.blocks = r.Take();
    return e;
}

// B - A, C - A and P - A, each difference stored as float: bx, by, cx, cy, qx, qy.
std::array<float, 6> VectorsFromA(Recorder& r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    auto diff = [](Wide Inputs::*a, Wide Inputs::*b) {
        // The member pointers are captured by value because this lambda is returned and outlives
        // the parameters of diff.
        return [a, b](const Inputs& in) { return Whole(in.*a - in.*b); };
    };
    // Each difference is recorded twice, before and after narrowing, to show what the store loses.
    // With X2 = 16777216 and X1 = -1 the difference is 16777217, but bx holds 16777216.
    r.Begin("the vectors from A, each stored as float");
    r.Add("X2 - X1", Ext{X2} - X1, diff(&Inputs::X2, &Inputs::X1));
    const float bx = r.Store("bx", Ext{X2} - X1, diff(&Inputs::X2, &Inputs::X1));
    r.Add("Y2 - Y1", Ext{Y2} - Y1, diff(&Inputs::Y2, &Inputs::Y1));
    const float by = r.Store("by", Ext{Y2} - Y1, diff(&Inputs::Y2, &Inputs::Y1));
    r.Add("X3 - X1", Ext{X3} - X1, diff(&Inputs::X3, &Inputs::X1));
    const float cx = r.Store("cx", Ext{X3} - X1, diff(&Inputs::X3, &Inputs::X1));
    r.Add("Y3 - Y1", Ext{Y3} - Y1, diff(&Inputs::Y3, &Inputs::Y1));
    const float cy = r.Store("cy", Ext{Y3} - Y1, diff(&Inputs::Y3, &Inputs::Y1));
    r.Add("PX - X1", Ext{PX} - X1, diff(&Inputs::PX, &Inputs::X1));
    const float qx = r.Store("qx", Ext{PX} - X1, diff(&Inputs::PX, &Inputs::X1));
    r.Add("PY - Y1", Ext{PY} - Y1, diff(&Inputs::PY, &Inputs::Y1));
    const float qy = r.Store("qy", Ext{PY} - Y1, diff(&Inputs::PY, &Inputs::Y1));
    return {bx, by, cx, cy, qx, qy};
}

// Exactly, with the true differences: t = tn / td, s = sn / (td * bx).
Wide VectorTn(const Inputs& in)
{
    // Crossing P - A = s(B - A) + t(C - A) with B - A removes the s term. What remains is t times
    // VectorTd on one side and this value on the other.
    return (in.PX - in.X1) * (in.Y2 - in.Y1) - (in.X2 - in.X1) * (in.PY - in.Y1);
}

Wide VectorTd(const Inputs& in)
{
    // (C - A) x (B - A), which is 0 exactly when A, B and C are on one line.
    return (in.X3 - in.X1) * (in.Y2 - in.Y1) - (in.X2 - in.X1) * (in.Y3 - in.Y1);
}

Wide VectorSn(const Inputs& in)
{
    // Comes from s = (qx - t*cx) / bx with t = tn / td, multiplied through by td so that it stays
    // a whole number.
    return (in.PX - in.X1) * VectorTd(in) - VectorTn(in) * (in.X3 - in.X1);
}

// t = tDividend / tDivisor, stored as float; none where the division fails, and then `e` says how.
std::optional<float> VectorT(Recorder& r, TestExplanation& e, const std::array<float, 6>& v)
{
    const auto [bx, by, cx, cy, qx, qy] = v;
    r.Begin("t = tDividend / tDivisor");
    const Ext tDividend = r.Add("tDividend = qx*by - bx*qy", Ext{qx} * by - Ext{bx} * qy,
                                [&](const Inputs& in) { return Whole(VectorTn(in)); });
    const Ext tDivisor = r.Add("tDivisor = cx*by - bx*cy", Ext{cx} * by - Ext{bx} * cy,
                               [&](const Inputs& in) { return Whole(VectorTd(in)); });
    // The product of two floats fits extended precision without rounding, so this is 0 only when
    // the two products are equal. The differences were rounded earlier, however, so it can be 0
    // for points that are not exactly on one line.
    if (tDivisor == 0) {
        const Outcome error = DivisionError(tDividend);
        e.failedDivision = DivisionFailure("t = tDividend / tDivisor", "tDivisor", "tDividend", error);
        e.reason = "tDivisor = cx*by - bx*cy is 0: A, B and C are on one line as the test holds them, so "
                   "t = tDividend / tDivisor fails with " +
                   std::string(ErrorText(error));
        // The failure is left in `e`; the steps so far stay in the recorder, and the caller has to
        // take them.
        e.outcome = error;
        return std::nullopt;
    }
    auto tExactly = [](const Inputs& in) { return Ratio(VectorTn(in), VectorTd(in)); };
    r.Add("tDividend / tDivisor", tDividend / tDivisor, tExactly);
    return r.Store("t", tDividend / tDivisor, tExactly);
}

// s = sDividend / bx, stored as float; none where the division fails, and then `e` says how.
std::optional<float> VectorS(Recorder& r, TestExplanation& e, const std::array<float, 6>& v, float t)
{
    const auto [bx, by, cx, cy, qx, qy] = v;
    r.Begin("s = sDividend / bx");
    // Uses t as already rounded to float, so the error of t carries into s. The exact value uses
    // the true t.
    const Ext sDividend = r.Add("sDividend = qx - t*cx", Ext{qx} - Ext{t} * cx,
                                [](const Inputs& in) { return Ratio(VectorSn(in), VectorTd(in)); });
    // With A(0,0), B(0,4), C(3,0) and P(1,1), bx is 0 and the true dividend is 0. The float
    // nearest 1/3 times 3 is 1 + 2^-25, so the dividend held is -2^-25 and the failure reported is
    // a division by zero, not an invalid operation.
    if (bx == 0.0f) {
        const Outcome error = DivisionError(sDividend);
        e.failedDivision = DivisionFailure("s = sDividend / bx", "bx", "sDividend", error);
        e.reason = "bx = X2 - X1 is 0: A and B share their X, so s = sDividend / bx fails with " +
                   std::string(ErrorText(error));
        e.outcome = error;
        return std::nullopt;
    }
    auto sExactly = [](const Inputs& in) { return Ratio(VectorSn(in), VectorTd(in) * (in.X2 - in.X1)); };
    r.Add("sDividend / bx", sDividend / bx, sExactly);
    return r.Store("s", sDividend / bx, sExactly);
}

// Unlike the other tests, the comparisons here are the conditions that reject a point, so inside
// means that all four came out false. Each return goes through finish, which sets the outcome and
// the deciding comparison and collects the blocks.
TestExplanation ExplainVector(Recorder r, const std::array<float, 8>& f)
{
    TestExplanation e =
        Named("vector", "PointInTriVector",
              "P - A = s(B - A) + t(C - A): inside when t >= 0, t <= 1, s >= 0 and t + s <= 1");
    // For a failed division neither branch applies and deciding is left as it was. The inside
    // branch relies on exactly four comparisons having been added.
    auto finish = [&](Outcome outcome) {
        e.outcome = outcome;
        // Outside: the comparison that said so. Inside: all four let it through.
        if (outcome == Outcome::Outside)
            e.deciding = e.comparisons.size() - 1;
        else if (outcome == Outcome::Inside)
            e.deciding = DecidingOfAllHeld(e.comparisons, {0, 1, 2, 3});
        e.blocks = r.Take();
        return e;
    };
    const std::array<float, 6> vectors = VectorsFromA(r, f);
    const std::optional<float> t = VectorT(r, e, vectors);
    if (!t)
        return finish(e.outcome);
    // Saved now because VectorS records more steps; both comparisons of t need it.
    const std::optional<Exact> tExact = r.LastExact();
    e.comparisons.push_back(Compare("t", Relation::Less, "0", Precision::Float, *t, 0.0f, tExact));
    if (*t < 0.0f)
        return finish(Outcome::Outside);
    e.comparisons.push_back(Compare("t", Relation::Greater, "1", Precision::Float, *t, 1.0f, tExact));
    if (*t > 1.0f)
        return finish(Outcome::Outside);
    // Computed only after t has passed both checks. With A(0,0), B(0,4), C(3,0) and P(5,1), t is
    // 20/12 > 1, so the answer is outside and the division by bx = 0 is not reached.
    const std::optional<float> s = VectorS(r, e, vectors, *t);
    if (!s)
        return finish(e.outcome);
    e.comparisons.push_back(Compare("s", Relation::Less, "0", Precision::Float, *s, 0.0f, r.LastExact()));
    if (*s < 0.0f)
        return finish(Outcome::Outside);
    // The sum is compared without being stored as float. With t = 1 and s = 2^-30 it is above 1
    // here, while a float would round it to 1 and let the point through. Its exact value puts t
    // and s over the common denominator td * bx.
    const Ext sum = r.Add("t + s", Ext{*t} + *s, [](const Inputs& in) {
        return Ratio(VectorTn(in) * (in.X2 - in.X1) + VectorSn(in), VectorTd(in) * (in.X2 - in.X1));
    });
    e.comparisons.push_back(
        Compare("t + s", Relation::Greater, "1", Precision::Extended, sum, 1.0f, r.LastExact()));
    return finish(e.comparisons.back().result ? Outcome::Outside : Outcome::Inside);
}

// One edge U->V of the line-crossing test, by the places of U and V in the inputs.
struct RayEdge {
    // Must begin with a four-character edge label such as "A->B": other functions cut it out with
    // substr(0, 4).
    const char* name;
    // The y of each point is at the next index. These indices pick the float inputs and the member
    // pointers pick the exact ones, so both must name the same points.
    std::size_t u, v; // indices of Ux, Vx in the inputs
    Wide Inputs::*ux;
    Wide Inputs::*uy;
    Wide Inputs::*vx;
    Wide Inputs::*vy;
};

constexpr RayEdge kRayEdges[3] = {
    {"A->B: RayCrossing(X1, Y1, X2, Y2, PX, PY)", 0, 2, &Inputs::X1, &Inputs::Y1, &Inputs::X2, &Inputs::Y2},
    {"B->C: RayCrossing(X2, Y2, X3, Y3, PX, PY)", 2, 4, &Inputs::X2, &Inputs::Y2, &Inputs::X3, &Inputs::Y3},
    {"C->A: RayCrossing(X3, Y3, X1, Y1, PX, PY)", 4, 0, &Inputs::X3, &Inputs::Y3, &Inputs::X1, &Inputs::Y1}};

// Where the ray from P meets the edge's line: k along the edge, x from P.
struct RayHit {
    float k, x;
    std::optional<Exact> kExact, xExact;
};

// The edge's steps; none where k's division fails, and then `e` says how.
std::optional<RayHit> RayCrossingSteps(Recorder& r, TestExplanation& e, const std::array<float, 8>& f,
                                       const RayEdge& edge)
{
    const float px = f[6], py = f[7];
    r.Begin(std::string("edge ") + edge.name);
    const float ux = f[edge.u], uy = f[edge.u + 1], vx = f[edge.v], vy = f[edge.v + 1];
    // k is the fraction of the way from U to V at which the edge's line reaches P's height: kn /
    // kd.
    auto kn = [&](const Inputs& in) { return in.PY - in.*edge.uy; };
    auto kd = [&](const Inputs& in) { return in.*edge.vy - in.*edge.uy; };
    const Ext dividend = r.Add("py - uy", Ext{py} - uy, [&](const Inputs& in) { return Whole(kn(in)); });
    const Ext divisor = r.Add("vy - uy", Ext{vy} - uy, [&](const Inputs& in) { return Whole(kd(in)); });
    // An edge whose two ends have the same float Y cannot be met at a single height, so k has no
    // value and the whole test ends with an error outcome.
    if (divisor == 0) {
        const Outcome error = DivisionError(dividend);
        e.failedDivision =
            DivisionFailure("edge " + std::string(edge.name).substr(0, 4) + ": k = (py - uy) / (vy - uy)",
                            "vy - uy", "py - uy", error);
        e.reason = "edge " + std::string(edge.name).substr(0, 4) + " is horizontal (vy - uy = 0)" +
                   (dividend == 0 ? " and P is level with it" : "") +
                   ", so k = (py - uy) / (vy - uy) fails with " + std::string(ErrorText(error));
        e.outcome = error;
        return std::nullopt;
    }
    auto kExactly = [&](const Inputs& in) { return Ratio(kn(in), kd(in)); };
    r.Add("(py - uy) / (vy - uy)", dividend / divisor, kExactly);
    // For U(4,0), V(0,3) and P(1,1), k = (1 - 0) / (3 - 0) = 1/3 and x = (4 - 1) + (0 - 4) / 3 =
    // 5/3. The ray meets the edge to the right of P, so it is crossed.
    const float k = r.Store("k", dividend / divisor, kExactly);
    const std::optional<Exact> kExact = r.LastExact();
    const Ext offset =
        r.Add("ux - px", Ext{ux} - px, [&](const Inputs& in) { return Whole(in.*edge.ux - in.PX); });
    // Multiplies by k as stored in float, while the exact value uses the unrounded quotient.
    // Rounding in k therefore shows up in x.
    const Ext run = r.Add("(vx - ux) * k", (Ext{vx} - ux) * k, [&](const Inputs& in) {
        return Ratio((in.*edge.vx - in.*edge.ux) * kn(in), kd(in));
    });
    // Brings (ux - px) + (vx - ux) * kn / kd over the single denominator kd, so that it stays one
    // fraction of whole numbers.
    auto xExactly = [&](const Inputs& in) {
        return Ratio((in.*edge.ux - in.PX) * kd(in) + (in.*edge.vx - in.*edge.ux) * kn(in), kd(in));
    };
    r.Add("(ux - px) + (vx - ux) * k", offset + run, xExactly);
    const float x = r.Store("x", offset + run, xExactly);
    return RayHit{k, x, kExact, r.LastExact()};
}

// x >= 0 && k >= 0 && k <= 1, evaluated as C++ does, each comparison made added to `e`; whether
// the ray crosses edge i.
bool Crosses(TestExplanation& e, const RayHit& hit, int i)
{
    // The edge label goes on each comparison because the three edges all compare quantities called
    // x and k.
    const std::string where = " (" + std::string(kRayEdges[i].name).substr(0, 4) + ")";
    e.comparisons.push_back(
        Compare("x", Relation::GreaterEqual, "0", Precision::Float, hit.x, 0.0f, hit.xExact, i, where));
    // The chain stops at the first comparison that fails, so for an edge not crossed the last one
    // added to `e` is the reason.
    bool crossed = e.comparisons.back().result;
    if (crossed) {
        e.comparisons.push_back(
            Compare("k", Relation::GreaterEqual, "0", Precision::Float, hit.k, 0.0f, hit.kExact, i, where));
        crossed = e.comparisons.back().result;
    }
    if (crossed) {
        e.comparisons.push_back(
            Compare("k", Relation::LessEqual, "1", Precision::Float, hit.k, 1.0f, hit.kExact, i, where));
        crossed = e.comparisons.back().result;
    }
    return crossed;
}

TestExplanation ExplainLines(Recorder r, const std::array<float, 8>& f)
{
    TestExplanation e =
        Named("lines", "PointInTriLines",
              "inside when a ray from P towards +X crosses exactly one edge (crossed when x >= 0, "
              "k >= 0, k <= 1)");
    std::vector<std::size_t> edgeDeciders;     // each examined edge's deciding comparison
    std::vector<std::size_t> crossingDeciders; // those of the edges crossed
    for (int i = 0; i < 3; ++i) {
        // Leaving early affects more than the count: a horizontal C->A would fail in its division,
        // but after two crossings that division is not made. The block opened here has a title and
        // no steps, so LastExact must not be called after it.
        if (i == 2 && crossingDeciders.size() >= 2) {
            r.Begin("edge C->A is not examined: two crossings already mean outside");
            break;
        }
        const std::optional<RayHit> hit = RayCrossingSteps(r, e, f, kRayEdges[i]);
        // A failed division ends the test even if earlier edges were evaluated. Their comparisons
        // stay listed, but no deciding one is chosen.
        if (!hit) {
            e.blocks = r.Take();
            return e;
        }
        const std::size_t first = e.comparisons.size();
        const bool crossed = Crosses(e, *hit, i);
        std::vector<std::size_t> own;
        for (std::size_t c = first; c < e.comparisons.size(); ++c)
            own.push_back(c);
        // An edge not crossed is decided by its failed comparison, the last one. A crossed edge
        // passed three, so the rounded or nearest one is chosen from its own entries only.
        edgeDeciders.push_back(crossed ? DecidingOfAllHeld(e.comparisons, own) : e.comparisons.size() - 1);
        if (crossed)
            crossingDeciders.push_back(edgeDeciders.back());
    }
    const auto crossings = crossingDeciders.size();
    e.outcome = crossings == 1 ? Outcome::Inside : Outcome::Outside;
    // An edge whose crossing rounding decided, else the crossing that made the count: the one
    // crossing for inside, the second for outside; with none, the last edge examined.
    const auto rounded = std::find_if(edgeDeciders.begin(), edgeDeciders.end(),
                                      [&](std::size_t c) { return RoundingDecided(e.comparisons[c]); });
    // Rounding takes priority even on an edge that was not crossed, since a wrongly missed
    // crossing changes the count as much as a wrongly counted one.
    e.deciding = rounded != edgeDeciders.end() ? *rounded
                 : crossings == 0              ? edgeDeciders.back()
                                               : crossingDeciders[std::min<std::size_t>(crossings, 2) - 1];
    e.blocks = r.Take();
    return e;
}

} // namespace

namespace explain {

// How near the value is to its threshold, in float ulps whatever the format compared in, so
// that float and extended comparisons rank alike.
long double Nearness(const TestComparison& c)
{
    const auto ulps = static_cast<long double>(Abs(UlpsFrom(c.precision, c.value, c.threshold)));
    // The 40 extra bits mean 2^40 extended steps fit in one float step, so 2^41 extended ulps rank
    // as 2 float ulps.
    return c.precision == Precision::Extended ? std::ldexp(ulps, -40) : ulps; // 64 against 24 bits
}

bool Near(const TestComparison& c)
{
    return Nearness(c) <= kNearUlps;
}

} // namespace explain

namespace {

// The four tests' steps, each with why its answer is not the exact one; where the steps cannot
// be followed, the test's own outcome and why instead.
void ExplainTests(Explanation& x, const Recorder& recorder, std::optional<Where> floatWhere)
{
    // The order must match geometry::kOutcomeTests, because the loop below pairs the two by index.
    // The recorder is copied for each call.
    x.tests = {ExplainArea(recorder, x.inputs), ExplainSides(recorder, x.inputs),
               ExplainVector(recorder, x.inputs), ExplainLines(recorder, x.inputs)};
    const auto& f = x.inputs;
    for (std::size_t i = 0; i < x.tests.size(); ++i) {
        TestExplanation& test = x.tests[i];
        // The real test is run on the same float inputs, so the replay has something to be checked
        // against.
        const Outcome own = geometry::kOutcomeTests[i](f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
        // The temporary is complete before it is assigned, so reading id, function and rule from
        // the object being replaced is fine. Blocks and comparisons are emptied, so a replay that
        // was not accepted does not reach the reader.
        if (std::string why = Unexplained(test, x, own); !why.empty())
            test = {test.id, test.function, test.rule, {}, {}, {}, own, std::nullopt, {}, std::move(why)};
        // Runs after any replacement, so the reason is drawn from the final state of the test. The
        // call gets the text that a failed division may already have put in test.reason.
        test.reason = Reason(test, x, floatWhere);
    }
}

} // namespace

// Counts the representable values between the two arguments, signed, in the format named by
// precision. The result is 128 bits wide because an extended key can reach about 2^78.
__int128 UlpsFrom(Precision precision, long double value, long double threshold)
{
    // Representable values in order: the magnitude's bit pattern counts them from zero up.
    auto key = [precision](Ext v) -> Wide {
        Wide magnitude = 0;
        if (precision == Precision::Float) {
            // A float's bit pattern without its sign grows by 1 from each value to the next,
            // across exponent changes too: 1.0 is 0x3f800000 and the float just below it is
            // 0x3f7fffff.
            const auto f = static_cast<float>(std::fabs(v));
            std::uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            magnitude = bits;
        } else {
            // The sign is removed first, since it shares two bytes with the exponent. The code
            // relies on the x87 layout: eight bytes of significand followed by two bytes of
            // exponent.
            const Ext a = std::fabs(v);
            std::uint64_t significand = 0;
            std::uint16_t exponent = 0;
            std::memcpy(&significand, &a, sizeof significand);
            std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&a) + 8, sizeof exponent);
            // The explicit integer bit is set in every normal number: count 2^63 values a binade.
            magnitude = (Wide{exponent} << 63) + (significand & ~(std::uint64_t{1} << 63));
        }
        // Negative values mirror positive ones, so +0 and -0 share the key 0, and distances across
        // zero count correctly.
        return std::signbit(v) ? -magnitude : magnitude;
    };
    return key(value) - key(threshold);
}

// True when the exact value would have given the opposite answer. Without an exact value the
// result is false, which means not known rather than not rounded.
bool RoundingDecided(const TestComparison& c)
{
    if (!c.exact)
        return false;
    // The thresholds 0 and 1 compare exactly with the rational; 0.01 only meets whole numbers.
    int side = 0; // the sign of exact - threshold
    if (c.threshold == std::trunc(c.threshold)) {
        // The positive denominator makes this the sign of exact - threshold with no division: 3/2
        // against 1 gives 3 - 1*2 = 1, so above.
        const Wide difference = c.exact->num - static_cast<Wide>(c.threshold) * c.exact->den;
        side = (difference > 0) - (difference < 0);
    } else {
        const Ext value = static_cast<Ext>(c.exact->num) / static_cast<Ext>(c.exact->den);
        side = (value > c.threshold) - (value < c.threshold);
    }
    // Comparing the side with 0 is the same as comparing the exact value with the threshold. For
    // an exact 3/2 and "<= 1" the side is 1 and 1 <= 0 is false, so a held result of true was
    // decided by rounding.
    const bool exactResult = Holds(c.relation, static_cast<Ext>(side), 0);
    return exactResult != c.result;
}

Explanation Explain(const geometry::IntTriangle& t, std::int32_t px, std::int32_t py)
{
    Explanation x;
    x.triangle = t;
    x.px = px;
    x.py = py;
    const std::int32_t ints[8] = {t[0], t[1], t[2], t[3], t[4], t[5], px, py};
    // The integers may round here: 16777217 becomes 16777216. The tests see these floats, while
    // x.exact below comes from the integers themselves.
    for (std::size_t i = 0; i < 8; ++i)
        x.inputs[i] = static_cast<float>(ints[i]);
    x.exact = geometry::ClassifyExactly(t, px, py);

    const Inputs exactInts{ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7]};
    // Goes through 64 bits because the largest 32-bit integers round up to 2^31 as floats, which
    // does not fit in 32 bits.
    auto asWide = [&x](std::size_t i) { return static_cast<Wide>(static_cast<std::int64_t>(x.inputs[i])); };
    const Inputs exactFloats{asWide(0), asWide(1), asWide(2), asWide(3),
                             asWide(4), asWide(5), asWide(6), asWide(7)};

    const Inputs& in = exactInts;
    // (P - U) x (V - U), the same sign convention as LineSide, so the signs can be compared with
    // d1, d2 and d3. Two products of up to 2^64 each are why it is done in Wide.
    auto cross = [&in](Wide ux, Wide uy, Wide vx, Wide vy) {
        return (in.PX - ux) * (vy - uy) - (in.PY - uy) * (vx - ux);
    };
    const std::array<Wide, 3> sides{cross(in.X1, in.Y1, in.X2, in.Y2), cross(in.X2, in.Y2, in.X3, in.Y3),
                                    cross(in.X3, in.Y3, in.X1, in.Y1)};
    x.orientations.push_back({"exact", {Sign(sides[0]), Sign(sides[1]), Sign(sides[2])}, sides});
    // The peers that decide by orientations, given the coordinates as double, as their users pass
    // them. GEOS may refuse (it never does for integers); then its row is left out.
    const double d[8] = {static_cast<double>(ints[0]), static_cast<double>(ints[1]),
                         static_cast<double>(ints[2]), static_cast<double>(ints[3]),
                         static_cast<double>(ints[4]), static_cast<double>(ints[5]),
                         static_cast<double>(ints[6]), static_cast<double>(ints[7])};
    x.orientations.push_back({"cgal", peers::CgalSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), {}});
    try {
        // The call is evaluated before push_back stores anything, so an exception leaves the list
        // as it was. Only the signs are filled in for this row and the one before; the values stay
        // zero.
        x.orientations.push_back(
            {"geos", peers::GeosSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), {}});
    } catch (const std::runtime_error&) {
    }
    const std::array<double, 3> rounded = peers::DoubleSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    std::array<Wide, 3>
        roundedValues{}; // products of integers below 2^33: whole numbers, as a double holds them
    std::array<int, 3> roundedSigns{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The values are whole numbers, so the cast loses nothing, and they can be set against the
        // exact sides to see what double arithmetic rounded.
        roundedValues[i] = static_cast<Wide>(rounded[i]);
        roundedSigns[i] = (rounded[i] > 0) - (rounded[i] < 0);
    }
    x.orientations.push_back({"double", roundedSigns, roundedValues});
    // Signed, and positive when A, B, C run counter-clockwise with Y up. The three exact sides add
    // up to its negative: for (0,0), (4,0), (0,3) and P(1,1), -4 - 5 - 3 = -12.
    x.twiceArea = (in.X2 - in.X1) * (in.Y3 - in.Y1) - (in.X3 - in.X1) * (in.Y2 - in.Y1);

    // Comes last because x is passed on to Unexplained and Reason, so the fields above must be
    // filled by then.
    ExplainTests(x, Recorder(exactInts, exactFloats),
                 LocateExactly(RoundedToFloat(t), RoundedToFloat(px), RoundedToFloat(py)));
    return x;
}

// The variant for doubles. It leaves the triangle, px, py, orientations and twiceArea as
// constructed, with fromDoubles telling the two kinds of result apart.
Explanation ExplainReal(const geometry::RealTriangle& t, double px, double py)
{
    Explanation x;
    x.fromDoubles = true;
    const std::array<double, 8> doubles{t[0], t[1], t[2], t[3], t[4], t[5], px, py};
    bool integral = true;
    for (std::size_t i = 0; i < 8; ++i) {
        x.inputs[i] = AsFloat(doubles[i]);
        // The check is on the floats, not on the doubles they came from. NaN fails the equality
        // with its truncation, and infinity fails the bound, so neither reaches the integer casts
        // below.
        integral = integral && x.inputs[i] == std::trunc(x.inputs[i]) && std::fabs(x.inputs[i]) <= 0x1p31f;
    }
    x.exact = geometry::ClassifyExactly(t, px, py);
    x.exactSteps = integral;
    // Stays without inputs when some float is not a whole number. The steps then show held values
    // alone, and RoundingDecided is false for each comparison.
    Recorder recorder;
    if (integral) {
        auto asWide = [&x](std::size_t i) {
            return static_cast<Wide>(static_cast<std::int64_t>(x.inputs[i]));
        };
        const Inputs floats{asWide(0), asWide(1), asWide(2), asWide(3),
                            asWide(4), asWide(5), asWide(6), asWide(7)};
        // The same set is given twice, so exactOfFloats stays empty: exact here means exact for
        // the floats received, not for the original doubles.
        recorder = Recorder(floats, floats);
    }
    const auto received = FloatRegion(FloatInputs(t, px, py));
    // If FloatRegion gives nothing, the location is passed on as empty, so Reason has to cope
    // without one.
    ExplainTests(x, recorder, received ? std::optional(WhereOf(*received)) : std::nullopt);
    return x;
}

} // namespace analysis

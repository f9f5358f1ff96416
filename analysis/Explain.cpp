/*
 * Repeats the four point-in-triangle tests step by step in their float and extended arithmetic,
 * pairs the steps with exact 128-bit values where the inputs allow it, and finds the comparison
 * that decided each answer. Explain and ExplainReal prepare the inputs, the exact answer and a
 * Recorder; ExplainTests gives a copy of the Recorder to each test's function, replaces results
 * that met an infinity or a NaN, and then has Reason word any disagreement. FormatExplanation
 * turns the finished Explanation into text. The steps need `long double` to be the x87's 80-bit
 * format, with its control word at 64-bit precision, rounding to nearest.
 */
#include "Explain.h"

#include "Study.h"
#include "peers/Peers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <sstream>
#include <utility>

#ifdef __FAST_MATH__
#error "analysis must not be built with -ffast-math: the explanation repeats the tests' exact rounding"
#endif

namespace analysis {

namespace {

using Ext = long double;
using Wide = __int128;
using geometry::Outcome;

// --- exact values ----------------------------------------------------------------------------

Wide Abs(Wide v)
{
    return v < 0 ? -v : v;
}

// Euclid's algorithm on the magnitudes; exchange gives `a` the old `b` while `b` takes the
// remainder. 12 and -18 go through (12, 18), (18, 12), (12, 6) and (6, 0) to 6. With one argument
// 0 the result is the other's magnitude.
Wide Gcd(Wide a, Wide b)
{
    a = Abs(a);
    b = Abs(b);
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

// Brings a fraction to lowest terms with a positive denominator: 6 / -4 becomes -3/2, and 0 / 5
// becomes 0/1. Same compares numerators and denominators directly, Error and ExactText take a
// denominator of 1 to mean a whole number, and RoundingDecided multiplies by the denominator, so
// all four depend on this form. A denominator of 0 has no exact value and gives nullopt.
std::optional<Exact> Ratio(Wide num, Wide den)
{
    if (den == 0)
        return std::nullopt;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Wide g = Gcd(num, den);
    return g > 1 ? Exact{num / g, den / g} : Exact{num, den};
}

std::optional<Exact> Whole(Wide v)
{
    return Exact{v, 1};
}

// The eight inputs as exact integers: either the integers given, or the floats the tests
// receive (every float of a 32-bit integer is an integer).
struct Inputs {
    // Wide so that products of the members are formed in 128 bits without casts. With coordinates
    // of at most 2^31 in magnitude a difference is at most 2^32, and the largest numerators, those
    // of the vector test, are sums of a few products of three differences and stay below 2^100.
    Wide X1, Y1, X2, Y2, X3, Y3, PX, PY;
};

// A quantity's exact value as a function of the inputs.
using ExactOf = std::function<std::optional<Exact>(const Inputs&)>;

// Two missing values count as the same. Comparing the parts is enough because Ratio leaves one
// form for each fraction.
bool Same(const std::optional<Exact>& a, const std::optional<Exact>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->num == b->num && a->den == b->den));
}

// Collects a test's steps in titled blocks while the test's arithmetic is repeated. Begin has to
// come before the first Add or Store, because Push appends to the last block. A Recorder made
// without inputs still records the values but leaves their exact counterparts empty.
class Recorder {
public:
    Recorder(const Inputs& ints, const Inputs& floats) : ints_(ints), floats_(floats) {}
    Recorder() = default; // no exact values at all

    void Begin(std::string title) { blocks_.push_back({std::move(title), {}}); }

    /// Records the value, and returns it so that the arithmetic reads as the test's.
    Ext Add(std::string label, Ext value, const ExactOf& exact = {})
    {
        Push(std::move(label), Precision::Extended, value, exact);
        return value;
    }

    // The cast is the rounding the test suffers when it stores into a float. The rounded value is
    // returned, so later steps carry the loss on: 16777217 goes in and 16777216 comes out.
    float Store(std::string label, Ext value, const ExactOf& exact = {})
    {
        const auto stored = static_cast<float>(value);
        Push(std::move(label), Precision::Float, stored, exact);
        return stored;
    }

    // Moves the blocks out, so it comes last: LastExact needs a block with a step in it.
    std::vector<Block> Take() { return std::move(blocks_); }

    /// The exact value of the value recorded last, from the integer inputs.
    std::optional<Exact> LastExact() const { return blocks_.back().steps.back().exact; }

private:
    void Push(std::string label, Precision precision, Ext value, const ExactOf& exact)
    {
        Step step{std::move(label), precision, value, std::nullopt, std::nullopt};
        if (exact && ints_ && floats_) {
            step.exact = exact(*ints_);
            // The same formula is evaluated for the float inputs, and the result is kept only
            // where it differs. A reader can then tell what converting the inputs cost from what
            // the arithmetic cost.
            const std::optional<Exact> ofFloats = exact(*floats_);
            if (!Same(ofFloats, step.exact))
                step.exactOfFloats = ofFloats;
        }
        blocks_.back().steps.push_back(std::move(step));
    }

    std::optional<Inputs> ints_, floats_;
    std::vector<Block> blocks_;
};

std::string_view ErrorText(Outcome error)
{
    return error == Outcome::InvalidOperation ? "Invalid floating point operation"
                                              : "Floating point division by zero";
}

// To be asked only once the divisor is known to be 0: 0 / 0 is an invalid operation, any other
// finite dividend a division by zero.
Outcome DivisionError(Ext dividend)
{
    return dividend == 0 ? Outcome::InvalidOperation : Outcome::DivisionByZero;
}

// Why a division failed, for the divisor named.
std::string DivisionFailure(const std::string& division, const std::string& divisor,
                            const std::string& dividend, Outcome error)
{
    return division + ": " + divisor + " = 0 and " + dividend +
           (error == Outcome::InvalidOperation ? " = 0: Invalid floating point operation"
                                               : " != 0: Floating point division by zero");
}

// A NaN makes all four relations false, as in the tests' own C++. RoundingDecided also calls this
// with a sign against 0.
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
    // For quantity "x", threshold "0" and suffix " (A->B)" the text is "x >= 0 (A->B)" and the
    // quantity "x (A->B)". The result comes from the rounded value, while the exact one travels
    // along for RoundingDecided. `subject` is the index of the edge compared, or -1 where the
    // comparison belongs to none.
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

// How near the value is to its threshold, in float ulps whatever the format compared in, so
// that float and extended comparisons rank alike.
long double Nearness(const TestComparison& c)
{
    // An extended significand has 40 bits more than a float's, so 2^41 extended ulps count as 2,
    // just like a float two steps from its threshold.
    const auto ulps = static_cast<long double>(Abs(UlpsFrom(c.precision, c.value, c.threshold)));
    return c.precision == Precision::Extended ? std::ldexp(ulps, -40) : ulps; // 64 against 24 bits
}

bool Near(const TestComparison& c)
{
    return Nearness(c) <= kNearUlps;
}

// Where every comparison listed held: the first that held only through rounding, else the
// nearest of those near their threshold, else the last.
std::size_t DecidingOfAllHeld(const std::vector<TestComparison>& comparisons,
                              const std::vector<std::size_t>& among)
{
    for (const std::size_t i : among)
        if (RoundingDecided(comparisons[i]))
            return i;
    std::optional<std::size_t> nearest;
    // Strictly less, so of two equally near comparisons the earlier one is kept.
    for (const std::size_t i : among)
        if (Near(comparisons[i]) && (!nearest || Nearness(comparisons[i]) < Nearness(comparisons[*nearest])))
            nearest = i;
    // `among` must not be empty, because its last entry is the fallback.
    return nearest ? *nearest : among.back();
}

// --- the four tests, step by step --------------------------------------------------------------

// TwiceArea's accumulation as geometry's literal form writes it; the product forms its products
// in double, which are exact, so its values are these.
float TwiceArea(Recorder& r, const std::string& title, float x1, float y1, float x2, float y2, float x3,
                float y3, Wide Inputs::*const (&names)[6])
{
    // `names` tells which members of Inputs play x1, y1, x2, y2, x3 and y3. It has to list the
    // vertices in the order of the float arguments, or the exact values would belong to a
    // different sum than the rounded ones beside them.
    r.Begin(title);
    auto at = [&names](const Inputs& in, int i) { return in.*names[i]; };
    // x1 y1 x2 y2 x3 y3 as exact integers of either input set
    auto v1 = [&](const Inputs& in) { return at(in, 2) * at(in, 5) - at(in, 4) * at(in, 3); };
    // Each of these builds on the one before, so a step's exact value is that of the whole sum so
    // far and not of the term just added.
    auto v2 = [&](const Inputs& in) { return v1(in) - at(in, 0) * at(in, 5); };
    auto v3 = [&](const Inputs& in) { return v2(in) + at(in, 4) * at(in, 1); };
    auto v4 = [&](const Inputs& in) { return v3(in) + at(in, 0) * at(in, 3); };
    auto v5 = [&](const Inputs& in) { return v4(in) - at(in, 2) * at(in, 1); };
    // Widening one factor before the multiplication keeps the product in extended precision. Two
    // 24-bit significands need at most 48 bits, so the products are exact, and rounding can enter
    // only through the additions and the store at the end.
    Ext v = r.Add("v = x2*y3 - x3*y2", Ext{x2} * y3 - Ext{x3} * y2,
                  [&](const Inputs& in) { return Whole(v1(in)); });
    v = r.Add("v = v - x1*y3", v - Ext{x1} * y3, [&](const Inputs& in) { return Whole(v2(in)); });
    v = r.Add("v = v + x3*y1", v + Ext{x3} * y1, [&](const Inputs& in) { return Whole(v3(in)); });
    v = r.Add("v = v + x1*y2", v + Ext{x1} * y2, [&](const Inputs& in) { return Whole(v4(in)); });
    v = r.Add("v = v - x2*y1", v - Ext{x2} * y1, [&](const Inputs& in) { return Whole(v5(in)); });
    // The sign is dropped before the store, so the vertex order does not matter for the area. This
    // store is where a large area loses its low bits: a float cannot hold every whole number above
    // 2^24.
    return r.Store("|v|", std::fabs(v), [&](const Inputs& in) { return Whole(Abs(v5(in))); });
}

// The same number as v5 in TwiceArea, in magnitude, from differences to the first vertex. A(0,0),
// B(4,0), C(0,3) give |4 * 3 - 0 * 0| = 12, twice the area.
Wide TwiceAreaExactly(const Inputs& in, Wide Inputs::*const (&n)[6])
{
    return Abs((in.*n[2] - in.*n[0]) * (in.*n[5] - in.*n[1]) - (in.*n[4] - in.*n[0]) * (in.*n[3] - in.*n[1]));
}

// These tables repeat the argument order of the TwiceArea calls in ExplainArea: the point first
// for the three parts, then the two ends of the edge. A change to one needs the same change in the
// other.
constexpr Wide Inputs::*kPAB[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X1,
                                   &Inputs::Y1, &Inputs::X2, &Inputs::Y2};
constexpr Wide Inputs::*kPBC[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X2,
                                   &Inputs::Y2, &Inputs::X3, &Inputs::Y3};
constexpr Wide Inputs::*kPCA[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X3,
                                   &Inputs::Y3, &Inputs::X1, &Inputs::Y1};
constexpr Wide Inputs::*kABC[6] = {&Inputs::X1, &Inputs::Y1, &Inputs::X2,
                                   &Inputs::Y2, &Inputs::X3, &Inputs::Y3};

// Compares the triangle's area with the sum of the three that P forms with its edges. For A(0,0),
// B(4,0), C(0,3) and P(1,1) the parts are 4, 5 and 3, which add up to the whole, 12. For P(5,5)
// they are 20, 23 and 15, and the sum exceeds the whole by 46. Integer inputs make the exact
// difference a whole number, so it is either 0 or far above the tolerance.
TestExplanation ExplainArea(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e{"area", "PointInTriArea", "inside when |whole - sum| <= 0.01", {}, {}, {}, {}, {}, {},
                      {}};
    // The returned lambda refers to the table itself, so the table must outlive it; the ones
    // passed here are constants of the namespace.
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
    r.Begin("the sum of the parts, and the difference");
    // The order of the additions is the test's: P-B-C and s1 first, P-C-A after them. They stay in
    // extended precision until `sum` is stored.
    const Ext s12 = r.Add("s12 = TwiceArea(P-B-C) + s1", Ext{pbc} + s1,
                          [&](const Inputs& in) { return Whole(area(kPBC)(in) + area(kPAB)(in)); });
    auto sumExactly = [&](const Inputs& in) { return area(kPCA)(in) + area(kPBC)(in) + area(kPAB)(in); };
    const Ext sumExt =
        r.Add("TwiceArea(P-C-A) + s12", pca + s12, [&](const Inputs& in) { return Whole(sumExactly(in)); });
    // The second rounding of the parts: each was rounded when stored, and now their sum is.
    // `whole` was rounded just once, so two totals that are exactly equal can come out whole units
    // apart, far beyond the tolerance.
    const float sum = r.Store("sum", sumExt, [&](const Inputs& in) { return Whole(sumExactly(in)); });
    const Ext difference = r.Add("|whole - sum|", std::fabs(Ext{whole} - sum), [&](const Inputs& in) {
        return Whole(Abs(area(kABC)(in) - sumExactly(in)));
    });
    // The text "0.01" is for display; the value compared is geometry::kAreaTolerance. LastExact
    // has to be read before another step is recorded, since it returns the newest one.
    e.comparisons.push_back(Compare("|whole - sum|", Relation::LessEqual, "0.01", Precision::Extended,
                                    difference, geometry::kAreaTolerance, r.LastExact()));
    e.outcome = e.comparisons.back().result ? Outcome::Inside : Outcome::Outside;
    e.deciding = 0;
    e.blocks = r.Take();
    return e;
}

// LineSide(x1, y1, x2, y2, x, y) for edge U->V and the point: (P - U) x (V - U).
float LineSide(Recorder& r, const std::string& title, const std::string& stored, float x1, float y1, float x2,
               float y2, float x, float y, Wide Inputs::*const (&n)[4])
{
    // Expanded, the cross product is (y2 - y1) * x + (x1 - x2) * y + y1 * x2 - x1 * y2, added up
    // in that order. For U(0,0), V(4,0) and P(1,1) it is 0 - 4 + 0 - 0 = -4: negative for a point
    // to the left of the edge (Y upwards), so a counterclockwise triangle has three negative
    // values for a point inside it.
    r.Begin(title);
    auto ux = [&](const Inputs& in) { return in.*n[0]; };
    auto uy = [&](const Inputs& in) { return in.*n[1]; };
    auto vx = [&](const Inputs& in) { return in.*n[2]; };
    auto vy = [&](const Inputs& in) { return in.*n[3]; };
    auto t1x = [&](const Inputs& in) { return (vy(in) - uy(in)) * in.PX; };
    auto t2x = [&](const Inputs& in) { return (ux(in) - vx(in)) * in.PY; };
    auto dx = [&](const Inputs& in) { return t1x(in) + t2x(in) + uy(in) * vx(in) - ux(in) * vy(in); };
    // For whole inputs up to 2^31 the difference fits in 33 bits and its product with a 24-bit
    // float in 57, so t1 and t2 are exact. Rounding can begin only in the sums below or in the
    // store.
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

// Edges by their start and end, in the order A->B, B->C, C->A. The `subject` of a comparison
// counts edges in this same order.
constexpr Wide Inputs::*kAB[4] = {&Inputs::X1, &Inputs::Y1, &Inputs::X2, &Inputs::Y2};
constexpr Wide Inputs::*kBC[4] = {&Inputs::X2, &Inputs::Y2, &Inputs::X3, &Inputs::Y3};
constexpr Wide Inputs::*kCA[4] = {&Inputs::X3, &Inputs::Y3, &Inputs::X1, &Inputs::Y1};

TestExplanation ExplainSides(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e{
        "sides", "PointInTriSides", "inside when d1, d2, d3 are all >= 0 or all < 0", {}, {}, {}, {}, {}, {},
        {}};
    float d[3];
    std::optional<Exact> exact[3];
    // The three values are computed before the first comparison is made. LastExact must be read
    // between the calls, because the next LineSide records steps of its own.
    d[0] = LineSide(r, "edge A->B: d1 = LineSide(X1, Y1, X2, Y2, PX, PY)", "d1", X1, Y1, X2, Y2, PX, PY, kAB);
    exact[0] = r.LastExact();
    d[1] = LineSide(r, "edge B->C: d2 = LineSide(X2, Y2, X3, Y3, PX, PY)", "d2", X2, Y2, X3, Y3, PX, PY, kBC);
    exact[1] = r.LastExact();
    d[2] = LineSide(r, "edge C->A: d3 = LineSide(X3, Y3, X1, Y1, PX, PY)", "d3", X3, Y3, X1, Y1, PX, PY, kCA);
    exact[2] = r.LastExact();
    // (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 < 0 && d2 < 0 && d3 < 0), evaluated as C++ does.
    constexpr const char* kNames[3] = {"d1", "d2", "d3"};
    // Two passes, since && stops at the first false operand and || reaches its second half only
    // when the first has failed. With d = (5, -2, -7) the comparisons made are d1 >= 0 (true), d2
    // >= 0 (false) and d1 < 0 (false).
    bool allNonNegative = true, allNegative = true;
    for (int i = 0; i < 3 && allNonNegative; ++i) {
        e.comparisons.push_back(
            Compare(kNames[i], Relation::GreaterEqual, "0", Precision::Float, d[i], 0.0f, exact[i], i));
        allNonNegative = e.comparisons.back().result;
    }
    // Where the second pass starts in the list. The comparison before it is then the one that
    // ended the first pass.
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
        // Just the pass that succeeded counts: the list from its start when all were >= 0,
        // otherwise from the second pass on. The first pass's failure did not make P inside.
        for (std::size_t i = allNonNegative ? 0 : firstNegative; i < e.comparisons.size(); ++i)
            held.push_back(i);
        e.deciding = DecidingOfAllHeld(e.comparisons, held);
    } else {
        // The one value of the other sign: the first failure where the other two would have held.
        const int negatives = (d[0] < 0.0f) + (d[1] < 0.0f) + (d[2] < 0.0f);
        // With two negatives, as in (5, -2, -7), the second pass ended at the one value that is
        // not negative, d1 < 0, the last comparison. With one negative, as in (5, -2, 7), the
        // first pass ended at it, d2 >= 0, just before `firstNegative`.
        e.deciding = negatives == 2 ? e.comparisons.size() - 1 : firstNegative - 1;
    }
    e.blocks = r.Take();
    return e;
}

// Solves P - A = s(B - A) + t(C - A) for t, then gets s from the X coordinates alone. A(0,0),
// B(4,0), C(0,4) and P(1,1) give t = -4 / -16 = 0.25, s = (1 - 0) / 4 = 0.25 and t + s = 0.5, so P
// is inside. The function returns where the test would, so a quantity the test did not reach has
// no step.
TestExplanation ExplainVector(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e{"vector",
                      "PointInTriVector",
                      "P - A = s(B - A) + t(C - A): inside when t >= 0, t <= 1, s >= 0 and t + s <= 1",
                      {},
                      {},
                      {},
                      {},
                      {},
                      {},
                      {}};
    // Every exit goes through here, and it must be the last call because it empties the recorder.
    // The indices 0 to 3 exist for an inside answer only, as that needs all four comparisons to
    // have been made. After a failed division `deciding` stays empty.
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
    auto diff = [](Wide Inputs::*a, Wide Inputs::*b) {
        return [a, b](const Inputs& in) { return Whole(in.*a - in.*b); };
    };
    r.Begin("the vectors from A, each stored as float");
    // Each difference is recorded twice, before and after its store. The store can already lose
    // something: 16777216 - (-1) is 16777217 in extended precision and 16777216 as a float.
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

    // Exactly, with the true differences: t = tn / td, s = sn / (td * bx).
    auto tn = [](const Inputs& in) {
        return (in.PX - in.X1) * (in.Y2 - in.Y1) - (in.X2 - in.X1) * (in.PY - in.Y1);
    };
    auto td = [](const Inputs& in) {
        return (in.X3 - in.X1) * (in.Y2 - in.Y1) - (in.X2 - in.X1) * (in.Y3 - in.Y1);
    };
    // s = (qx - t*cx) / bx with t = tn / td, put over the common denominator, so sn / td is the
    // exact sDividend. In the example with A(0,0), B(4,0), C(0,4) and P(1,1) sn is 1 * -16 - (-4 *
    // 0) = -16, sn / td is 1, and dividing by bx = 4 gives 0.25.
    auto sn = [&](const Inputs& in) { return (in.PX - in.X1) * td(in) - tn(in) * (in.X3 - in.X1); };

    r.Begin("t = tDividend / tDivisor");
    const Ext tDividend = r.Add("tDividend = qx*by - bx*qy", Ext{qx} * by - Ext{bx} * qy,
                                [&](const Inputs& in) { return Whole(tn(in)); });
    const Ext tDivisor = r.Add("tDivisor = cx*by - bx*cy", Ext{cx} * by - Ext{bx} * cy,
                               [&](const Inputs& in) { return Whole(td(in)); });
    // Asks about the divisor as held, from differences already rounded to float, and so it can
    // disagree with the exact td. Where td is 0 and this is not, the steps go on and Ratio leaves
    // their exact values empty.
    if (tDivisor == 0) {
        const Outcome error = DivisionError(tDividend);
        e.failedDivision = DivisionFailure("t = tDividend / tDivisor", "tDivisor", "tDividend", error);
        e.reason = "tDivisor = cx*by - bx*cy is 0: A, B and C are on one line as the test holds them, so "
                   "t = tDividend / tDivisor fails with " +
                   std::string(ErrorText(error));
        return finish(error);
    }
    r.Add("tDividend / tDivisor", tDividend / tDivisor,
          [&](const Inputs& in) { return Ratio(tn(in), td(in)); });
    // The quotient is formed in extended precision and then rounded to float, which can carry it
    // onto a limit: 1 + 2^-32 is stored as 1 and passes t > 1 below.
    const float t =
        r.Store("t", tDividend / tDivisor, [&](const Inputs& in) { return Ratio(tn(in), td(in)); });
    const std::optional<Exact> tExact = r.LastExact();
    e.comparisons.push_back(Compare("t", Relation::Less, "0", Precision::Float, t, 0.0f, tExact));
    if (t < 0.0f)
        return finish(Outcome::Outside);
    e.comparisons.push_back(Compare("t", Relation::Greater, "1", Precision::Float, t, 1.0f, tExact));
    if (t > 1.0f)
        return finish(Outcome::Outside);

    r.Begin("s = sDividend / bx");
    // Uses the stored float t and not the extended quotient, so the rounding of t passes into s,
    // multiplied by cx.
    const Ext sDividend = r.Add("sDividend = qx - t*cx", Ext{qx} - Ext{t} * cx,
                                [&](const Inputs& in) { return Ratio(sn(in), td(in)); });
    // Checked after the comparisons of t, because the test divides by bx only once t has passed
    // them. When A and B share their X, a point whose t is below 0 or above 1 is therefore still
    // answered "outside" without an error.
    if (bx == 0.0f) {
        const Outcome error = DivisionError(sDividend);
        e.failedDivision = DivisionFailure("s = sDividend / bx", "bx", "sDividend", error);
        e.reason = "bx = X2 - X1 is 0: A and B share their X, so s = sDividend / bx fails with " +
                   std::string(ErrorText(error));
        return finish(error);
    }
    auto sExactly = [&](const Inputs& in) { return Ratio(sn(in), td(in) * (in.X2 - in.X1)); };
    r.Add("sDividend / bx", sDividend / bx, sExactly);
    const float s = r.Store("s", sDividend / bx, sExactly);
    e.comparisons.push_back(Compare("s", Relation::Less, "0", Precision::Float, s, 0.0f, r.LastExact()));
    if (s < 0.0f)
        return finish(Outcome::Outside);
    // The sum is compared without a store, hence Precision::Extended. With t = 0.5 and s = 0.5 +
    // 2^-24 it is above 1 here, while a float would have rounded it to 1. Its exact value puts t
    // and s over the common denominator td * bx.
    const Ext sum = r.Add("t + s", Ext{t} + s, [&](const Inputs& in) {
        return Ratio(tn(in) * (in.X2 - in.X1) + sn(in), td(in) * (in.X2 - in.X1));
    });
    e.comparisons.push_back(
        Compare("t + s", Relation::Greater, "1", Precision::Extended, sum, 1.0f, r.LastExact()));
    return finish(e.comparisons.back().result ? Outcome::Outside : Outcome::Inside);
}

// For an edge U->V, k says how far along it the ray's level lies, and x how far to the right of P
// the two meet. For U(4,0), V(0,4) and P(1,1), k = 1 / 4 = 0.25 and x = 3 + (-4) * 0.25 = 2, so
// the edge is crossed. The count of crossed edges gives the answer, one meaning inside.
TestExplanation ExplainLines(Recorder r, const std::array<float, 8>& f)
{
    TestExplanation e{"lines",
                      "PointInTriLines",
                      "inside when a ray from P towards +X crosses exactly one edge (crossed when x >= 0, "
                      "k >= 0, k <= 1)",
                      {},
                      {},
                      {},
                      {},
                      {},
                      {},
                      {}};
    const float px = f[6], py = f[7];
    struct Edge {
        const char* name;
        // The matching Y is at the next index. `u` and `v` pick the floats and the member pointers
        // the exact integers, so both have to name the same vertices.
        std::size_t u, v; // indices of Ux, Vx in the inputs
        Wide Inputs::*ux;
        Wide Inputs::*uy;
        Wide Inputs::*vx;
        Wide Inputs::*vy;
    };
    const Edge edges[3] = {{"A->B: RayCrossing(X1, Y1, X2, Y2, PX, PY)", 0, 2, &Inputs::X1, &Inputs::Y1,
                            &Inputs::X2, &Inputs::Y2},
                           {"B->C: RayCrossing(X2, Y2, X3, Y3, PX, PY)", 2, 4, &Inputs::X2, &Inputs::Y2,
                            &Inputs::X3, &Inputs::Y3},
                           {"C->A: RayCrossing(X3, Y3, X1, Y1, PX, PY)", 4, 0, &Inputs::X3, &Inputs::Y3,
                            &Inputs::X1, &Inputs::Y1}};
    std::vector<std::size_t> edgeDeciders;     // each examined edge's deciding comparison
    std::vector<std::size_t> crossingDeciders; // those of the edges crossed
    for (int i = 0; i < 3; ++i) {
        const Edge& edge = edges[i];
        // A third crossing could not bring the count back to one. Since the edge is not examined,
        // it cannot fail either, even if it is horizontal.
        if (i == 2 && crossingDeciders.size() >= 2) {
            r.Begin("edge C->A is not examined: two crossings already mean outside");
            break;
        }
        r.Begin(std::string("edge ") + edge.name);
        const float ux = f[edge.u], uy = f[edge.u + 1], vx = f[edge.v], vy = f[edge.v + 1];
        auto kn = [&](const Inputs& in) { return in.PY - in.*edge.uy; };
        auto kd = [&](const Inputs& in) { return in.*edge.vy - in.*edge.uy; };
        const Ext dividend = r.Add("py - uy", Ext{py} - uy, [&](const Inputs& in) { return Whole(kn(in)); });
        const Ext divisor = r.Add("vy - uy", Ext{vy} - uy, [&](const Inputs& in) { return Whole(kd(in)); });
        // A horizontal edge ends the whole test at once, whatever the edges before it gave. Any
        // crossings already counted are dropped, and the outcome is the error.
        if (divisor == 0) {
            const Outcome error = DivisionError(dividend);
            // The first four characters of an edge's name are its label, such as "A->B"; names in
            // the table above must keep to that form.
            e.failedDivision =
                DivisionFailure("edge " + std::string(edge.name).substr(0, 4) + ": k = (py - uy) / (vy - uy)",
                                "vy - uy", "py - uy", error);
            e.reason = "edge " + std::string(edge.name).substr(0, 4) + " is horizontal (vy - uy = 0)" +
                       (dividend == 0 ? " and P is level with it" : "") +
                       ", so k = (py - uy) / (vy - uy) fails with " + std::string(ErrorText(error));
            e.outcome = error;
            e.blocks = r.Take();
            return e;
        }
        auto kExactly = [&](const Inputs& in) { return Ratio(kn(in), kd(in)); };
        r.Add("(py - uy) / (vy - uy)", dividend / divisor, kExactly);
        const float k = r.Store("k", dividend / divisor, kExactly);
        const std::optional<Exact> kExact = r.LastExact();
        const Ext offset =
            r.Add("ux - px", Ext{ux} - px, [&](const Inputs& in) { return Whole(in.*edge.ux - in.PX); });
        // Multiplies by the stored float k, so the rounding of k is scaled by the edge's width
        // before it reaches x.
        const Ext run = r.Add("(vx - ux) * k", (Ext{vx} - ux) * k, [&](const Inputs& in) {
            return Ratio((in.*edge.vx - in.*edge.ux) * kn(in), kd(in));
        });
        auto xExactly = [&](const Inputs& in) {
            // x over the common denominator vy - uy. With U(4,0), V(0,4) and P(1,1) it is (3 * 4 +
            // (-4) * 1) / 4 = 2.
            return Ratio((in.*edge.ux - in.PX) * kd(in) + (in.*edge.vx - in.*edge.ux) * kn(in), kd(in));
        };
        r.Add("(ux - px) + (vx - ux) * k", offset + run, xExactly);
        const float x = r.Store("x", offset + run, xExactly);
        const std::optional<Exact> xExact = r.LastExact();
        // x >= 0 && k >= 0 && k <= 1, evaluated as C++ does.
        const std::size_t first = e.comparisons.size();
        const std::string where = " (" + std::string(edge.name).substr(0, 4) + ")";
        // The order x >= 0, k >= 0, k <= 1 is both the test's and what LinesReason expects: it
        // takes an edge with three comparisons, the last one true, as crossed, and reads x from
        // the first and k from the second.
        e.comparisons.push_back(
            Compare("x", Relation::GreaterEqual, "0", Precision::Float, x, 0.0f, xExact, i, where));
        bool crossed = e.comparisons.back().result;
        if (crossed) {
            e.comparisons.push_back(
                Compare("k", Relation::GreaterEqual, "0", Precision::Float, k, 0.0f, kExact, i, where));
            crossed = e.comparisons.back().result;
        }
        if (crossed) {
            e.comparisons.push_back(
                Compare("k", Relation::LessEqual, "1", Precision::Float, k, 1.0f, kExact, i, where));
            crossed = e.comparisons.back().result;
        }
        std::vector<std::size_t> own;
        for (std::size_t c = first; c < e.comparisons.size(); ++c)
            own.push_back(c);
        // An edge that is not crossed was ruled out by the last comparison made on it, since &&
        // stops there.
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
    // Rounding on any examined edge is named first, even when that edge was not crossed. Otherwise
    // one crossing selects index 0 and two select index 1, the crossing that brought the count to
    // two.
    e.deciding = rounded != edgeDeciders.end() ? *rounded
                 : crossings == 0              ? edgeDeciders.back()
                                               : crossingDeciders[std::min<std::size_t>(crossings, 2) - 1];
    e.blocks = r.Take();
    return e;
}

// --- text ------------------------------------------------------------------------------------

std::string WideText(Wide v)
{
    if (v == 0)
        return "0";
    const bool negative = v < 0;
    std::string digits;
    // Digits come out lowest first and are reversed at the end: -120 yields '0', '2', '1' and '-'.
    // Abs is applied to the remainder and not to `v`, because the most negative value has no
    // positive counterpart.
    for (; v != 0; v /= 10)
        digits.push_back(static_cast<char>('0' + Abs(v % 10)));
    if (negative)
        digits.push_back('-');
    return {digits.rbegin(), digits.rend()};
}

// Exact for the fixed form with enough places; the general form rounds to `digits`.
std::string Chars(Ext value, std::chars_format format, int digits)
{
    std::string text(static_cast<std::size_t>(digits) + 64, '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format, digits);
    text.resize(error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
    return text;
}

// A step's distance from its exact value, where both are whole numbers.
std::optional<Wide> Error(Ext value, const std::optional<Exact>& exact)
{
    // Value minus exact, so a step that holds 16777216 for 16777217 is off by -1. A fraction on
    // either side gives no error, and neither does a NaN, which differs from its own truncation.
    if (!exact || exact->den != 1 || value != std::trunc(value))
        return std::nullopt;
    return static_cast<Wide>(value) - exact->num;
}

std::string SignedText(Wide v)
{
    std::string text = WideText(v);
    if (v > 0)
        text.insert(text.begin(), '+');
    return text;
}

char SignChar(int sign)
{
    return sign > 0 ? '+' : sign < 0 ? '-' : '0';
}

int Sign(Wide v)
{
    return (v > 0) - (v < 0);
}

std::string Padded(std::string text, std::size_t width, bool right = false)
{
    // `right` aligns the text to the right by putting the spaces in front. A text already at the
    // width or beyond it is returned whole.
    if (text.size() < width)
        text.insert(right ? text.begin() : text.end(), width - text.size(), ' ');
    return text;
}

std::string_view PrecisionText(Precision p)
{
    return p == Precision::Float ? "float" : "ext";
}

std::string_view OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Inside:
        return "inside";
    case Outcome::Outside:
        return "outside";
    case Outcome::DivisionByZero:
        return "Floating point division by zero";
    case Outcome::InvalidOperation:
        return "Invalid floating point operation";
    }
    return "?";
}

// Where the value is from its threshold: in float ulps where it is near, else "far".
std::string Distance(const TestComparison& c)
{
    const std::string value = DecimalText(c.value, c.precision);
    const std::string& threshold = c.thresholdText;
    const Wide ulps = UlpsFrom(c.precision, c.value, c.threshold);
    // Positive and negative zero both have the key 0 in UlpsFrom, so -0 reads as "exactly 0" as
    // well.
    if (ulps == 0)
        return value + ", exactly " + threshold;
    if (!Near(c))
        return value + ", far from " + threshold;
    std::string count = WideText(Abs(ulps));
    if (c.precision == Precision::Extended) { // a fraction of a float ulp, to 3 digits
        std::ostringstream text;
        text << std::setprecision(3) << Nearness(c);
        count = text.str();
    }
    // The float after 1 gives "1.00000011920928955078125, 1 ulp above 1". An extended value 2^39
    // of its own ulps above reads "0.5 ulps above".
    return value + ", " + count + (count == "1" ? " ulp " : " ulps ") + (ulps > 0 ? "above " : "below ") +
           threshold;
}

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

const char* const kVertexNames[3] = {"A", "B", "C"};

// The side test's own rule at a zero: 0 counts as >= 0.
std::string SidesReason(const TestExplanation& e, const Explanation& x, const std::string& called)
{
    // Finds the three values by the labels that ExplainSides passes to LineSide, so renaming them
    // there would leave both lists empty here. For A(0,0), B(4,0), C(0,3) and P(1,0) the values
    // are 0, -9 and -3: P is on an edge, and the zero, counted as >= 0, stands against two
    // negatives. Listing the vertices the other way round gives positives, and P is called inside.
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
    // An empty text sends Reason on to its general sentence. Past this point at least one value is
    // negative, since an outside answer means that not all were >= 0, so the second list has
    // something to name.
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
        if (own.size() != 3 || !own.back()->result)
            continue;
        const std::string name = std::string(kVertexNames[edge]) + "->" + kVertexNames[(edge + 1) % 3];
        const long double k = own[1]->value, at = own[0]->value;
        int vertex = -1;
        std::string detail;
        // Asked before the vertices: where x is 0 the edge passes through P itself, and that is
        // what gets said even if P is also a vertex.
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
    // The check for >= 0 keeps two crossings away from any vertex, both marked -1, from passing as
    // one shared vertex.
    if (vertices.size() == 2 && vertices[0] >= 0 && vertices[0] == vertices[1])
        text = std::string("the ray from P towards +X passes through vertex ") + kVertexNames[vertices[0]] +
               " and is counted crossing both of its edges, " + Listed(crossed);
    else
        text = "the ray from P towards +X is counted crossing " +
               (crossed.empty() ? "no edge" : Listed(crossed));
    // At most 2, because ExplainLines does not examine the third edge after two crossings.
    const std::size_t n = crossed.size();
    return text + "; " +
           (n == 1   ? "one crossing means inside"
            : n == 0 ? "no crossing means outside"
                     : "two crossings mean outside") +
           ", so " + std::string(PointText(x.exact.region)) + " is called " + called;
}

// Why the test's answer is not the exact one, or empty when it is.
std::string Reason(const TestExplanation& e, const Explanation& x, std::optional<Where> floatWhere)
{
    // The causes are tried from the most basic on: a failed division, the conversion of the inputs
    // to float, an infinity in the steps, rounding in the deciding comparison, the test's own rule
    // at zeros and vertices, and last a plain statement of that comparison. The order matters,
    // since a later cause may hold as well without being the one to blame.
    if (!e.reason.empty() || e.outcome == Outcome::DivisionByZero || e.outcome == Outcome::InvalidOperation)
        return e.reason;
    const bool inside = e.outcome == Outcome::Inside;
    // The boundary belongs to the triangle here, so calling an edge point or a vertex inside needs
    // no reason.
    if (inside == x.exact.InClosedTriangle())
        return {};
    const std::string called = inside ? "inside" : "outside";
    const Where intWhere = WhereOf(x.exact.region);
    if (!floatWhere) // the steps are not shown: unexplained says why
        return "rounded to float, a coordinate becomes an infinity: P has no place, so the conversion, not "
               "the test's arithmetic, decides";
    if (IsInputRounding(intWhere, floatWhere)) {
        // Judges the answer once more, against the place the float inputs give P, again with the
        // boundary counted as inside. If it is wrong there too, the conversion is not the whole
        // story and the sentence says so.
        const bool rightForFloats = inside == (*floatWhere != Where::Outside);
        return "rounded to float, the inputs put P " + std::string(WhereText(*floatWhere)) + " where the " +
               (x.fromDoubles ? "doubles" : "integers") + " put it " + std::string(WhereText(intWhere)) +
               ": the conversion moved it, not the test's arithmetic" +
               (rightForFloats ? "" : ", and the answer is wrong even for the float inputs");
    }
    if (!e.unexplained.empty())
        return "its arithmetic meets an infinity or a NaN, which the steps do not follow";
    if (e.deciding) {
        const TestComparison& c = e.comparisons[*e.deciding];
        if (RoundingDecided(c)) {
            const std::string& threshold = c.thresholdText;
            // Chooses among the wordings. If the exact t is 4294967297/4294967296 and the held one
            // is 1, the text says that rounding made it exactly 1. If the exact value is the
            // threshold itself, rounding moved it off. RoundingDecided is false without an exact
            // value, so reading `c.exact` is valid here.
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
    constexpr const char* kInputNames[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};
    const std::string answers =
        "; the steps follow finite arithmetic only, and the test answers " + std::string(OutcomeText(own));
    // Infinite inputs are looked for first because what follows in the steps derives from them.
    // Without any, the first step that is not finite is named, the earliest place where the
    // arithmetic left the finite numbers.
    std::vector<std::string> infinite;
    for (std::size_t i = 0; i < 8; ++i)
        if (!std::isfinite(x.inputs[i]))
            infinite.push_back(kInputNames[i]);
    if (!infinite.empty())
        return "float overflows " + Listed(infinite) + " to infinity" + answers;
    for (const Block& block : e.blocks)
        for (const Step& step : block.steps)
            if (!std::isfinite(step.value))
                return step.label + " is " + (std::isnan(step.value) ? "not a number" : "infinite") + answers;
    return {};
}

// The four tests' steps, each with why its answer is not the exact one; where the steps cannot
// be followed, the test's own outcome and why instead.
void ExplainTests(Explanation& x, const Recorder& recorder, std::optional<Where> floatWhere)
{
    // The order has to match geometry::kOutcomeTests, as the loop below pairs the two by index.
    // The recorder is passed by value, so each test starts with the inputs and no blocks.
    x.tests = {ExplainArea(recorder, x.inputs), ExplainSides(recorder, x.inputs),
               ExplainVector(recorder, x.inputs), ExplainLines(recorder, x.inputs)};
    const auto& f = x.inputs;
    for (std::size_t i = 0; i < x.tests.size(); ++i) {
        TestExplanation& test = x.tests[i];
        const Outcome own = geometry::kOutcomeTests[i](f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
        // Replaces the steps, the comparisons and the outcome together. Comparisons made on an
        // infinity or a NaN must not be left to explain an answer that the test reached another
        // way.
        if (std::string why = Unexplained(test, x, own); !why.empty())
            test = {test.id, test.function, test.rule, {}, {}, {}, own, std::nullopt, {}, std::move(why)};
        // Runs after the replacement, because Reason reads the final outcome, the `unexplained`
        // text and the deciding comparison.
        test.reason = Reason(test, x, floatWhere);
    }
}

} // namespace

// Counts the representable values between the two, positive when `value` is above. As floats, 1
// has the bits 0x3f800000 and its successor 0x3f800001, one apart. Both arguments are read in the
// same precision, so a quantity and its threshold share one scale.
__int128 UlpsFrom(Precision precision, long double value, long double threshold)
{
    // Representable values in order: the magnitude's bit pattern counts them from zero up.
    auto key = [precision](Ext v) -> Wide {
        Wide magnitude = 0;
        if (precision == Precision::Float) {
            const auto f = static_cast<float>(std::fabs(v));
            std::uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            magnitude = bits;
        } else {
            const Ext a = std::fabs(v);
            std::uint64_t significand = 0;
            std::uint16_t exponent = 0;
            std::memcpy(&significand, &a, sizeof significand);
            // In the 80-bit format the eight bytes of the significand are followed by two with the
            // exponent and the sign. The sign bit is clear because `a` is a magnitude.
            std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&a) + 8, sizeof exponent);
            // The explicit integer bit is set in every normal number: count 2^63 values a binade.
            magnitude = (Wide{exponent} << 63) + (significand & ~(std::uint64_t{1} << 63));
        }
        // Negative values count downwards from zero, so a difference across zero is right as well:
        // the smallest negative and the smallest positive value are 2 apart.
        return std::signbit(v) ? -magnitude : magnitude;
    };
    return key(value) - key(threshold);
}

std::string DistanceText(const TestComparison& comparison)
{
    return Distance(comparison);
}

// Whether the comparison would have gone the other way on the exact value. In Explain that value
// comes from the integers, so the rounding meant here includes the conversion of the inputs to
// float.
bool RoundingDecided(const TestComparison& c)
{
    if (!c.exact)
        return false;
    // The thresholds 0 and 1 compare exactly with the rational; 0.01 only meets whole numbers.
    int side = 0; // the sign of exact - threshold
    // A whole threshold is multiplied by the denominator instead of dividing, which would round.
    // For 4294967297/4294967296 against 1 the difference is 1, so the exact value is above. That
    // is right only because Ratio keeps denominators positive.
    if (c.threshold == std::trunc(c.threshold)) {
        const Wide difference = c.exact->num - static_cast<Wide>(c.threshold) * c.exact->den;
        side = (difference > 0) - (difference < 0);
    } else {
        const Ext value = static_cast<Ext>(c.exact->num) / static_cast<Ext>(c.exact->den);
        side = (value > c.threshold) - (value < c.threshold);
    }
    // A value relates to its threshold as the sign of their difference relates to 0. With side 1,
    // t > 1 holds exactly; if the held t is 1 the result was false, and rounding decided.
    const bool exactResult = Holds(c.relation, static_cast<Ext>(side), 0);
    return exactResult != c.result;
}

std::string DecimalText(long double value, Precision precision)
{
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // A binary fraction of n bits has exactly n decimal places.
    int places = 0;
    // Doubles the value until it is whole: 0.375, 0.75, 1.5, 3 takes three doublings, so three
    // places show it exactly. The value must not be a NaN, which does not equal its own
    // truncation.
    for (Ext scaled = value; scaled != std::trunc(scaled); scaled *= 2)
        ++places;
    const std::string exact = Chars(value, std::chars_format::fixed, places);
    constexpr std::size_t kLongest = 32;
    if (exact.size() <= kLongest)
        return exact;
    // 21 significant digits identify an extended value, 9 a float.
    std::string rounded = Chars(value, std::chars_format::general, precision == Precision::Float ? 9 : 21);
    // The tilde marks a text that was shortened; one without it is the value itself, digit for
    // digit.
    rounded.insert(rounded.begin(), '~');
    return rounded;
}

std::string HexText(long double value)
{
    if (value == 0)
        return std::signbit(value) ? "-0x0p+0" : "0x0p+0";
    int exponent = 0;
    // For 10, frexp gives 0.625 and the exponent 4. Scaled by 2^64 that is an integer with its top
    // bit set, and the shift by one drops this leading 1, which the text writes as "0x1".
    const Ext half = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
    // The 64-bit significand below its leading 1, as 16 hex digits.
    std::uint64_t fraction = static_cast<std::uint64_t>(std::ldexp(half, 64)) << 1;
    std::string digits;
    // Takes four bits at a time from the top and stops once the rest is zero, so no trailing zeros
    // appear. For 10 one digit is left, 4, and with the power 4 - 1 = 3 the text is 0x1.4p+3.
    for (; fraction != 0; fraction <<= 4)
        digits.push_back("0123456789abcdef"[fraction >> 60]);
    const int power = exponent - 1;
    return std::string(value < 0 ? "-" : "") + "0x1" + (digits.empty() ? "" : "." + digits) + "p" +
           (power < 0 ? "-" : "+") + std::to_string(power < 0 ? -power : power);
}

std::string ExactText(const Exact& value)
{
    return value.den == 1 ? WideText(value.num) : WideText(value.num) + "/" + WideText(value.den);
}

Explanation Explain(const geometry::IntTriangle& t, std::int32_t px, std::int32_t py)
{
    Explanation x;
    x.triangle = t;
    x.px = px;
    x.py = py;
    const std::int32_t ints[8] = {t[0], t[1], t[2], t[3], t[4], t[5], px, py};
    for (std::size_t i = 0; i < 8; ++i)
        x.inputs[i] = static_cast<float>(ints[i]);
    // Classifies the integers and not their floats. Whatever the conversion to float does to P
    // then shows up as a disagreement with this answer.
    x.exact = geometry::ClassifyExactly(t, px, py);

    const Inputs exactInts{ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7]};
    // Goes through 64 bits because a float can exceed the 32-bit range: 2147483647 is converted to
    // 2147483648.
    auto asWide = [&x](std::size_t i) { return static_cast<Wide>(static_cast<std::int64_t>(x.inputs[i])); };
    const Inputs exactFloats{asWide(0), asWide(1), asWide(2), asWide(3),
                             asWide(4), asWide(5), asWide(6), asWide(7)};

    const Inputs& in = exactInts;
    // The same (P - U) x (V - U) that LineSide computes in floating point, so these signs can be
    // set beside d1, d2 and d3.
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
        // The argument is evaluated before push_back runs, so a throw leaves no half-made row
        // behind.
        x.orientations.push_back(
            {"geos", peers::GeosSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), {}});
    } catch (const std::runtime_error&) {
    }
    const std::array<double, 3> rounded = peers::DoubleSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    std::array<Wide, 3>
        roundedValues{}; // products of integers below 2^33: whole numbers, as a double holds them
    std::array<int, 3> roundedSigns{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The signs are taken from the doubles themselves. For whole numbers of this size the cast
        // to Wide loses nothing, so the printed value agrees with its sign.
        roundedValues[i] = static_cast<Wide>(rounded[i]);
        roundedSigns[i] = (rounded[i] > 0) - (rounded[i] < 0);
    }
    x.orientations.push_back({"double", roundedSigns, roundedValues});
    // Signed, unlike the area test's values: positive for a counterclockwise triangle with Y
    // upwards, negative for a clockwise one. A(0,0), B(4,0), C(0,3) give 4 * 3 - 0 * 0 = 12.
    x.twiceArea = (in.X2 - in.X1) * (in.Y3 - in.Y1) - (in.X3 - in.X1) * (in.Y2 - in.Y1);

    // Comes last, since the reasons read `x.inputs` and `x.exact`. The place of the rounded P in
    // the rounded triangle goes along so that Reason can tell a point moved by the conversion from
    // a mistake in the arithmetic.
    ExplainTests(x, Recorder(exactInts, exactFloats),
                 LocateExactly(RoundedToFloat(t), RoundedToFloat(px), RoundedToFloat(py)));
    return x;
}

Explanation ExplainReal(const geometry::RealTriangle& t, double px, double py)
{
    Explanation x;
    x.fromDoubles = true;
    const std::array<double, 8> doubles{t[0], t[1], t[2], t[3], t[4], t[5], px, py};
    bool integral = true;
    for (std::size_t i = 0; i < 8; ++i) {
        x.inputs[i] = AsFloat(doubles[i]);
        // Up to 2^31 the exact formulas stay within 128 bits, as for integers. The bound also
        // turns away an infinity, which equals its own truncation, and a NaN fails the first
        // comparison.
        integral = integral && x.inputs[i] == std::trunc(x.inputs[i]) && std::fabs(x.inputs[i]) <= 0x1p31f;
    }
    x.exact = geometry::ClassifyExactly(t, px, py);
    x.exactSteps = integral;
    // Stays without inputs unless all eight floats are whole. The steps then have no exact values,
    // and RoundingDecided answers false for their comparisons.
    Recorder recorder;
    if (integral) {
        auto asWide = [&x](std::size_t i) {
            return static_cast<Wide>(static_cast<std::int64_t>(x.inputs[i]));
        };
        const Inputs floats{asWide(0), asWide(1), asWide(2), asWide(3),
                            asWide(4), asWide(5), asWide(6), asWide(7)};
        // The floats serve as both input sets, so exactOfFloats stays empty. A step's exact value
        // here is that of the floats and not of the doubles given, while `x.exact` is the answer
        // for the doubles.
        recorder = Recorder(floats, floats);
    }
    const auto received = FloatRegion(FloatInputs(t, px, py));
    // An empty region is passed on as no place at all, which Reason words as a coordinate that
    // became an infinity.
    ExplainTests(x, recorder, received ? std::optional(WhereOf(*received)) : std::nullopt);
    return x;
}

namespace {

// The integers, the floats the tests receive, the exact answer and every method's orientations.
template <typename Shown>
void FormatIntegerInputs(const Explanation& x, const ExplainFormat& format, const Shown& shown,
                         std::ostringstream& out)
{
    const auto& t = x.triangle;
    out << "explain  triangle A(" << t[0] << "," << t[1] << ") B(" << t[2] << "," << t[3] << ") C(" << t[4]
        << "," << t[5] << "), point (" << x.px << "," << x.py << ")\n";
    out << "comparisons: the distance from the threshold in float ulps where it is at most " << kNearUlps
        << ", else \"far\"\n";

    // The inputs the tests receive.
    out << "\ninputs   as the tests receive them: float\n";
    constexpr const char* kInputNames[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};
    const std::int32_t ints[8] = {t[0], t[1], t[2], t[3], t[4], t[5], x.px, x.py};
    std::size_t inputWidth = 0;
    // A first pass finds the widest number so that the second can align them all to the right.
    for (float f : x.inputs)
        inputWidth = std::max(inputWidth, DecimalText(f, Precision::Float).size());
    for (std::size_t i = 0; i < 8; ++i) {
        out << "  " << kInputNames[i] << "  "
            << Padded(DecimalText(x.inputs[i], Precision::Float), inputWidth, true);
        if (format.hex)
            out << "  " << HexText(x.inputs[i]);
        // Compared as 64-bit integers for the same reason as in Explain: the float may be 2^31,
        // one more than a 32-bit integer holds.
        if (static_cast<std::int64_t>(x.inputs[i]) != ints[i])
            out << "  rounded from " << ints[i];
        out << "\n";
    }

    // The exact answer, and the orientations every method that decides by them computes.
    out << "\nexact    " << geometry::Describe(x.exact.region);
    if (x.exact.shape != geometry::Shape::Proper)
        out << " (the triangle is degenerate: " << geometry::Describe(x.exact.shape) << " vertices)";
    out << "\n  twice the area (B - A) x (C - A) = " << WideText(x.twiceArea) << "\n";
    // One row a method: its three signs, then the values where it has them.
    std::size_t methodWidth = 0, valueWidth = 0;
    // The exact row is kept whatever methods were asked for, as the others are read against it.
    // Widths are measured over the kept rows, so a hidden one does not widen the table.
    std::vector<const OrientationRow*> rows;
    for (const OrientationRow& row : x.orientations)
        if (row.method == "exact" || shown(row.method))
            rows.push_back(&row);
    for (const OrientationRow* shownRow : rows) {
        const OrientationRow& row = *shownRow;
        methodWidth = std::max(methodWidth, row.method.size());
        if (row.values)
            for (Wide v : *row.values)
                valueWidth = std::max(valueWidth, WideText(v).size());
    }
    out << "  orientations (P - U) x (V - U) of the edges A->B, B->C, C->A\n";
    for (const OrientationRow* shownRow : rows) {
        const OrientationRow& row = *shownRow;
        std::string line = "    " + Padded(row.method, methodWidth) + "  signs " + SignChar(row.signs[0]) +
                           " " + SignChar(row.signs[1]) + " " + SignChar(row.signs[2]);
        // Rows given as signs alone, such as "cgal", end after the signs.
        if (row.values)
            for (Wide v : *row.values)
                line += "  " + Padded(WideText(v), valueWidth, true);
        out << line << "\n";
    }
}

template <typename Shown>
void FormatTests(const Explanation& x, const ExplainFormat& format, const Shown& shown,
                 std::ostringstream& out)
{
    // One column width for every step of every test, so that the whole reads as one table.
    std::size_t labelWidth = 0, decimalWidth = 0, hexWidth = 0;
    std::vector<const TestExplanation*> tests;
    for (const TestExplanation& test : x.tests)
        if (shown(test.id))
            tests.push_back(&test);
    // Measured over the tests that are shown, with the hexadecimal width found even when that
    // column is not printed.
    for (const TestExplanation* test : tests)
        for (const Block& block : test->blocks)
            for (const Step& step : block.steps) {
                labelWidth = std::max(labelWidth, step.label.size());
                decimalWidth = std::max(decimalWidth, DecimalText(step.value, step.precision).size());
                hexWidth = std::max(hexWidth, HexText(step.value).size());
            }
    for (const TestExplanation* shownTest : tests) {
        const TestExplanation& test = *shownTest;
        out << "\n" << Padded(std::string(test.id), 8) << " " << test.function << ": " << test.rule << "\n";
        for (const Block& block : test.blocks) {
            out << "  " << block.title << "\n";
            for (const Step& step : block.steps) {
                std::string line = "    " + Padded(step.label, labelWidth) + "  " +
                                   Padded(std::string(PrecisionText(step.precision)), 5) + "  " +
                                   Padded(DecimalText(step.value, step.precision), decimalWidth, true);
                if (format.hex)
                    line += "  " + Padded(HexText(step.value), hexWidth);
                // The error of the arithmetic itself is measured against the exact value of
                // the float inputs; the integers' value shows what rounding the inputs cost.
                auto offBy = [&step](const Exact& exact) {
                    // Error gives a value only when the step and its exact counterpart are both
                    // whole, so a step with a fraction shows its exact value without a distance. A
                    // step holding 16777216 for 16777217 adds ", off by -1".
                    const auto error = Error(step.value, exact);
                    return error && *error != 0 ? ", off by " + SignedText(*error) : std::string();
                };
                if (step.exact) {
                    line += "  exact " + ExactText(*step.exact);
                    if (step.exactOfFloats)
                        line += " (of the float inputs: " + ExactText(*step.exactOfFloats) +
                                offBy(*step.exactOfFloats) + ")";
                    else
                        line += offBy(*step.exact);
                }
                // The padding of the last column would otherwise leave blanks at the line's end.
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                out << line << "\n";
            }
        }
        if (!test.comparisons.empty()) {
            out << "  comparisons, in the order made\n";
            std::size_t textWidth = 0;
            for (const TestComparison& c : test.comparisons)
                textWidth = std::max(textWidth, c.text.size());
            for (std::size_t i = 0; i < test.comparisons.size(); ++i) {
                const TestComparison& c = test.comparisons[i];
                // An empty `deciding` equals no index, so without a deciding comparison no line
                // gets the arrow.
                out << (test.deciding == i ? "  => " : "     ") << Padded(c.text, textWidth) << "  "
                    << Padded(c.result ? "true" : "false", 5) << "  " << Distance(c) << "\n";
            }
        }
        if (!test.unexplained.empty())
            out << "  steps    not shown: " << test.unexplained << "\n";
        if (!test.failedDivision.empty())
            out << "  fails    " << test.failedDivision << "\n";
        out << "  answer   " << OutcomeText(test.outcome);
        if (test.deciding) {
            const TestComparison& c = test.comparisons[*test.deciding];
            out << ", decided by " << c.text << " (" << (c.result ? "true" : "false") << ")";
        }
        out << (test.reason.empty() ? ", as the exact answer" : ", not the exact answer") << "\n";
        if (!test.reason.empty())
            out << "  why      " << test.reason << "\n";
    }
}

} // namespace

std::string FormatExplanation(const Explanation& x, const ExplainFormat& format)
{
    // An empty list of methods selects all of them. The same filter serves the rows of
    // orientations and the four tests, so a name in the list may belong to either.
    auto shown = [&format](std::string_view method) {
        return format.methods.empty() ||
               std::find(format.methods.begin(), format.methods.end(), method) != format.methods.end();
    };
    std::ostringstream out;
    if (x.fromDoubles) // the caller shows the coordinates, their floats and the exact signs first
        out << "explain  each test on the floats above\n"
            << "comparisons: the distance from the threshold in float ulps where it is at most " << kNearUlps
            << ", else \"far\"\n"
            << (x.exactSteps
                    ? "exact: the exact value of each step from the float inputs, which are integers\n"
                    : "exact: not shown, nor whether rounding decided a comparison: the float inputs are "
                      "not all integers, and the exact values of their products can need more than 128 "
                      "bits\n");
    else
        FormatIntegerInputs(x, format, shown, out);
    FormatTests(x, format, shown, out);
    return out.str();
}

} // namespace analysis

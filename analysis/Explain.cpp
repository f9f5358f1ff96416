#include "Explain.h"

#include "peers/Peers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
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

Wide Gcd(Wide a, Wide b)
{
    a = Abs(a);
    b = Abs(b);
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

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
    Wide X1, Y1, X2, Y2, X3, Y3, PX, PY;
};

// A quantity's exact value as a function of the inputs.
using ExactOf = std::function<std::optional<Exact>(const Inputs&)>;

bool Same(const std::optional<Exact>& a, const std::optional<Exact>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->num == b->num && a->den == b->den));
}

class Recorder {
public:
    Recorder(const Inputs& ints, const Inputs& floats) : ints_(ints), floats_(floats) {}

    void Begin(std::string title) { blocks_.push_back({std::move(title), {}}); }

    /// Records the value, and returns it so that the arithmetic reads as the test's.
    Ext Add(std::string label, Ext value, const ExactOf& exact = {})
    {
        Push(std::move(label), Precision::Extended, value, exact);
        return value;
    }

    float Store(std::string label, Ext value, const ExactOf& exact = {})
    {
        const auto stored = static_cast<float>(value);
        Push(std::move(label), Precision::Float, stored, exact);
        return stored;
    }

    std::vector<Block> Take() { return std::move(blocks_); }

private:
    void Push(std::string label, Precision precision, Ext value, const ExactOf& exact)
    {
        Step step{std::move(label), precision, value, std::nullopt, std::nullopt};
        if (exact) {
            step.exact = exact(ints_);
            const std::optional<Exact> ofFloats = exact(floats_);
            if (!Same(ofFloats, step.exact))
                step.exactOfFloats = ofFloats;
        }
        blocks_.back().steps.push_back(std::move(step));
    }

    Inputs ints_, floats_;
    std::vector<Block> blocks_;
};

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

TestComparison Compare(std::string text, Precision precision, Ext value, Ext threshold, bool result,
                       int subject = -1)
{
    return {std::move(text), precision, value, threshold, result, subject};
}

// The comparison nearest its threshold among those listed.
std::size_t Nearest(const std::vector<TestComparison>& comparisons, const std::vector<std::size_t>& among)
{
    return *std::min_element(among.begin(), among.end(), [&](std::size_t a, std::size_t b) {
        const TestComparison &x = comparisons[a], &y = comparisons[b];
        return Abs(UlpsFrom(x.precision, x.value, x.threshold)) <
               Abs(UlpsFrom(y.precision, y.value, y.threshold));
    });
}

// --- the four tests, step by step --------------------------------------------------------------

// TwiceArea's accumulation as geometry's literal form writes it; the product forms its products
// in double, which are exact, so its values are these.
float TwiceArea(Recorder& r, const std::string& title, float x1, float y1, float x2, float y2, float x3,
                float y3, Wide Inputs::*const (&names)[6])
{
    r.Begin(title);
    auto at = [&names](const Inputs& in, int i) { return in.*names[i]; };
    // x1 y1 x2 y2 x3 y3 as exact integers of either input set
    auto v1 = [&](const Inputs& in) { return at(in, 2) * at(in, 5) - at(in, 4) * at(in, 3); };
    auto v2 = [&](const Inputs& in) { return v1(in) - at(in, 0) * at(in, 5); };
    auto v3 = [&](const Inputs& in) { return v2(in) + at(in, 4) * at(in, 1); };
    auto v4 = [&](const Inputs& in) { return v3(in) + at(in, 0) * at(in, 3); };
    auto v5 = [&](const Inputs& in) { return v4(in) - at(in, 2) * at(in, 1); };
    Ext v = r.Add("v = x2*y3 - x3*y2", Ext{x2} * y3 - Ext{x3} * y2,
                  [&](const Inputs& in) { return Whole(v1(in)); });
    v = r.Add("v = v - x1*y3", v - Ext{x1} * y3, [&](const Inputs& in) { return Whole(v2(in)); });
    v = r.Add("v = v + x3*y1", v + Ext{x3} * y1, [&](const Inputs& in) { return Whole(v3(in)); });
    v = r.Add("v = v + x1*y2", v + Ext{x1} * y2, [&](const Inputs& in) { return Whole(v4(in)); });
    v = r.Add("v = v - x2*y1", v - Ext{x2} * y1, [&](const Inputs& in) { return Whole(v5(in)); });
    return r.Store("|v|", std::fabs(v), [&](const Inputs& in) { return Whole(Abs(v5(in))); });
}

Wide TwiceAreaExactly(const Inputs& in, Wide Inputs::*const (&n)[6])
{
    return Abs((in.*n[2] - in.*n[0]) * (in.*n[5] - in.*n[1]) - (in.*n[4] - in.*n[0]) * (in.*n[3] - in.*n[1]));
}

constexpr Wide Inputs::*kPAB[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X1,
                                   &Inputs::Y1, &Inputs::X2, &Inputs::Y2};
constexpr Wide Inputs::*kPBC[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X2,
                                   &Inputs::Y2, &Inputs::X3, &Inputs::Y3};
constexpr Wide Inputs::*kPCA[6] = {&Inputs::PX, &Inputs::PY, &Inputs::X3,
                                   &Inputs::Y3, &Inputs::X1, &Inputs::Y1};
constexpr Wide Inputs::*kABC[6] = {&Inputs::X1, &Inputs::Y1, &Inputs::X2,
                                   &Inputs::Y2, &Inputs::X3, &Inputs::Y3};

TestExplanation ExplainArea(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e{"area", "PointInTriArea", "inside when |whole - sum| <= 0.01", {}, {}, {}, {}, {}};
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
    const Ext s12 = r.Add("s12 = TwiceArea(P-B-C) + s1", Ext{pbc} + s1,
                          [&](const Inputs& in) { return Whole(area(kPBC)(in) + area(kPAB)(in)); });
    auto sumExactly = [&](const Inputs& in) { return area(kPCA)(in) + area(kPBC)(in) + area(kPAB)(in); };
    const Ext sumExt =
        r.Add("TwiceArea(P-C-A) + s12", pca + s12, [&](const Inputs& in) { return Whole(sumExactly(in)); });
    const float sum = r.Store("sum", sumExt, [&](const Inputs& in) { return Whole(sumExactly(in)); });
    const Ext difference = r.Add("|whole - sum|", std::fabs(Ext{whole} - sum), [&](const Inputs& in) {
        return Whole(Abs(area(kABC)(in) - sumExactly(in)));
    });
    const bool inside = difference <= geometry::kAreaTolerance;
    e.comparisons.push_back(
        Compare("|whole - sum| <= 0.01", Precision::Extended, difference, geometry::kAreaTolerance, inside));
    e.outcome = inside ? Outcome::Inside : Outcome::Outside;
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
    auto t1x = [&](const Inputs& in) { return (vy(in) - uy(in)) * in.PX; };
    auto t2x = [&](const Inputs& in) { return (ux(in) - vx(in)) * in.PY; };
    auto dx = [&](const Inputs& in) { return t1x(in) + t2x(in) + uy(in) * vx(in) - ux(in) * vy(in); };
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

TestExplanation ExplainSides(Recorder r, const std::array<float, 8>& f)
{
    const auto [X1, Y1, X2, Y2, X3, Y3, PX, PY] = f;
    TestExplanation e{
        "sides", "PointInTriSides", "inside when d1, d2, d3 are all >= 0 or all < 0", {}, {}, {}, {}, {}};
    const float d[3] = {
        LineSide(r, "edge A->B: d1 = LineSide(X1, Y1, X2, Y2, PX, PY)", "d1", X1, Y1, X2, Y2, PX, PY, kAB),
        LineSide(r, "edge B->C: d2 = LineSide(X2, Y2, X3, Y3, PX, PY)", "d2", X2, Y2, X3, Y3, PX, PY, kBC),
        LineSide(r, "edge C->A: d3 = LineSide(X3, Y3, X1, Y1, PX, PY)", "d3", X3, Y3, X1, Y1, PX, PY, kCA)};
    // (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 < 0 && d2 < 0 && d3 < 0), evaluated as C++ does.
    constexpr const char* kNonNegative[3] = {"d1 >= 0", "d2 >= 0", "d3 >= 0"};
    constexpr const char* kNegative[3] = {"d1 < 0", "d2 < 0", "d3 < 0"};
    bool allNonNegative = true, allNegative = true;
    for (int i = 0; i < 3 && allNonNegative; ++i) {
        allNonNegative = d[i] >= 0.0f;
        e.comparisons.push_back(Compare(kNonNegative[i], Precision::Float, d[i], 0.0f, allNonNegative, i));
    }
    if (!allNonNegative)
        for (int i = 0; i < 3 && allNegative; ++i) {
            allNegative = d[i] < 0.0f;
            e.comparisons.push_back(Compare(kNegative[i], Precision::Float, d[i], 0.0f, allNegative, i));
        }
    const bool inside = allNonNegative || allNegative;
    e.outcome = inside ? Outcome::Inside : Outcome::Outside;
    std::vector<std::size_t> among;
    if (inside) { // all three passed together: the nearest call decided
        for (std::size_t i = 0; i < e.comparisons.size(); ++i)
            if (e.comparisons[i].result && (allNonNegative || e.comparisons[i].text.ends_with("< 0")))
                among.push_back(i);
    } else { // the one value of the other sign decided: its last comparison
        const int negatives = (d[0] < 0.0f) + (d[1] < 0.0f) + (d[2] < 0.0f);
        const bool oddIsNegative = negatives == 1;
        int odd = 0;
        while ((d[odd] < 0.0f) != oddIsNegative)
            ++odd;
        for (std::size_t i = 0; i < e.comparisons.size(); ++i)
            if (e.comparisons[i].subject == odd)
                among = {i};
    }
    e.deciding = Nearest(e.comparisons, among);
    e.blocks = r.Take();
    return e;
}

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
                      {}};
    auto finish = [&](Outcome outcome) {
        e.outcome = outcome;
        // Outside: the comparison that said so. Inside: the nearest of the four that let it through.
        if (outcome == Outcome::Outside)
            e.deciding = e.comparisons.size() - 1;
        else if (outcome == Outcome::Inside)
            e.deciding = Nearest(e.comparisons, {0, 1, 2, 3});
        e.blocks = r.Take();
        return e;
    };
    auto diff = [](Wide Inputs::*a, Wide Inputs::*b) {
        return [a, b](const Inputs& in) { return Whole(in.*a - in.*b); };
    };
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

    // Exactly, with the true differences: t = tn / td, s = sn / (td * bx).
    auto tn = [](const Inputs& in) {
        return (in.PX - in.X1) * (in.Y2 - in.Y1) - (in.X2 - in.X1) * (in.PY - in.Y1);
    };
    auto td = [](const Inputs& in) {
        return (in.X3 - in.X1) * (in.Y2 - in.Y1) - (in.X2 - in.X1) * (in.Y3 - in.Y1);
    };
    auto sn = [&](const Inputs& in) { return (in.PX - in.X1) * td(in) - tn(in) * (in.X3 - in.X1); };

    r.Begin("t = tDividend / tDivisor");
    const Ext tDividend = r.Add("tDividend = qx*by - bx*qy", Ext{qx} * by - Ext{bx} * qy,
                                [&](const Inputs& in) { return Whole(tn(in)); });
    const Ext tDivisor = r.Add("tDivisor = cx*by - bx*cy", Ext{cx} * by - Ext{bx} * cy,
                               [&](const Inputs& in) { return Whole(td(in)); });
    if (tDivisor == 0) {
        const Outcome error = DivisionError(tDividend);
        e.failedDivision = DivisionFailure("t = tDividend / tDivisor", "tDivisor", "tDividend", error);
        return finish(error);
    }
    r.Add("tDividend / tDivisor", tDividend / tDivisor,
          [&](const Inputs& in) { return Ratio(tn(in), td(in)); });
    const float t =
        r.Store("t", tDividend / tDivisor, [&](const Inputs& in) { return Ratio(tn(in), td(in)); });
    e.comparisons.push_back(Compare("t < 0", Precision::Float, t, 0.0f, t < 0.0f));
    if (t < 0.0f)
        return finish(Outcome::Outside);
    e.comparisons.push_back(Compare("t > 1", Precision::Float, t, 1.0f, t > 1.0f));
    if (t > 1.0f)
        return finish(Outcome::Outside);

    r.Begin("s = sDividend / bx");
    const Ext sDividend = r.Add("sDividend = qx - t*cx", Ext{qx} - Ext{t} * cx,
                                [&](const Inputs& in) { return Ratio(sn(in), td(in)); });
    if (bx == 0.0f) {
        const Outcome error = DivisionError(sDividend);
        e.failedDivision = DivisionFailure("s = sDividend / bx", "bx", "sDividend", error);
        return finish(error);
    }
    auto sExactly = [&](const Inputs& in) { return Ratio(sn(in), td(in) * (in.X2 - in.X1)); };
    r.Add("sDividend / bx", sDividend / bx, sExactly);
    const float s = r.Store("s", sDividend / bx, sExactly);
    e.comparisons.push_back(Compare("s < 0", Precision::Float, s, 0.0f, s < 0.0f));
    if (s < 0.0f)
        return finish(Outcome::Outside);
    const Ext sum = r.Add("t + s", Ext{t} + s, [&](const Inputs& in) {
        return Ratio(tn(in) * (in.X2 - in.X1) + sn(in), td(in) * (in.X2 - in.X1));
    });
    const bool beyond = sum > 1.0f;
    e.comparisons.push_back(Compare("t + s > 1", Precision::Extended, sum, 1.0f, beyond));
    return finish(beyond ? Outcome::Outside : Outcome::Inside);
}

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
                      {}};
    const float px = f[6], py = f[7];
    struct Edge {
        const char* name;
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
    int crossings = 0;
    std::vector<std::size_t> deciders; // each examined edge's deciding comparison
    for (int i = 0; i < 3; ++i) {
        const Edge& edge = edges[i];
        if (i == 2 && crossings >= 2) {
            r.Begin("edge C->A is not examined: two crossings already mean outside");
            break;
        }
        r.Begin(std::string("edge ") + edge.name);
        const float ux = f[edge.u], uy = f[edge.u + 1], vx = f[edge.v], vy = f[edge.v + 1];
        auto kn = [&](const Inputs& in) { return in.PY - in.*edge.uy; };
        auto kd = [&](const Inputs& in) { return in.*edge.vy - in.*edge.uy; };
        const Ext dividend = r.Add("py - uy", Ext{py} - uy, [&](const Inputs& in) { return Whole(kn(in)); });
        const Ext divisor = r.Add("vy - uy", Ext{vy} - uy, [&](const Inputs& in) { return Whole(kd(in)); });
        if (divisor == 0) {
            const Outcome error = DivisionError(dividend);
            e.failedDivision =
                DivisionFailure("edge " + std::string(edge.name).substr(0, 4) + ": k = (py - uy) / (vy - uy)",
                                "vy - uy", "py - uy", error);
            e.outcome = error;
            e.blocks = r.Take();
            return e;
        }
        auto kExactly = [&](const Inputs& in) { return Ratio(kn(in), kd(in)); };
        r.Add("(py - uy) / (vy - uy)", dividend / divisor, kExactly);
        const float k = r.Store("k", dividend / divisor, kExactly);
        const Ext offset =
            r.Add("ux - px", Ext{ux} - px, [&](const Inputs& in) { return Whole(in.*edge.ux - in.PX); });
        const Ext run = r.Add("(vx - ux) * k", (Ext{vx} - ux) * k, [&](const Inputs& in) {
            return Ratio((in.*edge.vx - in.*edge.ux) * kn(in), kd(in));
        });
        auto xExactly = [&](const Inputs& in) {
            return Ratio((in.*edge.ux - in.PX) * kd(in) + (in.*edge.vx - in.*edge.ux) * kn(in), kd(in));
        };
        r.Add("(ux - px) + (vx - ux) * k", offset + run, xExactly);
        const float x = r.Store("x", offset + run, xExactly);
        // x >= 0 && k >= 0 && k <= 1, evaluated as C++ does.
        const std::size_t first = e.comparisons.size();
        const std::string where = " (" + std::string(edge.name).substr(0, 4) + ")";
        bool crossed = x >= 0.0f;
        e.comparisons.push_back(Compare("x >= 0" + where, Precision::Float, x, 0.0f, crossed, i));
        if (crossed) {
            crossed = k >= 0.0f;
            e.comparisons.push_back(Compare("k >= 0" + where, Precision::Float, k, 0.0f, crossed, i));
        }
        if (crossed) {
            crossed = k <= 1.0f;
            e.comparisons.push_back(Compare("k <= 1" + where, Precision::Float, k, 1.0f, crossed, i));
        }
        std::vector<std::size_t> own;
        for (std::size_t c = first; c < e.comparisons.size(); ++c)
            own.push_back(c);
        deciders.push_back(crossed ? Nearest(e.comparisons, own) : e.comparisons.size() - 1);
        crossings += crossed;
    }
    e.outcome = crossings == 1 ? Outcome::Inside : Outcome::Outside;
    e.deciding = Nearest(e.comparisons, deciders);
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

std::string Ulps(const TestComparison& c)
{
    const Wide ulps = UlpsFrom(c.precision, c.value, c.threshold);
    return SignedText(ulps) + (Abs(ulps) == 1 ? " ulp" : " ulps");
}

std::string Distance(const TestComparison& c)
{
    return DecimalText(c.value, c.precision) + " is " + Ulps(c) + " from " +
           DecimalText(c.threshold, c.precision) + " in " +
           (c.precision == Precision::Float ? "float" : "extended");
}

} // namespace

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
            std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&a) + 8, sizeof exponent);
            // The explicit integer bit is set in every normal number: count 2^63 values a binade.
            magnitude = (Wide{exponent} << 63) + (significand & ~(std::uint64_t{1} << 63));
        }
        return std::signbit(v) ? -magnitude : magnitude;
    };
    return key(value) - key(threshold);
}

std::string DecimalText(long double value, Precision precision)
{
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // A binary fraction of n bits has exactly n decimal places.
    int places = 0;
    for (Ext scaled = value; scaled != std::trunc(scaled); scaled *= 2)
        ++places;
    const std::string exact = Chars(value, std::chars_format::fixed, places);
    constexpr std::size_t kLongest = 32;
    if (exact.size() <= kLongest)
        return exact;
    // 21 significant digits identify an extended value, 9 a float.
    std::string rounded = Chars(value, std::chars_format::general, precision == Precision::Float ? 9 : 21);
    rounded.insert(rounded.begin(), '~');
    return rounded;
}

std::string HexText(long double value)
{
    if (value == 0)
        return std::signbit(value) ? "-0x0p+0" : "0x0p+0";
    int exponent = 0;
    const Ext half = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
    // The 64-bit significand below its leading 1, as 16 hex digits.
    std::uint64_t fraction = static_cast<std::uint64_t>(std::ldexp(half, 64)) << 1;
    std::string digits;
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
    x.exact = geometry::ClassifyExactly(t, px, py);

    const Inputs exactInts{ints[0], ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7]};
    auto asWide = [&x](std::size_t i) { return static_cast<Wide>(static_cast<std::int64_t>(x.inputs[i])); };
    const Inputs exactFloats{asWide(0), asWide(1), asWide(2), asWide(3),
                             asWide(4), asWide(5), asWide(6), asWide(7)};

    const Inputs& in = exactInts;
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
        x.orientations.push_back(
            {"geos", peers::GeosSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]), {}});
    } catch (const std::runtime_error&) {
    }
    const std::array<double, 3> rounded = peers::DoubleSides(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    std::array<Wide, 3>
        roundedValues{}; // products of integers below 2^33: whole numbers, as a double holds them
    std::array<int, 3> roundedSigns{};
    for (std::size_t i = 0; i < 3; ++i) {
        roundedValues[i] = static_cast<Wide>(rounded[i]);
        roundedSigns[i] = (rounded[i] > 0) - (rounded[i] < 0);
    }
    x.orientations.push_back({"double", roundedSigns, roundedValues});
    x.twiceArea = (in.X2 - in.X1) * (in.Y3 - in.Y1) - (in.X3 - in.X1) * (in.Y2 - in.Y1);

    const Recorder recorder(exactInts, exactFloats);
    x.tests = {ExplainArea(recorder, x.inputs), ExplainSides(recorder, x.inputs),
               ExplainVector(recorder, x.inputs), ExplainLines(recorder, x.inputs)};
    return x;
}

std::string FormatExplanation(const Explanation& x)
{
    std::ostringstream out;
    const auto& t = x.triangle;
    out << "explain  triangle A(" << t[0] << "," << t[1] << ") B(" << t[2] << "," << t[3] << ") C(" << t[4]
        << "," << t[5] << "), point (" << x.px << "," << x.py << ")\n";

    // The inputs the tests receive.
    out << "\ninputs   as the tests receive them: float\n";
    constexpr const char* kInputNames[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};
    const std::int32_t ints[8] = {t[0], t[1], t[2], t[3], t[4], t[5], x.px, x.py};
    std::size_t inputWidth = 0;
    for (float f : x.inputs)
        inputWidth = std::max(inputWidth, DecimalText(f, Precision::Float).size());
    for (std::size_t i = 0; i < 8; ++i) {
        out << "  " << kInputNames[i] << "  "
            << Padded(DecimalText(x.inputs[i], Precision::Float), inputWidth, true) << "  "
            << HexText(x.inputs[i]);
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
    for (const OrientationRow& row : x.orientations) {
        methodWidth = std::max(methodWidth, row.method.size());
        if (row.values)
            for (Wide v : *row.values)
                valueWidth = std::max(valueWidth, WideText(v).size());
    }
    out << "  orientations (P - U) x (V - U) of the edges A->B, B->C, C->A\n";
    for (const OrientationRow& row : x.orientations) {
        std::string line = "    " + Padded(row.method, methodWidth) + "  signs " + SignChar(row.signs[0]) +
                           " " + SignChar(row.signs[1]) + " " + SignChar(row.signs[2]);
        if (row.values)
            for (Wide v : *row.values)
                line += "  " + Padded(WideText(v), valueWidth, true);
        out << line << "\n";
    }

    // One column width for every step of every test, so that the whole reads as one table.
    std::size_t labelWidth = 0, decimalWidth = 0, hexWidth = 0;
    for (const TestExplanation& test : x.tests)
        for (const Block& block : test.blocks)
            for (const Step& step : block.steps) {
                labelWidth = std::max(labelWidth, step.label.size());
                decimalWidth = std::max(decimalWidth, DecimalText(step.value, step.precision).size());
                hexWidth = std::max(hexWidth, HexText(step.value).size());
            }
    for (const TestExplanation& test : x.tests) {
        out << "\n" << Padded(std::string(test.id), 8) << " " << test.function << ": " << test.rule << "\n";
        for (const Block& block : test.blocks) {
            out << "  " << block.title << "\n";
            for (const Step& step : block.steps) {
                std::string line = "    " + Padded(step.label, labelWidth) + "  " +
                                   Padded(std::string(PrecisionText(step.precision)), 5) + "  " +
                                   Padded(DecimalText(step.value, step.precision), decimalWidth, true) +
                                   "  " + Padded(HexText(step.value), hexWidth);
                // The error of the arithmetic itself is measured against the exact value of
                // the float inputs; the integers' value shows what rounding the inputs cost.
                auto offBy = [&step](const Exact& exact) {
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
                out << (test.deciding == i ? "  => " : "     ") << Padded(c.text, textWidth) << "  "
                    << Padded(c.result ? "true" : "false", 5) << "  " << Distance(c) << "\n";
            }
        }
        if (!test.failedDivision.empty())
            out << "  fails    " << test.failedDivision << "\n";
        out << "  answer   " << OutcomeText(test.outcome);
        if (test.deciding) {
            const TestComparison& c = test.comparisons[*test.deciding];
            out << ", decided by " << c.text << " (" << (c.result ? "true" : "false") << "): " << Ulps(c)
                << " from " << DecimalText(c.threshold, c.precision);
        }
        out << "\n";
    }
    return out.str();
}

} // namespace analysis

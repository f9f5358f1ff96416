#include "PointInTri.h"

#include <cmath>

#ifdef __FAST_MATH__
#error "geometry must not be built with -ffast-math: the tests' results depend on exact IEEE rounding"
#endif

// A float must be rounded when it is stored: that is where the tests' answers are decided.
// x87-only float arithmetic (32-bit x86, -mfpmath=387) keeps excess precision instead.
#if !defined(__SSE_MATH__) || __FLT_EVAL_METHOD__ != 0
#error                                                                                                       \
    "geometry needs float arithmetic in SSE registers (-mfpmath=sse, as on x86-64): x87-only float math does not round floats where they are stored, and the tests would give wrong answers"
#endif

namespace geometry {

namespace {

using Ext = long double;

Outcome DivisionError(Ext dividend)
{
    return dividend == 0 ? Outcome::InvalidOperation : Outcome::DivisionByZero;
}

// Out of line and cold, so that the answering path carries nothing of it.
[[noreturn, gnu::cold, gnu::noinline]] void Throw(Outcome error)
{
    throw ArithmeticError(error == Outcome::InvalidOperation ? ArithmeticError::Kind::InvalidOperation
                                                             : ArithmeticError::Kind::DivisionByZero);
}

inline bool InsideOrThrow(Outcome outcome)
{
    if (IsError(outcome)) [[unlikely]]
        Throw(outcome);
    return outcome == Outcome::Inside;
}

inline Outcome FromAnswer(bool inside)
{
    return inside ? Outcome::Inside : Outcome::Outside;
}

// TwiceArea from the six products it needs, summed in its fixed order in extended precision.
// A product of two floats is exact in double (24 + 24 significant bits, and no float operand
// can overflow or underflow it), so forming it in SSE gives the very value x87 would, without
// keeping every operand on the x87 stack.
inline float TwiceAreaOfProducts(double x2y3, double x3y2, double x1y3, double x3y1, double x1y2, double x2y1)
{
    Ext v = Ext{x2y3} - x3y2;
    v = v - x1y3;
    v = v + x3y1;
    v = v + x1y2;
    v = v - x2y1;
    return static_cast<float>(std::fabs(v));
}

// Zero divisors are checked before dividing, so the floating-point environment is never
// touched and a failed call leaves nothing behind for the next one.
[[gnu::always_inline]] inline Outcome VectorCore(float X1, float Y1, float X2, float Y2, float X3, float Y3,
                                                 float PX, float PY)
{
    const float bx = static_cast<float>(Ext{X2} - X1);
    const float by = static_cast<float>(Ext{Y2} - Y1);
    const float cx = static_cast<float>(Ext{X3} - X1);
    const float cy = static_cast<float>(Ext{Y3} - Y1);
    const float qx = static_cast<float>(Ext{PX} - X1);
    const float qy = static_cast<float>(Ext{PY} - Y1);

    const Ext tDividend = Ext{qx} * by - Ext{bx} * qy;
    const Ext tDivisor = Ext{cx} * by - Ext{bx} * cy;
    if (tDivisor == 0) [[unlikely]]
        return DivisionError(tDividend);
    const float t = static_cast<float>(tDividend / tDivisor);
    if (t < 0.0f || t > 1.0f)
        return Outcome::Outside;

    // Only the X extent of A->B divides here: a vertical A-B fails for every t in [0, 1].
    const Ext sDividend = Ext{qx} - Ext{t} * cx;
    if (bx == 0.0f) [[unlikely]]
        return DivisionError(sDividend);
    const float s = static_cast<float>(sDividend / bx);
    if (s < 0.0f)
        return Outcome::Outside;
    return FromAnswer(!(Ext{t} + s > 1.0f));
}

// Whether a - b is zero in extended precision, decided in SSE: a difference of two floats is
// zero exactly when they are equal and finite (inf - inf is NaN) in double and extended alike.
inline bool DifferenceIsZero(float a, float b)
{
    return double{a} - double{b} == 0;
}

// Edge U->V of the ray-crossing test, once the edge is known not to be horizontal: 1 when the
// ray from P towards +X crosses it, else 0.
inline int RayCrossing(float ux, float uy, float vx, float vy, float px, float py)
{
    const float k = static_cast<float>((Ext{py} - uy) / (Ext{vy} - uy));
    const float x = static_cast<float>((Ext{ux} - px) + (Ext{vx} - ux) * k);
    return x >= 0.0f && k >= 0.0f && k <= 1.0f;
}

// A horizontal edge fails with k's dividend PY - Uy telling the kind. Edges are examined in
// order and have no side effects, so checking A->B and B->C before computing either gives the
// same first error, while keeping the x87 unit off the error path entirely.
[[gnu::always_inline]] inline Outcome LinesCore(float X1, float Y1, float X2, float Y2, float X3, float Y3,
                                                float PX, float PY)
{
    auto horizontalEdgeError = [PY](float uy) { return DivisionError(Ext{PY} - uy); };
    if (DifferenceIsZero(Y2, Y1)) [[unlikely]]
        return horizontalEdgeError(Y1);
    if (DifferenceIsZero(Y3, Y2)) [[unlikely]]
        return horizontalEdgeError(Y2);
    int crossings = RayCrossing(X1, Y1, X2, Y2, PX, PY) + RayCrossing(X2, Y2, X3, Y3, PX, PY);
    // Two crossings already mean outside, so C->A (and its division) is skipped.
    if (crossings < 2) {
        if (DifferenceIsZero(Y1, Y3)) [[unlikely]]
            return horizontalEdgeError(Y3);
        crossings += RayCrossing(X3, Y3, X1, Y1, PX, PY);
    }
    return FromAnswer(crossings == 1);
}

} // namespace

const char* ArithmeticError::what() const noexcept
{
    return kind_ == Kind::DivisionByZero ? "Floating point division by zero"
                                         : "Invalid floating point operation";
}

float TwiceArea(float x1, float y1, float x2, float y2, float x3, float y3)
{
    const double X1 = x1, Y1 = y1, X2 = x2, Y2 = y2, X3 = x3, Y3 = y3;
    return TwiceAreaOfProducts(X2 * Y3, X3 * Y2, X1 * Y3, X3 * Y1, X1 * Y2, X2 * Y1);
}

float LineSide(float x1, float y1, float x2, float y2, float x, float y)
{
    const Ext t1 = (Ext{y2} - y1) * x;
    const Ext t2 = (Ext{x1} - x2) * y;
    Ext v = t1 + t2;
    v = v + Ext{y1} * x2;
    v = v - Ext{x1} * y2;
    return static_cast<float>(v);
}

bool PointInTriArea(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    // The four areas need the twelve products x[i]·y[j] (i != j) of P, A, B and C: each is
    // formed once and shared.
    const double x[4] = {PX, X1, X2, X3};
    const double y[4] = {PY, Y1, Y2, Y3};
    enum { P, A, B, C };
    auto twiceArea = [&](int u, int v, int w) { // TwiceArea(U, V, W)
        return TwiceAreaOfProducts(x[v] * y[w], x[w] * y[v], x[u] * y[w], x[w] * y[u], x[u] * y[v],
                                   x[v] * y[u]);
    };
    const float s1 = twiceArea(P, A, B);
    const Ext s12 = Ext{twiceArea(P, B, C)} + s1;
    const float sum = static_cast<float>(twiceArea(P, C, A) + s12);
    const float whole = twiceArea(A, B, C);
    return std::fabs(Ext{whole} - sum) <= kAreaTolerance;
}

bool PointInTriSides(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    const float d1 = LineSide(X1, Y1, X2, Y2, PX, PY);
    const float d2 = LineSide(X2, Y2, X3, Y3, PX, PY);
    const float d3 = LineSide(X3, Y3, X1, Y1, PX, PY);
    return (d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f) || (d1 < 0.0f && d2 < 0.0f && d3 < 0.0f);
}

bool PointInTriVector(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    return InsideOrThrow(VectorCore(X1, Y1, X2, Y2, X3, Y3, PX, PY));
}

// GCC's default schedule for the lines test spills Y1 as an 80-bit value and reloads it at
// once (fstpt, fldt); scheduling before register allocation, weighed by register pressure,
// keeps it on the x87 stack until the third edge. Only the order of instructions changes, never
// an operation. The outcome form below has the same attribute.
[[gnu::optimize("schedule-insns", "sched-pressure")]] bool
PointInTriLines(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    return InsideOrThrow(LinesCore(X1, Y1, X2, Y2, X3, Y3, PX, PY));
}

Outcome PointInTriAreaOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    return FromAnswer(PointInTriArea(X1, Y1, X2, Y2, X3, Y3, PX, PY));
}

Outcome PointInTriSidesOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    return FromAnswer(PointInTriSides(X1, Y1, X2, Y2, X3, Y3, PX, PY));
}

Outcome PointInTriVectorOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX,
                                float PY)
{
    return VectorCore(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

[[gnu::optimize("schedule-insns", "sched-pressure")]] Outcome
PointInTriLinesOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    return LinesCore(X1, Y1, X2, Y2, X3, Y3, PX, PY);
}

} // namespace geometry

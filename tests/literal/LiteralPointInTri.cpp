/*
 * Four independent answers to whether a point lies in a triangle: comparing areas, comparing side
 * signs, solving for vector coefficients and counting ray crossings. Terms are computed in Ext and
 * rounded wherever a float is stored, so moving a cast or merging steps can change results near an
 * edge. The vector and ray forms divide through a helper that throws on a zero divisor, so the
 * order of their steps also decides which inputs throw.
 */
#include "LiteralPointInTri.h"

#include <cmath>

namespace literal {

namespace {

using Ext = long double;
using geometry::ArithmeticError;

Ext Divide(Ext dividend, Ext divisor)
{
    if (divisor == 0)
        throw ArithmeticError(dividend == 0 ? ArithmeticError::Kind::InvalidOperation
                                            : ArithmeticError::Kind::DivisionByZero);
    return dividend / divisor;
}

// k is the fraction of the way from U to V at which the edge meets the horizontal through P, and x
// is that meeting point's offset from P. U (4,0), V (4,8), P (1,2) give k = 0.25 and x = 3, a
// crossing. A horizontal edge makes the divisor zero and throws.
bool RayCrossesEdge(float ux, float uy, float vx, float vy, float px, float py)
{
    const float k = static_cast<float>(Divide(Ext{py} - uy, Ext{vy} - uy));
    const float x = static_cast<float>((Ext{ux} - px) + (Ext{vx} - ux) * k);
    return x >= 0.0f && k >= 0.0f && k <= 1.0f;
}

} // namespace

// The determinant is summed term by term; fabs drops the sign, so vertex order does not matter.
// (0,0), (4,0), (0,3) give 12.
float TwiceArea(float x1, float y1, float x2, float y2, float x3, float y3)
{
    Ext v = Ext{x2} * y3 - Ext{x3} * y2;
    v = v - Ext{x1} * y3;
    v = v + Ext{x3} * y1;
    v = v + Ext{x1} * y2;
    v = v - Ext{x2} * y1;
    return static_cast<float>(std::fabs(v));
}

// Zero on the line, with opposite signs on its two sides: for (0,0) to (4,0), the point (1,2)
// gives -8.
float LineSide(float x1, float y1, float x2, float y2, float x, float y)
{
    const Ext t1 = (Ext{y2} - y1) * x;
    const Ext t2 = (Ext{x1} - x2) * y;
    Ext v = t1 + t2;
    v = v + Ext{y1} * x2;
    v = v - Ext{x1} * y2;
    return static_cast<float>(v);
}

// The three triangles P forms with the edges add up to the whole area when P is inside and exceed
// it outside; the tolerance absorbs the rounding.
bool PointInTriArea(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    const float s1 = TwiceArea(PX, PY, X1, Y1, X2, Y2);
    const Ext s12 = Ext{TwiceArea(PX, PY, X2, Y2, X3, Y3)} + s1;
    const float sum = static_cast<float>(TwiceArea(PX, PY, X3, Y3, X1, Y1) + s12);
    const float whole = TwiceArea(X1, Y1, X2, Y2, X3, Y3);
    return std::fabs(Ext{whole} - sum) <= geometry::kAreaTolerance;
}

bool PointInTriSides(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    const float d1 = LineSide(X1, Y1, X2, Y2, PX, PY);
    const float d2 = LineSide(X2, Y2, X3, Y3, PX, PY);
    const float d3 = LineSide(X3, Y3, X1, Y1, PX, PY);
    // Either sign will do, since it depends on the winding; zero counts with the positive side.
    return (d1 >= 0.0f && d2 >= 0.0f && d3 >= 0.0f) || (d1 < 0.0f && d2 < 0.0f && d3 < 0.0f);
}

// Solves P - P1 = s * b + t * c, where b and c are the edges leaving vertex 1; P is inside when s
// and t are not negative and their sum is at most 1. For (0,0), (4,0), (0,4) and P (1,1), both are
// 0.25.
bool PointInTriVector(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    const float bx = static_cast<float>(Ext{X2} - X1);
    const float by = static_cast<float>(Ext{Y2} - Y1);
    const float cx = static_cast<float>(Ext{X3} - X1);
    const float cy = static_cast<float>(Ext{Y3} - Y1);
    const float qx = static_cast<float>(Ext{PX} - X1);
    const float qy = static_cast<float>(Ext{PY} - Y1);
    // Vertices on one line make this divisor zero, so they throw here.
    const float t = static_cast<float>(Divide(Ext{qx} * by - Ext{bx} * qy, Ext{cx} * by - Ext{bx} * cy));
    if (t < 0.0f)
        return false;
    if (t > 1.0f)
        return false;
    // bx is zero when X1 equals X2, and this throws; points already rejected by t return false
    // before reaching it.
    const float s = static_cast<float>(Divide(Ext{qx} - Ext{t} * cx, bx));
    if (s < 0.0f)
        return false;
    if (Ext{t} + s > 1.0f)
        return false;
    return true;
}

bool PointInTriLines(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY)
{
    int crossings = 0;
    if (RayCrossesEdge(X1, Y1, X2, Y2, PX, PY))
        ++crossings;
    if (RayCrossesEdge(X2, Y2, X3, Y3, PX, PY))
        ++crossings;
    // Two crossings already settle the answer as false; skipping the third edge also keeps it from
    // throwing when it is horizontal.
    if (crossings < 2 && RayCrossesEdge(X3, Y3, X1, Y1, PX, PY))
        ++crossings;
    return crossings == 1;
}

} // namespace literal

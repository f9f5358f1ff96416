#include "Peers.h"

namespace peers {

namespace {

// (P1 - P3) x (P2 - P3), each product rounded to double: the familiar hand-written form.
double Sign(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
}

} // namespace

bool DoubleContains(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY)
{
    const double d1 = Sign(PX, PY, X1, Y1, X2, Y2);
    const double d2 = Sign(PX, PY, X2, Y2, X3, Y3);
    const double d3 = Sign(PX, PY, X3, Y3, X1, Y1);
    const bool hasNegative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool hasPositive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(hasNegative && hasPositive);
}

std::array<double, 3> DoubleSides(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                                  double PY)
{
    // (P - B) x (A - B) = -((P - A) x (B - A)); negating a double is exact, so each is the value
    // the test compares, in the sign the explanation uses.
    return {-Sign(PX, PY, X1, Y1, X2, Y2), -Sign(PX, PY, X2, Y2, X3, Y3), -Sign(PX, PY, X3, Y3, X1, Y1)};
}

} // namespace peers

#pragma once

// The four tests written out literally, one TwiceArea or LineSide call per step, every
// expression in extended precision and a float wherever a value is stored. Slow and plain on
// purpose: the tests compare the product's functions with these, and the benchmarks time both.

#include "geometry/PointInTri.h"

namespace literal {

float TwiceArea(float x1, float y1, float x2, float y2, float x3, float y3);
float LineSide(float x1, float y1, float x2, float y2, float x, float y);

/// Each throws geometry::ArithmeticError as the product's tests do.
bool PointInTriArea(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);
bool PointInTriSides(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);
bool PointInTriVector(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);
bool PointInTriLines(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

inline constexpr std::array<geometry::PointTest, 4> kPointTests{&PointInTriArea, &PointInTriSides,
                                                                &PointInTriVector, &PointInTriLines};

} // namespace literal

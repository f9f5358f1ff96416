#pragma once

// Where a point lies relative to a triangle whose coordinates are any finite doubles, decided
// exactly: the same answers, by the same rules, as the integer classification in ExactClass.h,
// which these agree with wherever the doubles are 32-bit integers. Subnormals, magnitudes up to
// the largest double and any mix of exponents are decided without overflow or underflow.
//
// Coordinates must be finite. NaN or an infinity gives some answer, never a crash.

#include "ExactClass.h"

#include <array>
#include <span>

namespace geometry {

/// X1, Y1, X2, Y2, X3, Y3.
using RealTriangle = std::array<double, 6>;

/// The exact sign of (B - A) x (C - A): 1 where A, B, C run counter-clockwise (y up), -1
/// clockwise, 0 where they are collinear or coincide. CGAL's orientation(A, B, C) has the same sign.
int OrientationSign(double ax, double ay, double bx, double by, double cx, double cy);

/// The exact sign of the point's side of edges A->B, B->C and C->A, each signed as in
/// ExactClass.h, (P - U) x (V - U) for the edge from U to V: the opposite of
/// OrientationSign(U, V, P).
std::array<int, 3> EdgeSides(const RealTriangle& triangle, double px, double py);

/// How the exact stage forms the exact product of two doubles: with a fused multiply-add where
/// the CPU has one (Fastest), or by Dekker's splitting on any CPU (Split). The answers are the same.
enum class ProductPath { Fastest, Split };

/// EdgeSides with the exact stage's products formed as `path` says: for the tests of each path.
std::array<int, 3> EdgeSides(const RealTriangle& triangle, double px, double py, ProductPath path);

/// Whether ProductPath::Fastest uses fused multiply-adds on this CPU (checked at run time).
bool ExactProductsAreFused();

/// The exact answer for any finite doubles. A degenerate triangle (collinear or coincident
/// vertices) has no interior: its points are at a vertex, on an edge, or outside.
ExactAnswer ClassifyExactly(const RealTriangle& triangle, double px, double py);

/// out[i] = ClassifyExactly(triangle, xs[i], ys[i]): the filter four points at a time (with AVX2
/// where BatchPath::Fastest has it, see BatchHasSimd), the points it cannot decide one by one.
/// Throws std::invalid_argument unless the three spans have the same length.
void ClassifyBatch(const RealTriangle& triangle, std::span<const double> xs, std::span<const double> ys,
                   std::span<ExactAnswer> out, BatchPath path = BatchPath::Fastest);

/// ClassifyExactly(...).InClosedTriangle() without the rest of the answer, for timed loops: a
/// degenerate triangle holds the closed segment between its extreme vertices, or its one point.
bool InClosedTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX, double PY);

/// The top-left rule of ExactClass.h for any finite doubles, decided exactly.
bool InTopLeftTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                       double PY);

/// ClassifyExactly, InClosedTriangle and InTopLeftTriangle with their first stage, the filter,
/// on the path given: AVX2 where Fastest has it (see BatchHasSimd), SSE2 otherwise; for the
/// tests of each path. The answers are the same. (Names of their own: an overload would leave
/// `&InClosedTriangle` without a type to deduce.)
ExactAnswer ClassifyExactlyOnPath(const RealTriangle& triangle, double px, double py, BatchPath path);
bool InClosedTriangleOnPath(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                            double PY, BatchPath path);
bool InTopLeftTriangleOnPath(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY, BatchPath path);

/// floor(log2) of the largest magnitude among a, b and c, subnormals included; -1075 where all
/// are zero. It decides whether the filter on an edge's own differences is tried before the
/// integers: a wrong exponent leaves every answer right and a far point many times slower.
int AxisExponent(double a, double b, double c);

} // namespace geometry

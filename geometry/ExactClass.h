#pragma once

// Where a point lies relative to a triangle, decided exactly in integer arithmetic: the
// reference the four floating-point tests are measured against.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace geometry {

enum class Shape { Proper, Collinear, Coincident };

enum class Region { Inside, EdgeAB, EdgeBC, EdgeCA, VertexA, VertexB, VertexC, Outside };

struct ExactAnswer {
    Shape shape = Shape::Proper;
    Region region = Region::Outside;

    /// In the closed triangle: inside, on an edge or at a vertex.
    bool InClosedTriangle() const { return region != Region::Outside; }
};

/// X1, Y1, X2, Y2, X3, Y3.
using IntTriangle = std::array<std::int32_t, 6>;

/// The exact answer for any 32-bit coordinates. A degenerate triangle (collinear or coincident
/// vertices) has no interior: its points are at a vertex, on an edge, or outside.
ExactAnswer ClassifyExactly(const IntTriangle& triangle, std::int32_t px, std::int32_t py);

/// ClassifyExactly(...).InClosedTriangle() without the rest of the answer, for timed loops: a
/// degenerate triangle holds the closed segment between its extreme vertices, or its one point.
bool InClosedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                      std::int32_t Y3, std::int32_t PX, std::int32_t PY);

/// The top-left rule, decided exactly: a point inside the triangle is in it, and a point on an
/// edge is in it where that edge is a top or a left edge, with y growing downwards as on the
/// screen. A top edge is horizontal with the triangle below it; a left edge has the triangle to
/// its right. The rule is the closed triangle's for the point moved by (e, e^2) for a vanishing
/// e, right and down: every point of a mesh's interior is then in exactly one of its triangles.
/// A degenerate triangle holds no point.
bool InTopLeftTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                       std::int32_t Y3, std::int32_t PX, std::int32_t PY);

/// The sign that the side (P - U) x (V - U) of a point P on the line of edge U->V takes when P
/// moves right by e and down by e^2 (y down), for a vanishing e: that of dy, or of -dx where the
/// edge is horizontal; 0 for an edge whose ends coincide. A point on the edge is in the triangle
/// by the top-left rule where this is the sign of the inside.
template <typename Coordinate>
int TieSign(Coordinate ux, Coordinate uy, Coordinate vx, Coordinate vy)
{
    if (vy != uy)
        return vy > uy ? 1 : -1;
    return (vx < ux) - (vx > ux);
}

using ExactPointTest = bool (*)(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY);

/// How the batch forms, and the one-point forms' first stage, compute: Fastest takes AVX2
/// where the processor has it, Scalar never does. Both give the same answers; Scalar is there
/// so that tests compare the two.
enum class BatchPath { Fastest, Scalar };

/// Whether BatchPath::Fastest uses AVX2 on this processor.
bool BatchHasSimd();

/// ClassifyExactly, InClosedTriangle and InTopLeftTriangle with their first stage on the path
/// given: AVX2 where Fastest has it, SSE2 otherwise; for the tests of each path. The answers
/// are the same.
/// (Names of their own: an overload would leave `&InClosedTriangle` without a type to deduce.)
ExactAnswer ClassifyExactlyOnPath(const IntTriangle& triangle, std::int32_t px, std::int32_t py,
                                  BatchPath path);
bool InClosedTriangleOnPath(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                            std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY,
                            BatchPath path);
bool InTopLeftTriangleOnPath(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                             std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY,
                             BatchPath path);

/// out[i] = ClassifyExactly(triangle, xs[i], ys[i]). Throws std::invalid_argument unless the
/// three spans have the same length.
void ClassifyBatch(const IntTriangle& triangle, std::span<const std::int32_t> xs,
                   std::span<const std::int32_t> ys, std::span<ExactAnswer> out,
                   BatchPath path = BatchPath::Fastest);

/// out[i] = ClassifyExactly(triangle, x0 + i, y): a row of points. Throws std::out_of_range
/// when the last x would pass the largest 32-bit value.
void ClassifyRow(const IntTriangle& triangle, std::int32_t x0, std::int32_t y, std::span<ExactAnswer> out,
                 BatchPath path = BatchPath::Fastest);

/// "inside", "on edge A-B", "at vertex C", "outside", ...
std::string_view Describe(Region region);
/// "proper", "collinear", "coincident"
std::string_view Describe(Shape shape);

} // namespace geometry

#pragma once

// Where a point lies relative to a triangle, decided exactly in integer arithmetic: the
// reference the four floating-point tests are measured against.

#include <array>
#include <cstdint>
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

/// "inside", "on edge A-B", "at vertex C", "outside", ...
std::string_view Describe(Region region);
/// "proper", "collinear", "coincident"
std::string_view Describe(Shape shape);

} // namespace geometry

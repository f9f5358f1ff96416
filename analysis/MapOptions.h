#pragma once

// What a map covers: a window of points, its zoom and its methods. Drawing it is the drawing
// library's; the options are checked by the command line, which draws nothing.

#include "Methods.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace analysis {

/// A window of the integer plane: point (i, j) of the window is (originX + i, originY + j).
struct IntWindow {
    geometry::IntTriangle triangle{};
    std::int32_t originX = 0, originY = 0; // the window's top-left point
};

/// A window of doubles, for a triangle, an origin or a step that the integer plane cannot hold:
/// point (i, j) of the window is RealX(i), RealY(j), and each method gets it as its users pass
/// it (AskReal).
struct RealWindow {
    geometry::RealTriangle triangle{};
    double originX = 0, originY = 0; // the window's top-left point
    double step = 1;                 // the distance between neighbouring points, each way

    /// originX + i x step, rounded once to the nearest double (i is exact in a double).
    double RealX(std::int64_t i) const { return std::fma(static_cast<double>(i), step, originX); }
    double RealY(std::int64_t j) const { return std::fma(static_cast<double>(j), step, originY); }
};

/// The points a map asks and the triangle it asks them of, of one kind or the other.
using MapWindow = std::variant<IntWindow, RealWindow>;

struct MapOptions {
    // For a mesh's map nothing asks the window's triangle: map gives the mesh's bounding box
    // there (MeshBoxTriangle), which places the window as a triangle's box would.
    MapWindow window;
    std::int32_t width = 0, height = 0; // in points
    std::int32_t zoom = 1;              // pixels per point, each way
    int threads = 0;                    // 0: every core
    std::vector<const Method*> methods; // a panel each, in this order

    // A mesh's map, where `mesh` is not empty: each point coloured by how many of its triangles
    // claim it under each method.
    std::vector<geometry::RealTriangle> mesh;
    std::vector<std::array<double, 4>> meshOutline; // its edges of one triangle: x1 y1 x2 y2
    std::string meshName;                           // the file, for the title
    bool Mesh() const { return !mesh.empty(); }

    // The path of the exact answers' batch forms: the scalar one only for tests that compare the two.
    geometry::BatchPath batch = geometry::BatchPath::Fastest;
};

/// Sizes are at most this many pixels a panel, each way.
inline constexpr int kMaxPanelPixels = 4096;

/// The map's triangle: "A(10,10) B(200,50) C(60,180)", or its doubles as ShortestDecimal writes them.
inline std::string MapTriangleText(const MapOptions& o)
{
    return std::visit([](const auto& w) { return TriangleText(w.triangle); }, o.window);
}

/// The window's first and last points: "(0,0) to (209,189)", and for doubles the step after them:
/// "(0.5,0.5) to (0.5000000000000283,0.5000000000000283), step 1.1102230246251565e-16".
inline std::string MapWindowText(const MapOptions& o)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + text chains here.
    std::string text;
    auto point = [&text](const std::string& x, const std::string& y) {
        text.append(1, '(').append(x).append(1, ',').append(y).append(1, ')');
    };
    if (const auto* w = std::get_if<IntWindow>(&o.window)) {
        point(std::to_string(w->originX), std::to_string(w->originY));
        text.append(" to ");
        point(std::to_string(std::int64_t{w->originX} + o.width - 1),
              std::to_string(std::int64_t{w->originY} + o.height - 1));
        return text;
    }
    const auto& w = std::get<RealWindow>(o.window);
    point(ShortestDecimal(w.RealX(0)), ShortestDecimal(w.RealY(0)));
    text.append(" to ");
    point(ShortestDecimal(w.RealX(o.width - 1)), ShortestDecimal(w.RealY(o.height - 1)));
    text.append(", step ").append(ShortestDecimal(w.step));
    return text;
}

} // namespace analysis

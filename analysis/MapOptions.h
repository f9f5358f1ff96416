#pragma once

// What a map covers: a window of the integer plane, its zoom and its methods. Drawing it is
// the drawing library's; the options are checked by the command line, which draws nothing.

#include "Methods.h"

#include <cstdint>
#include <vector>

namespace analysis {

struct MapOptions {
    geometry::IntTriangle triangle{};
    std::int32_t originX = 0, originY = 0; // the window's top-left point of the integer plane
    std::int32_t width = 0, height = 0;    // in points
    std::int32_t zoom = 1;                 // pixels per point, each way
    int threads = 0;                       // 0: every core
    std::vector<const Method*> methods;    // a panel each, in this order
};

/// Sizes are at most this many pixels a panel, each way.
inline constexpr int kMaxPanelPixels = 4096;

} // namespace analysis

#pragma once

#include "Answer.h"

#include <array>
#include <cstdint>

namespace cli {

struct AgreeOptions {
    std::int64_t triangles = 1000;
    std::int64_t points = 100; // per triangle
    std::int64_t range = 1000; // vertices in 0..range-1, range up to 2^31
    std::uint64_t seed = 1;
};

/// The exact classes points are drawn from.
enum class PointClass { Interior, Exterior, Edge, Vertex };
inline constexpr std::array<std::string_view, 4> kClassNames{"interior", "exterior", "edge", "vertex"};

struct Tally {
    std::int64_t points = 0;
    std::int64_t agree = 0;
    std::int64_t disagree = 0;
    std::int64_t divisionByZero = 0;
    std::int64_t invalidOperation = 0;
};

/// tallies[test][class]
using AgreeResult = std::array<std::array<Tally, 4>, 4>;

/// Random triangles (every tenth with coincident vertices, every tenth collinear, every tenth
/// with a horizontal and every tenth with a vertical edge), and points drawn in turn from the
/// interior, the exterior, the edges and the vertices; each point is tallied under its exact class.
AgreeResult RunAgree(const AgreeOptions& options);

} // namespace cli

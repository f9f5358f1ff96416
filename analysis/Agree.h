#pragma once

#include "AnswerCounts.h"
#include "Methods.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace analysis {

struct AgreeOptions {
    std::int64_t triangles = 1000;
    std::int64_t points = 100; // per triangle
    std::int64_t range = 1000; // vertices in 0..range-1, range up to 2^31
    std::uint64_t seed = 1;
    int threads = 0;                    // 0: every core
    std::vector<const Method*> methods; // the rows, in this order
};

/// The exact classes points are drawn from.
enum class PointClass { Interior, Exterior, Edge, Vertex };
inline constexpr std::array<std::string_view, 4> kClassNames{"interior", "exterior", "edge", "vertex"};

/// A method's answers at the points of one class, and whether its inside and outside answers
/// are the exact one under its boundary rule: agree + disagree + answers.Errors() is
/// answers.Points().
struct Tally {
    AnswerCounts answers;
    std::int64_t agree = 0;
    std::int64_t disagree = 0;

    Tally& operator+=(const Tally& other);
    friend bool operator==(const Tally&, const Tally&) = default;
};

/// tallies[method][class], the methods in the order of AgreeOptions::methods
using AgreeResult = std::vector<std::array<Tally, 4>>;

/// Called from any thread with the number of triangles just finished.
using AgreeProgress = std::function<void(std::int64_t)>;

/// Random triangles (every tenth with coincident vertices, every tenth collinear, every tenth
/// with a horizontal and every tenth with a vertical edge), and points drawn in turn from the
/// interior, the exterior, the edges and the vertices; each point is tallied under its exact class.
/// Triangle i draws from its own stream of the seed, so the result is the same for any number
/// of threads.
AgreeResult RunAgree(const AgreeOptions& options, const AgreeProgress& progress = {});

} // namespace analysis

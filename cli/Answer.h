#pragma once

// The four tests asked about integer points, with their errors as values.

#include "geometry/ExactClass.h"
#include "geometry/PointInTri.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cli {

/// Short names of the four tests, in the window's order.
inline constexpr std::array<std::string_view, 4> kTestIds{"area", "sides", "vector", "lines"};

/// What test `index` (0..3) says about the point; an arithmetic error is an outcome, not a throw.
inline geometry::Outcome Ask(std::size_t index, const geometry::IntTriangle& t, std::int32_t px,
                             std::int32_t py)
{
    auto f = [](std::int32_t v) { return static_cast<float>(v); };
    return geometry::kOutcomeTests[index](f(t[0]), f(t[1]), f(t[2]), f(t[3]), f(t[4]), f(t[5]), f(px), f(py));
}

/// "inside", "outside", or the error's own message.
std::string_view Describe(geometry::Outcome answer);

/// Agreement with the exact answer, taking the boundary as part of the triangle; an error never agrees.
inline bool Agrees(geometry::Outcome answer, const geometry::ExactAnswer& exact)
{
    return (answer == geometry::Outcome::Inside && exact.InClosedTriangle()) ||
           (answer == geometry::Outcome::Outside && !exact.InClosedTriangle());
}

} // namespace cli

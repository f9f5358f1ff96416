#pragma once

#include <cstdint>

namespace analysis {

/// A point of the 32-bit integer plane.
struct IntPoint {
    std::int32_t x = 0, y = 0;

    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

/// A point of doubles.
struct RealPoint {
    double x = 0, y = 0;

    friend bool operator==(const RealPoint&, const RealPoint&) = default;
};

} // namespace analysis

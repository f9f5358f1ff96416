#pragma once

// CGAL's orientation predicate (Epick: filtered doubles, exact where the filter cannot
// decide), three calls a check: the cost the exact integer check is held to.

#include <cstdint>

namespace cgal_bench {

/// In the closed triangle by three orientation tests; for proper triangles.
bool InClosedTriangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, std::int32_t X3,
                      std::int32_t Y3, std::int32_t PX, std::int32_t PY);

} // namespace cgal_bench

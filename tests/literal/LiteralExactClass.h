#pragma once

// The exact classification in its first, plain form: every case decided by comparing
// coordinates and cross products one after the other. The tests hold the product's faster
// form to it, and the benchmarks time both.

#include "geometry/ExactClass.h"

namespace literal {

/// The same contract as geometry::ClassifyExactly.
geometry::ExactAnswer ClassifyExactly(const geometry::IntTriangle& triangle, std::int32_t px,
                                      std::int32_t py);

} // namespace literal

#pragma once

// The generators of the classes of doubles, for InputClasses.cpp's table.

#include "InputClasses.h"

namespace analysis::real_classes {

RealCase UlpEdge(std::uint64_t seed, std::uint64_t index);
RealCase Decimal(std::uint64_t seed, std::uint64_t index);
RealCase Exponents(std::uint64_t seed, std::uint64_t index);
RealCase Flat(std::uint64_t seed, std::uint64_t index);
RealCase Extreme(std::uint64_t seed, std::uint64_t index);

} // namespace analysis::real_classes

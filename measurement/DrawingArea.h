#pragma once

#include <cstdint>

namespace measurement {

/// The window's drawing area, in pixels, left of its settings panel: the window draws its
/// triangle and points there, and what imitates the window (bench's random triangles, the
/// `pixel` class of input) takes its coordinates from it.
inline constexpr std::int32_t kDrawingAreaWidth = 686;
inline constexpr std::int32_t kDrawingAreaHeight = 491;

} // namespace measurement

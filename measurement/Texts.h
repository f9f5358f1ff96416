/*
 * Holds the window's Russian wording as compile-time constants: complete messages, captions, and
 * prefixes that the model completes with a number.
 */
#pragma once

#include <array>
#include <string_view>

namespace measurement::texts {

inline constexpr std::string_view kTriangleCreated = "Треугольник создан";
inline constexpr std::string_view kInside = "Точка в треугольнике!";
inline constexpr std::string_view kOutside = "Точка ВНЕ треугольника";
// This prefix and the next two end in a space because the number is appended directly: "Всего
// итераций: " and 3 give "Всего итераций: 3".
inline constexpr std::string_view kCodeTime = "Время выполнения кода: ";
inline constexpr std::string_view kCount = "Всего итераций: ";
inline constexpr std::string_view kMeanTime = "Среднее время: ";

/// The captions of the four tests, in the order of geometry::kPointTests.
inline constexpr std::array<std::string_view, 4> kTestCaptions{"По площадям", "Лежание относительно сторон",
                                                               "Векторный", "По пересечению прямых"};

} // namespace measurement::texts

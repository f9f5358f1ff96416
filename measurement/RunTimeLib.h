#pragma once

// The small run-time routines the measurement relies on: text-to-integer
// conversion, number formatting, the millisecond tick counter and the random
// generator. Their rules are fixed because the window shows their results.

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace measurement {

/// The most characters of a user's text that a message quotes; a longer text is cut there and
/// marked with "…".
inline constexpr std::size_t kMaxQuotedCharacters = 200;

/// Raised when a text is not an integer; what() is "'<text>' is not a valid integer value", the
/// text cut after kMaxQuotedCharacters characters.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(std::string_view text);
};

/// Converts text to a signed 32-bit integer: leading spaces, an optional sign, then decimal
/// digits in range, or "$", "x", "X", "0x", "0X" and hex digits that fit in 32 bits (taken as a
/// signed pattern, negated after "-"). Nothing may follow. Throws EConvertError otherwise.
std::int32_t StrToInt(std::string_view text);

/// "%d": decimal, with a minus sign when negative.
std::string FormatInt(std::int32_t value);

/// "%.4f": rounded first to 18 significant digits (to nearest), then to four decimals with
/// halves away from zero, written with the given decimal separator and no grouping.
std::string FormatFixed4(long double value, std::string_view decimalSeparator);

/// Milliseconds from a monotonic clock, wrapping at 2^32.
std::uint32_t GetTickCount();

/// Milliseconds between two tick readings, wrapped to 32 bits and read as signed.
constexpr std::int32_t TicksBetween(std::uint32_t start, std::uint32_t stop)
{
    return static_cast<std::int32_t>(stop - start);
}

/// The program's pseudo-random generator.
class Random {
public:
    /// Seeded from the clock, as at program start.
    Random();
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    /// Uniform in 0..bound-1 for bound > 0. A bound of 0 or below leaves no room to draw in,
    /// so the draw is 0 (a drawing area narrower than the panel puts points on its left edge).
    std::int32_t Below(std::int32_t bound);

private:
    std::mt19937_64 engine_;
};

} // namespace measurement

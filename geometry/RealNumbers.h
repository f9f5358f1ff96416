#pragma once

// Coordinates as text: read as the nearest double, and any double written out exactly, so that
// a user sees the value a decimal became.

#include <string>
#include <string_view>

namespace geometry {

enum class ReadError {
    None,
    Malformed,  // not a number in the forms below (also empty text, or spaces around it)
    NotFinite,  // "nan", "inf", "infinity" in any case, with or without a sign
    OutOfRange, // beyond the largest double: it would round to an infinity
};

struct RealReading {
    ReadError error = ReadError::Malformed;
    double value = 0;   // the nearest double, ties to even; meaningful where error is None
    bool exact = false; // the text's value is the double's, with nothing rounded away

    bool Ok() const { return error == ReadError::None; }
};

/// Reads `text` as the nearest double, the same in every locale: an optional sign, then decimal
/// digits with an optional point and exponent ("3", "-0.1", ".5", "2.5e+10", "1E-310"), or a
/// hex float with a 0x prefix and optional binary exponent ("0x1.999999999999ap-4", "-0X1P3").
/// A nonzero value nearer zero than half the least subnormal becomes zero of its sign: it is
/// read, not refused, and `exact` says that it was rounded.
RealReading ReadReal(std::string_view text);

/// "not a number", "not finite", "out of range (beyond the largest double)"; empty for None.
std::string_view Describe(ReadError error);

/// Every digit of a finite double's value in decimal, with no exponent and no trailing zeros
/// after the point: 0.1 gives "0.1000000000000000055511151231257827021181583404541015625",
/// 1e23 gives "99999999999999991611392", -0.0 gives "-0". "inf", "-inf" or "nan" otherwise.
std::string ExactDecimal(double value);

/// The double as a hex float, as C's %a writes a normal number: "0x1.999999999999ap-4",
/// "0x1p+0", "-0x0p+0"; subnormals are normalised too ("0x1p-1074"). Read back by ReadReal
/// exactly. "inf", "-inf" or "nan" for those.
std::string HexFloat(double value);

} // namespace geometry

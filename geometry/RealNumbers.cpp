#include "RealNumbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <vector>

namespace geometry {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

bool EqualsIgnoringCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a | 0x20) : a) == b;
           });
}

// A number's value as significant digits (decimal digits, or binary ones for a hex float),
// without leading or trailing zeros, times base^exponent with the digits read as an integer.
// Zero has no digits. Two spellings in one base have the same value exactly when these match.
struct Significand {
    bool negative = false;
    bool hex = false;
    std::string digits;
    std::int64_t exponent = 0;

    bool operator==(const Significand&) const = default;
    /// Below 1 in magnitude (zero included).
    bool BelowOne() const { return static_cast<std::int64_t>(digits.size()) + exponent <= 0; }
};

// Exponents of any length saturate here: far beyond any double, and no sum below overflows.
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 50;

struct Scan {
    bool ok = false;
    Significand value;
    std::string_view body; // what from_chars reads: no sign, no prefix
};

// The forms ReadReal accepts, and each one's digits. The grammar is checked here rather than
// left to from_chars, which also takes "inf" and "nan" and stops quietly at the first
// character it does not know.
Scan ScanNumber(std::string_view text)
{
    Scan scan;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        scan.value.negative = text[i++] == '-';
    if (text.size() - i >= 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        scan.value.hex = true;
        i += 2;
    }
    scan.body = text.substr(i);
    const auto isDigit = scan.value.hex ? IsHexDigit : IsDigit;

    std::string raw; // every mantissa digit, the point dropped
    std::int64_t fractionDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            raw += text[i];
            fractionDigits += point ? 1 : 0;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (raw.empty())
        return scan;

    std::int64_t exponent = 0;
    const char mark = scan.value.hex ? 'p' : 'e';
    if (i < text.size() && (text[i] | 0x20) == mark) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        if (i == text.size())
            return scan;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponent = std::min(kExponentLimit, exponent * 10 + (text[i] - '0'));
        exponent = negative ? -exponent : exponent;
    }
    if (i != text.size())
        return scan;

    std::string digits;
    if (scan.value.hex) {
        // Four binary digits for each hex one; the exponent counts in bits.
        for (const char c : raw)
            for (int bit = 3; bit >= 0; --bit)
                digits += ((HexValue(c) >> bit) & 1) != 0 ? '1' : '0';
        fractionDigits *= 4;
    } else {
        digits = std::move(raw);
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        digits.clear();
        exponent = 0;
    } else {
        const std::size_t last = digits.find_last_not_of('0');
        exponent += static_cast<std::int64_t>(digits.size() - 1 - last) - fractionDigits;
        digits = digits.substr(first, last - first + 1);
    }
    scan.value.digits = std::move(digits);
    scan.value.exponent = exponent;
    scan.ok = true;
    return scan;
}

bool NamesNonFinite(std::string_view text)
{
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        text.remove_prefix(1);
    if (EqualsIgnoringCase(text, "inf") || EqualsIgnoringCase(text, "infinity") ||
        EqualsIgnoringCase(text, "nan"))
        return true;
    return text.size() >= 5 && EqualsIgnoringCase(text.substr(0, 4), "nan(") && text.back() == ')';
}

// --- Big unsigned integers in 64-bit limbs, least significant first: just enough to write
// a double's value in decimal.

using Limbs = std::vector<std::uint64_t>;

void MultiplySmall(Limbs& n, std::uint64_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint64_t& limb : n) {
        const unsigned __int128 t = static_cast<unsigned __int128>(limb) * factor + carry;
        limb = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    if (carry != 0)
        n.push_back(carry);
}

// n /= divisor, returning the remainder.
std::uint64_t DivideSmall(Limbs& n, std::uint64_t divisor)
{
    std::uint64_t remainder = 0;
    for (std::size_t i = n.size(); i-- > 0;) {
        const unsigned __int128 t = static_cast<unsigned __int128>(remainder) << 64 | n[i];
        n[i] = static_cast<std::uint64_t>(t / divisor);
        remainder = static_cast<std::uint64_t>(t % divisor);
    }
    while (!n.empty() && n.back() == 0)
        n.pop_back();
    return remainder;
}

std::string DecimalDigits(Limbs n)
{
    constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000u; // 10^19
    std::string digits;
    while (!n.empty()) {
        std::uint64_t chunk = DivideSmall(n, kChunk);
        for (int i = 0; i < 19; ++i) {
            digits += static_cast<char>('0' + chunk % 10);
            chunk /= 10;
        }
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

// |value| = m 2^e with m odd (or zero), e >= -1074.
struct Binary {
    std::uint64_t m = 0;
    int e = 0;
};

Binary Decompose(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (field != 0) {
        m |= std::uint64_t{1} << 52;
        e = field - 1075;
    }
    if (m == 0)
        return {};
    const int zeros = std::countr_zero(m);
    return {m >> zeros, e + zeros};
}

std::string NonFinite(double value)
{
    if (std::isnan(value))
        return "nan";
    return value < 0 ? "-inf" : "inf";
}

} // namespace

RealReading ReadReal(std::string_view text)
{
    RealReading reading;
    const Scan scan = ScanNumber(text);
    if (!scan.ok) {
        reading.error = NamesNonFinite(text) ? ReadError::NotFinite : ReadError::Malformed;
        return reading;
    }
    double magnitude = 0;
    const char* end = scan.body.data() + scan.body.size();
    const auto [stop, error] =
        std::from_chars(scan.body.data(), end, magnitude,
                        scan.value.hex ? std::chars_format::hex : std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // from_chars refuses both ends of the range; the nearest double below is zero.
        if (!scan.value.BelowOne()) {
            reading.error = ReadError::OutOfRange;
            return reading;
        }
        magnitude = 0;
    } else if (error != std::errc{} || stop != end) {
        return reading; // not expected once the grammar holds; refused rather than guessed
    }
    reading.error = ReadError::None;
    reading.value = scan.value.negative ? -magnitude : magnitude;
    const Scan back = ScanNumber(scan.value.hex ? HexFloat(reading.value) : ExactDecimal(reading.value));
    reading.exact = back.value == scan.value;
    return reading;
}

std::string_view Describe(ReadError error)
{
    switch (error) {
    case ReadError::None:
        return "";
    case ReadError::Malformed:
        return "not a number";
    case ReadError::NotFinite:
        return "not finite";
    case ReadError::OutOfRange:
        return "out of range (beyond the largest double)";
    }
    return "?";
}

std::string ExactDecimal(double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    const Binary b = Decompose(value);
    if (b.m == 0)
        return sign + "0";
    Limbs n{b.m};
    if (b.e >= 0) {
        for (int left = b.e; left > 0; left -= 32)
            MultiplySmall(n, std::uint64_t{1} << std::min(left, 32));
        return sign + DecimalDigits(std::move(n));
    }
    // m 2^e = m 5^-e / 10^-e: the digits of m 5^-e with the point -e places from the right.
    constexpr std::uint64_t k5to27 = 7'450'580'596'923'828'125u;
    const int places = -b.e;
    for (int left = places; left > 0; left -= 27) {
        std::uint64_t factor = k5to27;
        if (left < 27) {
            factor = 1;
            for (int i = 0; i < left; ++i)
                factor *= 5;
        }
        MultiplySmall(n, factor);
    }
    std::string digits = DecimalDigits(std::move(n));
    if (digits.size() <= static_cast<std::size_t>(places))
        digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
    // m and 5^-e are odd, so the last digit is not zero: nothing to trim.
    return sign + digits;
}

std::string HexFloat(double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    const std::string sign = std::signbit(value) ? "-" : "";
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0 && fraction == 0)
        return sign + "0x0p+0";
    int exponent = field - 1023;
    if (field == 0) { // subnormal: shift the leading one into the hidden bit's place
        const int width = static_cast<int>(std::bit_width(fraction));
        exponent = width - 1075;
        fraction = (fraction << (53 - width)) & ((std::uint64_t{1} << 52) - 1);
    }
    std::string text = sign + "0x1";
    if (fraction != 0) {
        text += '.';
        for (int shift = 48; shift >= 0 && fraction != 0; shift -= 4) {
            text += "0123456789abcdef"[(fraction >> shift) & 0xf];
            fraction &= (std::uint64_t{1} << shift) - 1;
        }
    }
    return text + "p" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

} // namespace geometry

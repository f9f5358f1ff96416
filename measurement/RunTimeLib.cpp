#include "RunTimeLib.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace measurement {

namespace {

std::optional<unsigned> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// Reads digits of the given base up to the end of the text, refusing an empty run
// and any value above `limit`.
std::optional<std::uint32_t> ParseDigits(std::string_view digits, unsigned base, std::uint64_t limit)
{
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const std::optional<unsigned> digit = HexDigit(c);
        if (!digit || *digit >= base)
            return std::nullopt;
        value = value * base + *digit;
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::int32_t> ParseInt(std::string_view text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return std::nullopt;

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = text.substr(i);

    std::optional<std::uint32_t> magnitude;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        magnitude = ParseDigits(rest.substr(1), 16, 0xFFFF'FFFFu);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        magnitude = ParseDigits(rest.substr(2), 16, 0xFFFF'FFFFu);
    } else {
        // The magnitude of -2147483648 is one more than the largest positive value.
        magnitude = ParseDigits(rest, 10, negative ? 0x8000'0000u : 0x7FFF'FFFFu);
    }
    if (!magnitude)
        return std::nullopt;

    // Hex values are 32-bit patterns, so negation wraps; do it unsigned.
    const std::uint32_t bits = negative ? 0u - *magnitude : *magnitude;
    return static_cast<std::int32_t>(bits);
}

} // namespace

namespace {

// The bytes of the text's first `most` characters: a UTF-8 lead byte with the continuation bytes
// after it (three at most), or a stray byte alone, so that no character is split.
std::size_t BytesOfCharacters(std::string_view text, std::size_t most)
{
    std::size_t i = 0;
    for (std::size_t characters = 0; i < text.size() && characters < most; ++characters) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        for (std::size_t k = 0;
             lead >= 0xc0 && k < 3 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xc0) == 0x80;
             ++k)
            ++i;
    }
    return i;
}

std::string ConvertErrorMessage(std::string_view text)
{
    // A window lays out every character of its message: a huge text would hold it for seconds.
    const std::size_t shown = BytesOfCharacters(text, kMaxQuotedCharacters);
    std::string message;
    message.reserve(shown + 40);
    message += '\'';
    message += text.substr(0, shown);
    if (shown < text.size())
        message += "…";
    message += "' is not a valid integer value";
    return message;
}

} // namespace

EConvertError::EConvertError(std::string_view text) : std::runtime_error(ConvertErrorMessage(text)) {}

std::int32_t StrToInt(std::string_view text)
{
    if (const std::optional<std::int32_t> value = ParseInt(text))
        return *value;
    throw EConvertError(text);
}

std::string FormatInt(std::int32_t value)
{
    return std::to_string(value);
}

std::string FormatFixed4(long double value, std::string_view decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    // First step: 18 significant digits, which printf rounds exactly. The result is
    // "d.ddddddddddddddddde±X" for a non-zero value.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17Le", std::fabs(value));
    const std::string_view text(buffer);
    const std::size_t ePos = text.find('e');
    std::string digits;
    digits += text[0];
    digits += text.substr(2, ePos - 2); // 18 digits, no point
    // "e+05" or "e-05"; from_chars takes a minus sign only, and no locale.
    std::string_view exponentText = text.substr(ePos + 1);
    if (exponentText.starts_with('+'))
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    // Second step, done on the decimal digits so that halves are seen exactly: the value
    // times 10^4, truncated, with a spare leading zero to take a carry; then half away from zero.
    std::string scaled(1, '0');
    const int keep = exponent + 1 + 4; // digits down to 10^-4
    bool roundUp = false;
    if (keep >= 0) {
        const auto n = static_cast<std::size_t>(keep);
        scaled.append(digits, 0, std::min(n, digits.size()));
        if (n > digits.size())
            scaled.append(n - digits.size(), '0');
        roundUp = n < digits.size() && digits[n] >= '5';
    }
    if (roundUp) {
        std::size_t i = scaled.size() - 1;
        for (; scaled[i] == '9'; --i)
            scaled[i] = '0';
        ++scaled[i];
    }
    if (scaled.size() < 5)
        scaled = std::string(5 - scaled.size(), '0') + scaled;

    // Drop leading zeros but keep one digit before the point.
    const std::size_t first = std::min(scaled.find_first_not_of('0'), scaled.size() - 5);
    const std::size_t point = scaled.size() - 4;
    const bool isZero = scaled.find_first_not_of('0') == std::string::npos;
    std::string result = (value < 0 && !isZero) ? "-" : "";
    result.append(scaled, first, point - first);
    result += decimalSeparator;
    result.append(scaled, point, 4);
    return result;
}

std::uint32_t GetTickCount()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

Random::Random()
    : engine_(static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()))
{
}

std::int32_t Random::Below(std::int32_t bound)
{
    if (bound <= 0)
        return 0;
    // Lemire's multiply-and-reject: exactly uniform, and the same on every platform.
    const auto range = static_cast<std::uint64_t>(bound);
    const std::uint64_t threshold = (std::uint64_t{1} << 32) % range;
    for (;;) {
        const std::uint64_t product = (engine_() >> 32) * range;
        if ((product & 0xFFFF'FFFFu) >= threshold)
            return static_cast<std::int32_t>(product >> 32);
    }
}

} // namespace measurement

// How messages show the user's texts: on one line, and as given.

#include "Command.h"
#include "measurement/RunTimeLib.h"

namespace cli {

namespace {

// The length of the UTF-8 sequence that `text` starts with, or 0 where it is not one (a stray
// byte, an overlong form, a surrogate).
std::size_t Utf8Length(std::string_view text)
{
    // An index past the end reads as 0, which no range below accepts, so a sequence cut short,
    // such as E2 82 alone, yields 0 without a length check.
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf; // the second byte's range
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
        // be a surrogate. The four-byte case likewise bars overlong forms after F0 and values
        // above U+10FFFF after F4.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

void AppendEscaped(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (c == '\n')
        out += "\\n";
    else if (c == '\t')
        out += "\\t";
    else if (c == '\r')
        out += "\\r";
    else
        out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
}

} // namespace

// Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable. Backslashes are not doubled, so
// the result cannot be turned back reliably.
std::string OneLine(std::string_view message)
{
    std::string line;
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            AppendEscaped(line, byte);
        else
            line += c;
    }
    return line;
}

// Builds the escaped form throughout, but returns the text bare if nothing in it needed quotes.
// Thus it's becomes 'it\'s', and an empty text becomes ''. Valid UTF-8 does not force quotes; a
// stray byte does, shown as \xHH.
std::string Quoted(std::string_view text)
{
    std::string escaped;
    bool plain = !text.empty();
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (const std::size_t length = c >= 0x80 ? Utf8Length(text.substr(i)) : 0) {
            escaped.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        if (c < 0x20 || c >= 0x7f) {
            AppendEscaped(escaped, c);
            plain = false;
            continue;
        }
        if (c == ' ' || c == '"' || c == '\'' || c == '\\')
            plain = false;
        if (c == '\'' || c == '\\')
            escaped += '\\';
        escaped += static_cast<char>(c);
    }
    return plain ? std::string(text) : "'" + escaped + "'";
}

std::string Excerpt(std::string_view text)
{
    std::size_t end = 0;
    // Counts characters, not bytes, so a cut never splits a valid sequence. ASCII and stray bytes
    // give length 0 and are stepped over as one, which also keeps the loop moving.
    for (std::size_t characters = 0; end < text.size() && characters < measurement::kMaxQuotedCharacters;
         ++characters)
        end += std::max<std::size_t>(1, Utf8Length(text.substr(end)));
    return end < text.size() ? std::string(text.substr(0, end)) + "…" : std::string(text);
}

std::string InQuotes(std::string_view text)
{
    // Shortened before quoting, so that the cut cannot fall inside an escape. A leading apostrophe
    // in the result is always Quoted()'s own, since it puts quotes around any text containing one.
    const std::string quoted = Quoted(Excerpt(text));
    return quoted.starts_with('\'') ? quoted : "'" + quoted + "'";
}

std::string CsvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string field = "\"";
    // A quote inside the field is doubled: a"b becomes "a""b".
    for (const char c : text)
        field += c == '"' ? std::string("\"\"") : std::string(1, c);
    return field + "\"";
}

std::string ShellQuoted(std::string_view text)
{
    constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./,:=+@%";
    if (!text.empty() && text.find_first_not_of(kPlain) == std::string_view::npos)
        return std::string(text);
    bool printable = true;
    for (std::size_t i = 0; i < text.size() && printable;) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c >= 0x80 ? Utf8Length(text.substr(i)) : 1;
        // Control bytes and broken UTF-8 rule out plain single quotes and lead to the $'...' form.
        // An empty text skips the loop and comes out as ''.
        printable = length > 0 && c >= 0x20 && c != 0x7f;
        i += std::max<std::size_t>(length, 1);
    }
    if (printable) {
        std::string quoted = "'";
        // Nothing can be escaped inside single quotes, so an apostrophe closes them, stands
        // escaped and reopens them: it's becomes 'it'\''s'.
        for (const char c : text)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }
    // Every byte that is not plain ASCII as \xHH: bash reads back exactly the bytes given.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string quoted = "$'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Always two hex digits, the most bash reads after \x, so a digit that follows in the text
        // is not swallowed. Valid UTF-8 is also escaped here, byte by byte: é becomes \xC3\xA9.
        if (byte < 0x20 || byte >= 0x7f)
            quoted += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        else if (c == '\'' || c == '\\')
            quoted += {'\\', c};
        else
            quoted += c;
    }
    return quoted + "'";
}

} // namespace cli

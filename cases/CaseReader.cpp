#include "CaseReader.h"

#include "geometry/RealNumbers.h"
#include "measurement/RunTimeLib.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

namespace cases {

namespace {

constexpr std::size_t kReadBlock = std::size_t{1} << 16;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A user's text in a message: printable ASCII as it is, every other byte as \xNN, so that no
// byte of the file reaches a terminal; long texts cut.
std::string Quote(std::string_view text)
{
    constexpr std::size_t kShown = 40;
    std::string quoted = "'";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\'' && c != '\\') {
            quoted += static_cast<char>(c);
        } else {
            constexpr const char* kHex = "0123456789abcdef";
            quoted += "\\x";
            quoted += kHex[c >> 4];
            quoted += kHex[c & 0xf];
        }
    }
    if (text.size() > kShown)
        quoted += "...";
    return quoted + "'";
}

std::string NumberMessage(std::string_view text, Number::Error error)
{
    switch (error) {
    case Number::Error::NotFinite:
        return Quote(text) + " is not finite";
    case Number::Error::OutOfRange:
        return Quote(text) + " is out of range (beyond the largest double)";
    case Number::Error::None:
    case Number::Error::Malformed:
        break;
    }
    return text.empty() ? std::string("a number was expected") : Quote(text) + " is not a number";
}

// The length of the UTF-8 sequence starting text, or 0 where it is not one (overlong forms,
// surrogates and values beyond U+10FFFF included).
std::size_t Utf8Length(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the second byte's range
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        low = c == 0xe0 ? 0xa0 : 0x80;
        high = c == 0xed ? 0x9f : 0xbf;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        low = c == 0xf0 ? 0x90 : 0x80;
        high = c == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

bool EqualsUpper(std::string_view word, std::string_view upper)
{
    return word.size() == upper.size() &&
           std::equal(word.begin(), word.end(), upper.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

std::string_view LeadingWord(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsLetter(text[i]))
        ++i;
    return text.substr(0, i);
}

bool IsWktKeyword(std::string_view word)
{
    return EqualsUpper(word, "POLYGON") || EqualsUpper(word, "POINT") || EqualsUpper(word, "MULTIPOINT") ||
           EqualsUpper(word, "GEOMETRYCOLLECTION");
}

bool IsColumnName(std::string_view cell)
{
    if (cell.empty() || !(IsLetter(cell[0]) || cell[0] == '_'))
        return false;
    return std::all_of(cell.begin(), cell.end(),
                       [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

constexpr const char* kCoordinateNames[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};

// A nonzero digit before any exponent: the number is not zero, whatever it rounds to.
bool HasNonzeroDigit(std::string_view text)
{
    for (const char c : text) {
        if (c == 'e' || c == 'E')
            return false;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

} // namespace

std::string_view Describe(Format format)
{
    return format == Format::Rows ? "rows" : "wkt";
}

Number ReadNumberSlowly(std::string_view text)
{
    try {
        return {Number::Error::None, static_cast<double>(measurement::StrToInt(text)), true};
    } catch (const measurement::EConvertError&) {
    }
    const geometry::RealReading reading = geometry::ReadReal(text);
    switch (reading.error) {
    case geometry::ReadError::None:
        return {Number::Error::None, reading.value, false};
    case geometry::ReadError::NotFinite:
        return {Number::Error::NotFinite, 0, false};
    case geometry::ReadError::OutOfRange:
        return {Number::Error::OutOfRange, 0, false};
    case geometry::ReadError::Malformed:
        break;
    }
    return {};
}

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// ReadNumber's two common forms, read from `p` on up to the first byte that is not theirs:
// [+-] digits of a 32-bit integer, taken by the window's conversion; and [+-] digits . digits
// with a significand below 2^53 and at most 22 places, where the digits and the power of ten are
// doubles exactly, so that their quotient, rounded once to nearest, is the nearest double to the
// decimal, the one from_chars gives. False where the text there is neither, or longer: then
// ReadNumber's full rules decide. The caller checks that the number ends where `p` stops.
bool ReadPlainNumberAt(const char*& at, const char* end, Number& number)
{
    const char* p = at; // a copy the compiler keeps in a register, not stored at every digit
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char* start = p;
    std::uint64_t digits = 0; // wraps past 19 digits, and is then refused
    for (; p != end && IsDigit(*p); ++p)
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    const auto integerDigits = static_cast<std::size_t>(p - start);
    if (integerDigits == 0 || integerDigits > 19)
        return false;
    if (p == end || *p != '.') {
        if (integerDigits > 10 ||
            digits > (negative ? std::uint64_t{0x8000'0000} : std::uint64_t{0x7fff'ffff}))
            return false;
        const std::int64_t value =
            negative ? -static_cast<std::int64_t>(digits) : static_cast<std::int64_t>(digits);
        number = {Number::Error::None, static_cast<double>(value), true};
        at = p;
        return true;
    }
    const char* point = ++p;
    for (; p != end && IsDigit(*p); ++p)
        digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    const auto places = static_cast<std::size_t>(p - point);
    if (places == 0 || places >= std::size(kPowersOfTen) || integerDigits + places > 19 ||
        digits >= (std::uint64_t{1} << 53))
        return false;
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[places];
    number = {Number::Error::None, negative ? -magnitude : magnitude, false};
    at = p;
    return true;
}

// The whole of `text` one of ReadPlainNumberAt's numbers.
bool ReadPlainNumber(std::string_view text, Number& number)
{
    const char* p = text.data();
    const char* end = p + text.size();
    return ReadPlainNumberAt(p, end, number) && p == end;
}

} // namespace

Number ReadNumber(std::string_view text)
{
    if (Number number; ReadPlainNumber(text, number))
        return number;
    // Plain decimals only: [+-] digits [. digits] [e [+-] digits], which fast_float reads in
    // full where ReadReal would take them. Anything else (hex, $FF, x32, names of infinities, a
    // range error) takes the slow road, which decides.
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = n > 0 && text[0] == '-';
    if (n > 0 && (text[0] == '+' || text[0] == '-'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < n && text[i] == '0')
        ++i;
    const std::size_t significantStart = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    const std::size_t integerDigits = i - digitsStart;
    if (i == n && integerDigits > 0) {
        // Digits alone: the window's conversion takes them where they fit 32 bits.
        const std::size_t significant = i - significantStart;
        if (significant <= 10) {
            std::uint64_t magnitude = 0;
            for (std::size_t k = significantStart; k < n; ++k)
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[k] - '0');
            if (magnitude <= (negative ? std::uint64_t{0x8000'0000} : std::uint64_t{0x7fff'ffff})) {
                const std::int64_t value =
                    negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
                return {Number::Error::None, static_cast<double>(value), true};
            }
        }
    } else if (digitsStart == n || !(IsDigit(text[digitsStart]) || text[digitsStart] == '.')) {
        return ReadNumberSlowly(text); // hex, $FF, x32, a name, a second sign: not a plain decimal
    }
    // fast_float rounds to nearest, ties to even, as std::from_chars does for ReadReal; the ends
    // of the range (an infinity, or zero from nonzero digits) are left to ReadReal's rules.
    double magnitude = 0;
    const char* end = text.data() + n;
    const auto [stop, error] = fast_float::from_chars(text.data() + digitsStart, end, magnitude);
    if (error != std::errc{} || stop != end || std::isinf(magnitude) ||
        (magnitude == 0 && HasNonzeroDigit(text)))
        return ReadNumberSlowly(text);
    return {Number::Error::None, negative ? -magnitude : magnitude, false};
}

Number::Error CheckNumber(std::string_view text)
{
    // [+-] digits [. digits] and no exponent: ReadNumber's own fast road, which refuses such a
    // decimal only where it is too long to be below the largest double or above the smallest.
    constexpr std::size_t kSurelyInRange = 300;
    const std::size_t n = text.size();
    std::size_t i = n > 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t integerStart = i;
    while (i < n && IsDigit(text[i]))
        ++i;
    bool plain = i > integerStart;
    if (plain && i < n) {
        plain = text[i] == '.';
        const std::size_t fractionStart = ++i;
        while (i < n && IsDigit(text[i]))
            ++i;
        plain = plain && i > fractionStart && i == n;
    }
    if (plain && n <= kSurelyInRange)
        return Number::Error::None;
    return ReadNumber(text).error;
}

Source TextSource(std::string_view text)
{
    return [text](std::span<char> buffer) mutable {
        const std::size_t n = std::min(buffer.size(), text.size());
        std::memcpy(buffer.data(), text.data(), n);
        text.remove_prefix(n);
        return n;
    };
}

CaseReader::CaseReader(Source source, std::optional<Format> format, Limits limits, Records records)
    : source_(std::move(source)), format_(format), limits_(limits), pointsAlone_(records == Records::Points)
{
    buffer_.resize(std::min(limits_.maxLineBytes, std::size_t{1} << 20) + 2 + kReadBlock);
    // Points alone are read as the points of a case whose triangle never changes: zeros.
    haveTriangle_ = triangleIntegers_ = pointsAlone_;
}

bool CaseReader::NextLine(std::string_view& line)
{
    tooLong_ = false;
    for (;;) {
        const char* data = buffer_.data();
        const void* found = std::memchr(data + begin_, '\n', end_ - begin_);
        if (found != nullptr || (atEnd_ && begin_ < end_)) {
            const std::size_t length =
                found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - (data + begin_))
                                 : end_ - begin_;
            line = {data + begin_, length};
            begin_ = found != nullptr ? begin_ + length + 1 : end_;
            if (skipping_) { // the rest of a line already refused
                skipping_ = false;
                continue;
            }
            ++lineNumber_;
            // A CR before the newline is allowed beyond the limit, as it is not the line's.
            tooLong_ = length - (length > 0 && line.back() == '\r' ? 1 : 0) > limits_.maxLineBytes;
            return true;
        }
        if (atEnd_) {
            skipping_ = false;
            return false;
        }
        if (skipping_) {
            begin_ = end_ = 0;
        } else if (end_ - begin_ > limits_.maxLineBytes + 1) {
            // No newline within the limit: the line is refused here, and its rest skipped.
            ++lineNumber_;
            tooLong_ = true;
            skipping_ = true;
            begin_ = end_ = 0;
            line = {};
            return true;
        }
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (buffer_.size() - end_ < kReadBlock)
            buffer_.resize(end_ + kReadBlock);
        const std::size_t got = source_(std::span<char>(buffer_.data() + end_, buffer_.size() - end_));
        end_ += got;
        atEnd_ = got == 0;
    }
}

CaseReader::Status CaseReader::Fail(Problem& problem, std::size_t column, std::string message)
{
    problem.line = lineNumber_;
    problem.column = column;
    problem.message = std::move(message);
    return Status::Problem;
}

CaseReader::Status CaseReader::Next(Case& next, Problem& problem)
{
    for (;;) {
        if (nextPending_ < pending_.size()) {
            next = pending_[nextPending_++];
            return Status::Case;
        }
        pending_.clear();
        nextPending_ = 0;
        std::string_view line;
        if (!NextLine(line))
            return Status::End;
        pointsOnly_ = false;
        const Status status = ReadLine(line, problem);
        if (status == Status::Problem) {
            // A line refused may have held a new triangle: the points after it must not be
            // checked in the one before, so they are refused too until a triangle comes.
            if (!pointsOnly_ && !pointsAlone_)
                haveTriangle_ = false;
            pending_.clear(); // a line's cases are given whole or not at all
            return status;
        }
    }
}

CaseReader::Status CaseReader::NextCases(std::vector<Case>& into, std::size_t most, Problem& problem)
{
    const std::size_t limit = into.size() + most;
    for (; nextPending_ < pending_.size() && into.size() < limit; ++nextPending_)
        into.push_back(pending_[nextPending_]);
    if (nextPending_ < pending_.size())
        return Status::Case;
    pending_.clear();
    nextPending_ = 0;
    out_ = &into;
    Status status = Status::Case;
    while (into.size() < limit) {
        std::string_view line;
        if (!NextLine(line)) {
            status = Status::End;
            break;
        }
        const std::size_t before = into.size();
        pointsOnly_ = false;
        if (ReadLine(line, problem) == Status::Problem) {
            if (!pointsOnly_ && !pointsAlone_) // as in Next
                haveTriangle_ = false;
            into.resize(before);
            status = Status::Problem;
            break;
        }
    }
    out_ = nullptr;
    if (into.size() > limit) { // a line of many points: the rest wait for the next call
        pending_.assign(into.begin() + static_cast<std::ptrdiff_t>(limit), into.end());
        into.resize(limit);
    }
    return status;
}

CaseReader::Status CaseReader::Skim(Problem& problem)
{
    skimming_ = true;
    std::string_view line;
    Status status = Status::End;
    while (status != Status::Problem && NextLine(line)) {
        pointsOnly_ = false;
        if (ReadLine(line, problem) == Status::Problem)
            status = Status::Problem;
    }
    skimming_ = false;
    return status;
}

// A line's bytes checked, its comment and blanks dropped, and what is left read in the file's
// format; the cases it holds go to pending_. End: nothing to read on this line.
CaseReader::Status CaseReader::ReadLine(std::string_view line, Problem& problem)
{
    if (tooLong_)
        return Fail(problem, 0,
                    "the line is longer than " + std::to_string(limits_.maxLineBytes) + " bytes, the limit");
    if (Status status; ReadPlainLine(line, problem, status))
        return status;
    if (lineNumber_ == 1 && line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3); // a byte order mark: columns count from after it
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // First a pass the compiler turns into vector code: whether any byte is other than
    // printable ASCII or a tab, and whether a comment or a comma is there at all.
    unsigned unusualBytes = 0, hashBytes = 0, commaBytes = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        unusualBytes |= static_cast<unsigned>((c < 0x20 && c != '\t') || c > 0x7e);
        hashBytes |= static_cast<unsigned>(c == '#');
        commaBytes |= static_cast<unsigned>(c == ',');
    }
    const bool unusual = unusualBytes != 0, hashes = hashBytes != 0;
    bool commas = commaBytes != 0;
    for (std::size_t i = 0; unusual && i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c >= 0x20 && c < 0x7f) || c == '\t')
            continue;
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(line.substr(i));
            if (length == 0)
                return Fail(problem, i + 1, "byte " + Quote(line.substr(i, 1)) + " is not UTF-8 text");
            i += length - 1;
            continue;
        }
        if (c == 0)
            return Fail(problem, i + 1, "a NUL byte: the input is not text");
        return Fail(problem, i + 1, "control character " + Quote(line.substr(i, 1)) + " in the line");
    }
    if (hashes) {
        line = line.substr(0, line.find('#'));
        commas = line.find(',') != std::string_view::npos;
    }
    std::size_t offset = 0;
    while (offset < line.size() && IsBlank(line[offset]))
        ++offset;
    const std::string_view text = Trimmed(line);
    if (text.empty())
        return Status::End;

    const bool wktLine = IsWktKeyword(LeadingWord(text));
    if (!format_) {
        format_ = wktLine ? Format::Wkt : Format::Rows;
        formatLine_ = lineNumber_;
    }
    if (*format_ == Format::Rows && wktLine)
        return Fail(problem, offset + 1,
                    "a WKT " + std::string(LeadingWord(text)) + " where a row of " +
                        (pointsAlone_ ? "2" : "8") + " numbers was expected" +
                        (formatLine_ != 0
                             ? " (the input is rows, as line " + std::to_string(formatLine_) + " shows)"
                             : std::string(" (the input was named rows)")));
    if (*format_ == Format::Wkt && !IsLetter(text[0]))
        return Fail(problem, offset + 1,
                    std::string(pointsAlone_ ? "expected POINT or MULTIPOINT"
                                             : "expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION") +
                        (formatLine_ != 0
                             ? " (the input is WKT, as line " + std::to_string(formatLine_) + " shows)"
                             : std::string(" (the input was named wkt)")));
    return *format_ == Format::Rows ? ReadRow(line, commas, problem) : ReadWkt(line, problem);
}

// The lines nearly every case of a large file is, read in one pass and without a second look at
// any byte: a row of eight numbers of ReadPlainNumberAt's split by single commas (the triangle's
// six perhaps empty) or single spaces, and "POINT (x y)" exactly. Any other line, a bad one included, is left
// as it is to the full reading (false), which reads these the same way.
bool CaseReader::ReadPlainLine(std::string_view line, Problem& problem, Status& status)
{
    if (!sawRecord_ || !format_ || pointsAlone_) // points alone: rows of two, read in full
        return false;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const char* p = line.data();
    const char* end = p + line.size();
    Number x, y;
    if (*format_ == Format::Wkt) {
        constexpr std::string_view kPoint = "POINT (";
        if (!haveTriangle_ || !line.starts_with(kPoint))
            return false;
        p += kPoint.size();
        if (!ReadPlainNumberAt(p, end, x) || p == end || *p++ != ' ' || !ReadPlainNumberAt(p, end, y) ||
            p == end || *p++ != ')' || p != end)
            return false;
        pointsOnly_ = true;
        status = AddCase({x.value, y.value}, x.integer && y.integer, problem);
        return true;
    }
    // Six empty cells, or six numbers; then two numbers; one comma, or one space where there is
    // no comma, between each two.
    const bool sameTriangle = line.starts_with(",,,,,,");
    if (sameTriangle && !haveTriangle_)
        return false;
    std::array<Number, 6> vertices;
    char separator = ',';
    if (sameTriangle) {
        p += 6;
    } else {
        if (!ReadPlainNumberAt(p, end, vertices[0]) || p == end || (*p != ',' && *p != ' '))
            return false;
        separator = *p++;
        for (std::size_t k = 1; k < 6; ++k)
            if (!ReadPlainNumberAt(p, end, vertices[k]) || p == end || *p++ != separator)
                return false;
    }
    if (!ReadPlainNumberAt(p, end, x) || p == end || *p++ != separator || !ReadPlainNumberAt(p, end, y) ||
        p != end)
        return false;
    if (!sameTriangle) {
        for (std::size_t k = 0; k < 6; ++k)
            triangle_[k] = vertices[k].value;
        triangleIntegers_ =
            std::all_of(vertices.begin(), vertices.end(), [](const Number& v) { return v.integer; });
        haveTriangle_ = true;
    }
    pointsOnly_ = sameTriangle;
    status = AddCase({x.value, y.value}, x.integer && y.integer, problem);
    return true;
}

CaseReader::Status CaseReader::ReadRow(std::string_view line, bool commas, Problem& problem)
{
    struct Cell {
        std::string_view text;
        std::size_t column;
    };
    std::array<Cell, 9> cells;
    std::size_t count = 0;
    std::size_t i = 0;
    if (commas) {
        // One pass over the line: a search per cell would cost a call for a few bytes.
        for (std::size_t stop = 0;; ++stop) {
            if (stop < line.size() && line[stop] != ',')
                continue;
            std::size_t start = i;
            while (start < stop && IsBlank(line[start]))
                ++start;
            if (count < cells.size())
                cells[count] = {Trimmed(line.substr(start, stop - start)), start + 1};
            ++count;
            if (stop == line.size())
                break;
            i = stop + 1;
        }
    } else {
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            if (i == line.size())
                break;
            const std::size_t start = i;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
            if (count < cells.size())
                cells[count] = {line.substr(start, i - start), start + 1};
            ++count;
        }
    }

    const std::size_t width = pointsAlone_ ? 2 : 8;
    const char* const columns = pointsAlone_ ? "PX PY" : "X1 Y1 X2 Y2 X3 Y3 PX PY";
    // A header: names alone, one of them not a number (x32 is one, to the window's conversion).
    if (!sawRecord_ && count > 0 && IsColumnName(cells[0].text)) {
        const auto shown = cells.begin() + static_cast<std::ptrdiff_t>(std::min(count, cells.size()));
        if (std::all_of(cells.begin(), shown, [](const Cell& c) { return IsColumnName(c.text); }) &&
            std::any_of(cells.begin(), shown,
                        [](const Cell& c) { return ReadNumber(c.text).error != Number::Error::None; })) {
            sawRecord_ = true; // a header, before any record only
            if (count != width)
                return Fail(problem, 0,
                            "a header names " + std::to_string(width) + " columns (" + columns +
                                "); this one names " + std::to_string(count));
            return Status::End;
        }
    }
    sawRecord_ = true;
    if (count != width)
        return Fail(problem, count > width ? cells[width].column : 0,
                    "expected " + std::to_string(width) + " numbers (" + columns + "), found " +
                        std::to_string(count));
    if (pointsAlone_) { // the two cells are the point's: those of a case that repeats its triangle
        cells[7] = cells[1];
        cells[6] = cells[0];
    }

    const bool sameTriangle = pointsAlone_ || std::all_of(cells.begin(), cells.begin() + 6,
                                                          [](const Cell& x) { return x.text.empty(); });
    pointsOnly_ = sameTriangle;
    if (sameTriangle && !haveTriangle_)
        return Fail(problem, cells[0].column,
                    "empty triangle cells repeat the triangle of an earlier line; there is none");
    std::array<double, 8> values{};
    std::array<bool, 8> integer{};
    for (std::size_t k = sameTriangle ? 6 : 0; k < 8; ++k) {
        if (cells[k].text.empty())
            return Fail(
                problem, cells[k].column,
                std::string(kCoordinateNames[k]) + " is empty" +
                    (k < 6 ? ": leave all six triangle cells empty to repeat the previous triangle" : ""));
        if (skimming_) {
            const Number::Error error = CheckNumber(cells[k].text);
            if (error != Number::Error::None)
                return Fail(problem, cells[k].column, NumberMessage(cells[k].text, error));
            continue;
        }
        const Number number = ReadNumber(cells[k].text);
        if (number.error != Number::Error::None)
            return Fail(problem, cells[k].column, NumberMessage(cells[k].text, number.error));
        values[k] = number.value;
        integer[k] = number.integer;
    }
    if (!sameTriangle) {
        std::copy(values.begin(), values.begin() + 6, triangle_.begin());
        triangleIntegers_ = std::all_of(integer.begin(), integer.begin() + 6, [](bool b) { return b; });
        haveTriangle_ = true;
    }
    return AddCase({values[6], values[7]}, integer[6] && integer[7], problem);
}

CaseReader::Status CaseReader::AddCase(const std::array<double, 2>& point, bool pointIntegers,
                                       Problem& problem)
{
    if (cases_ >= limits_.maxCases)
        return Fail(problem, 0,
                    "more than " + std::to_string(limits_.maxCases) + (pointsAlone_ ? " points" : " cases") +
                        ", the limit");
    ++cases_;
    if (skimming_)
        return Status::Case;
    Case& c = (out_ != nullptr ? *out_ : pending_).emplace_back();
    std::copy(triangle_.begin(), triangle_.end(), c.coordinates.begin());
    c.coordinates[6] = point[0];
    c.coordinates[7] = point[1];
    c.integers = triangleIntegers_ && pointIntegers;
    c.line = lineNumber_;
    return Status::Case;
}

namespace {

// One line of WKT, read by recursive descent: the geometries it names, in order.
struct WktPoint {
    std::array<double, 2> xy{};
    bool integers = false;
    std::size_t column = 0;
};

struct WktGeometry {
    bool polygon = false;
    std::vector<WktPoint> points; // the ring's, or the points'
    std::size_t column = 0;
};

// Geometries reused from line to line: the first `used` are this line's.
struct WktGeometries {
    std::vector<WktGeometry> all;
    std::size_t used = 0;

    WktGeometry& Add()
    {
        if (used == all.size())
            all.emplace_back();
        WktGeometry& g = all[used++];
        g.polygon = false;
        g.points.clear();
        g.column = 0;
        return g;
    }
    std::span<const WktGeometry> Used() const { return {all.data(), used}; }
};

class WktLine {
public:
    /// skim: a point's numbers only checked, a POLYGON's still read (its ring must close).
    /// pointsAlone: an unknown word is refused as where points alone are read.
    WktLine(std::string_view text, bool skim, bool pointsAlone)
        : text_(text), skim_(skim), pointsAlone_(pointsAlone)
    {
    }

    /// The geometries, or false with error() and column() set.
    bool Read(WktGeometries& out)
    {
        SkipBlanks();
        while (i_ < text_.size()) {
            if (!Geometry(out, true))
                return false;
            SkipBlanks();
            if (i_ < text_.size() && (text_[i_] == ',' || text_[i_] == ';')) {
                ++i_;
                SkipBlanks();
                if (i_ == text_.size())
                    return Error("a geometry was expected after " + Quote(text_.substr(i_ - 1, 1)));
            }
        }
        return true;
    }

    const std::string& error() const { return error_; }
    std::size_t column() const { return column_; }

private:
    bool Error(std::string message) { return ErrorAt(i_, std::move(message)); }
    bool ErrorAt(std::size_t at, std::string message)
    {
        error_ = std::move(message);
        column_ = at + 1;
        return false;
    }
    void SkipBlanks()
    {
        while (i_ < text_.size() && IsBlank(text_[i_]))
            ++i_;
    }
    bool Expect(char c, std::string_view what)
    {
        SkipBlanks();
        if (i_ < text_.size() && text_[i_] == c) {
            ++i_;
            return true;
        }
        std::string message = "' ' was expected ";
        message[1] = c;
        message += what;
        message += i_ == text_.size() ? ", and the line ends" : ", not " + Quote(text_.substr(i_, 1));
        return Error(std::move(message));
    }
    bool Peek(char c)
    {
        SkipBlanks();
        return i_ < text_.size() && text_[i_] == c;
    }

    bool Geometry(WktGeometries& out, bool collectionAllowed)
    {
        SkipBlanks();
        const std::size_t start = i_;
        const std::string_view word = LeadingWord(text_.substr(i_));
        if (word.empty() || !IsWktKeyword(word))
            return Error(
                std::string(pointsAlone_
                                ? "expected POINT or MULTIPOINT, not "
                                : "expected POLYGON, POINT, MULTIPOINT or GEOMETRYCOLLECTION, not ") +
                Quote(text_.substr(i_, std::max<std::size_t>(word.size(), 1))));
        i_ += word.size();
        SkipBlanks();
        const std::string_view next = LeadingWord(text_.substr(i_));
        if (EqualsUpper(next, "EMPTY"))
            return ErrorAt(start, "an EMPTY " + std::string(word) + " holds no triangle or point");
        if (!next.empty())
            return Error(Quote(next) + " after " + std::string(word) +
                         ": only two coordinates a point are read");
        if (EqualsUpper(word, "GEOMETRYCOLLECTION")) {
            if (!collectionAllowed)
                return ErrorAt(start, "a GEOMETRYCOLLECTION within another is not read");
            if (!Expect('(', "after GEOMETRYCOLLECTION"))
                return false;
            do {
                if (!Geometry(out, false))
                    return false;
            } while (Peek(',') && (++i_, true));
            return Expect(')', "to close the GEOMETRYCOLLECTION");
        }
        WktGeometry& g = out.Add();
        g.column = start + 1;
        if (EqualsUpper(word, "POINT")) {
            if (!Expect('(', "after POINT"))
                return false;
            return Point(g) && Expect(')', "after the point's two coordinates");
        }
        if (EqualsUpper(word, "MULTIPOINT")) {
            if (!Expect('(', "after MULTIPOINT"))
                return false;
            do {
                const bool wrapped = Peek('(');
                if (wrapped)
                    ++i_;
                if (!Point(g) || (wrapped && !Expect(')', "after the point's two coordinates")))
                    return false;
            } while (Peek(',') && (++i_, true));
            return Expect(')', "to close the MULTIPOINT");
        }
        g.polygon = true;
        if (!Expect('(', "after POLYGON") || !Expect('(', "to open the POLYGON's ring"))
            return false;
        do {
            if (!Point(g))
                return false;
        } while (Peek(',') && (++i_, true));
        if (!Expect(')', "to close the POLYGON's ring"))
            return false;
        if (Peek(','))
            return Error("a triangle has one ring; this POLYGON has another");
        return Expect(')', "to close the POLYGON");
    }

    bool Point(WktGeometry& g)
    {
        WktPoint& p = g.points.emplace_back();
        SkipBlanks();
        p.column = i_ + 1;
        p.integers = true;
        for (std::size_t k = 0; k < 2; ++k) {
            SkipBlanks();
            const std::size_t start = i_;
            while (i_ < text_.size() && !IsBlank(text_[i_]) && text_[i_] != ',' && text_[i_] != '(' &&
                   text_[i_] != ')')
                ++i_;
            const std::string_view token = text_.substr(start, i_ - start);
            if (token.empty())
                return ErrorAt(start, k == 0 ? "a point's x was expected" : "a point's y was expected");
            if (skim_ && !g.polygon) {
                const Number::Error error = CheckNumber(token);
                if (error != Number::Error::None)
                    return ErrorAt(start, NumberMessage(token, error));
                continue;
            }
            const Number number = ReadNumber(token);
            if (number.error != Number::Error::None)
                return ErrorAt(start, NumberMessage(token, number.error));
            p.xy[k] = number.value;
            p.integers = p.integers && number.integer;
        }
        SkipBlanks();
        if (i_ < text_.size() && text_[i_] != ',' && text_[i_] != ')')
            return Error("a point has two coordinates; " + Quote(text_.substr(i_, 1)) + " follows them");
        return true;
    }

    std::string_view text_;
    bool skim_ = false;
    bool pointsAlone_ = false;
    std::size_t i_ = 0;
    std::string error_;
    std::size_t column_ = 0;
};

} // namespace

struct CaseReader::WktScratch {
    WktGeometries geometries;
};

CaseReader::~CaseReader() = default;

namespace {

bool IsWktDelimiter(char c)
{
    return IsBlank(c) || c == ',' || c == '(' || c == ')';
}

// The two numbers of a line that is "POINT (x y)" and no more, as WktLine would split it; false
// for any other line, which WktLine reads.
bool SplitPlainPoint(std::string_view text, std::string_view& x, std::string_view& y)
{
    if (text.size() < 5 || !EqualsUpper(text.substr(0, 5), "POINT"))
        return false;
    std::size_t i = 5;
    const auto skip = [&] {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
    };
    const auto token = [&] {
        const std::size_t start = i;
        while (i < text.size() && !IsWktDelimiter(text[i]))
            ++i;
        return text.substr(start, i - start);
    };
    skip();
    if (i == text.size() || text[i] != '(')
        return false;
    ++i;
    skip();
    x = token();
    if (x.empty() || i == text.size() || !IsBlank(text[i]))
        return false;
    skip();
    y = token();
    skip();
    return !y.empty() && i + 1 == text.size() && text[i] == ')';
}

} // namespace

CaseReader::Status CaseReader::ReadWkt(std::string_view line, Problem& problem)
{
    // The line nearly every point of a large file is, read without the full reading's geometry
    // list; any problem in it is left to the full reading, which words it.
    std::string_view x, y;
    if (haveTriangle_ && SplitPlainPoint(Trimmed(line), x, y)) {
        if (skimming_) {
            if (CheckNumber(x) == Number::Error::None && CheckNumber(y) == Number::Error::None) {
                pointsOnly_ = true;
                sawRecord_ = true;
                return AddCase({}, false, problem);
            }
        } else {
            const Number nx = ReadNumber(x), ny = ReadNumber(y);
            if (nx.error == Number::Error::None && ny.error == Number::Error::None) {
                pointsOnly_ = true;
                sawRecord_ = true;
                return AddCase({nx.value, ny.value}, nx.integer && ny.integer, problem);
            }
        }
    }
    const std::string_view word = LeadingWord(Trimmed(line));
    pointsOnly_ = EqualsUpper(word, "POINT") || EqualsUpper(word, "MULTIPOINT");
    if (!wkt_)
        wkt_ = std::make_unique<WktScratch>();
    WktGeometries& geometries = wkt_->geometries;
    geometries.used = 0;
    WktLine reader(line, skimming_, pointsAlone_);
    if (!reader.Read(geometries))
        return Fail(problem, reader.column(), reader.error());
    sawRecord_ = true;
    bool pointSeen = false;
    for (const WktGeometry& g : geometries.Used()) {
        if (g.polygon && pointsAlone_)
            return Fail(problem, g.column,
                        "a POLYGON where points alone were expected (POINT or MULTIPOINT)");
        if (g.polygon) {
            pointsOnly_ = false;
            if (pointSeen)
                return Fail(problem, g.column,
                            "a POLYGON after a point on its line: the triangle comes first");
            if (g.points.size() != 4)
                return Fail(problem, g.column,
                            "a triangle's ring has 4 points, the last the first; this one has " +
                                std::to_string(g.points.size()));
            if (g.points[3].xy != g.points[0].xy)
                return Fail(problem, g.points[3].column,
                            "the ring is not closed: its last point is not its first");
            for (std::size_t v = 0; v < 3; ++v) {
                triangle_[2 * v] = g.points[v].xy[0];
                triangle_[2 * v + 1] = g.points[v].xy[1];
            }
            triangleIntegers_ = g.points[0].integers && g.points[1].integers && g.points[2].integers;
            haveTriangle_ = true;
            continue;
        }
        pointSeen = true;
        if (!haveTriangle_)
            return Fail(problem, g.column, "a point before any POLYGON: there is no triangle to check it in");
        for (const WktPoint& p : g.points)
            if (AddCase(p.xy, p.integers, problem) == Status::Problem) {
                pending_.clear();
                return Status::Problem;
            }
    }
    return pending_.empty() ? Status::End : Status::Case;
}

} // namespace cases

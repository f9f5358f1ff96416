#pragma once

// Cases from a user's file: a triangle and a point a record, as rows of eight numbers or as WKT,
// read line by line in constant memory. Every number is read as `check` reads it on its command
// line, so a case from a file runs exactly as the same eight numbers typed there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

/// rows: X1 Y1 X2 Y2 X3 Y3 PX PY a line, split by spaces, tabs or commas; wkt: a POLYGON of
/// a triangle and POINT or MULTIPOINT lines (or a GEOMETRYCOLLECTION of them).
enum class Format { Rows, Wkt };

/// "rows" or "wkt".
std::string_view Describe(Format format);

/// What a record holds: a triangle and a point (check's cases), or a point alone (PX PY, or
/// WKT's POINT and MULTIPOINT with no POLYGON: the points seams asks a mesh at).
enum class Records { Cases, Points };

/// What one reader accepts; the defaults are the ones trilab-cli states.
struct Limits {
    std::size_t maxLineBytes = std::size_t{1} << 20; // a line's bytes, its newline not counted
    std::uint64_t maxCases = 1'000'000'000'000'000;  // 10^15: every count stays exact in JSON
};

/// One number as check reads it: a 32-bit integer by the window's conversion where it is one
/// ($FF and x32 too), otherwise the nearest double (decimal or hex float).
struct Number {
    enum class Error { None, Malformed, NotFinite, OutOfRange };
    Error error = Error::Malformed;
    double value = 0;
    bool integer = false;
};

/// The reading every cell gets: common decimals straight through std::from_chars, the rest
/// through the command line's own readers; both give the same Number for any text.
Number ReadNumber(std::string_view text);

/// ReadNumber(text).error, found without converting the text where it is a plain decimal of a
/// size that cannot leave the doubles' range: the check of a file before any case is run.
Number::Error CheckNumber(std::string_view text);

/// The command line's readers alone, measurement::StrToInt and then geometry::ReadReal: the rule
/// ReadNumber must follow.
Number ReadNumberSlowly(std::string_view text);

/// One case: the triangle's vertices and the point, and the line it came from. A reader of
/// points alone gives the point, the triangle zeros.
struct Case {
    std::array<double, 8> coordinates{}; // X1 Y1 X2 Y2 X3 Y3 PX PY
    bool integers = false;               // all eight 32-bit integers: check's integer run
    std::uint64_t line = 0;              // from 1
};

/// A record that could not be read: where, and what was expected, in one line.
struct Problem {
    std::uint64_t line = 0;
    std::size_t column = 0; // in bytes from 1; 0 where the whole line is at fault
    std::string message;
};

/// Gives up to `buffer.size()` more bytes of the input, 0 at its end; may throw on a failed read.
using Source = std::function<std::size_t(std::span<char> buffer)>;

class CaseReader {
public:
    /// `format` empty: the first line that holds a record decides, and a later line in the other
    /// format is a problem.
    CaseReader(Source source, std::optional<Format> format, Limits limits = {},
               Records records = Records::Cases);
    ~CaseReader();

    enum class Status { Case, Problem, End };

    /// The next case, or the next record's problem, or the end. After a problem, reading goes on
    /// at the next line.
    Status Next(Case& next, Problem& problem);

    /// Next's cases appended to `into` until `most` more are there: Case where that many were, End
    /// at the input's end, Problem as Next gives it, the cases before it appended.
    Status NextCases(std::vector<Case>& into, std::size_t most, Problem& problem);

    /// Every record read for its problems alone, no case built: the first problem, as Next would
    /// give it, or the end.
    Status Skim(Problem& problem);

    /// The format in use: the one named, or the one detected; empty before the first record.
    std::optional<Format> InUse() const { return format_; }

private:
    bool NextLine(std::string_view& line);
    Status ReadLine(std::string_view line, Problem& problem);
    bool ReadPlainLine(std::string_view line, Problem& problem, Status& status);
    Status ReadRow(std::string_view line, bool commas, Problem& problem);
    Status ReadWkt(std::string_view line, Problem& problem);
    Status AddCase(const std::array<double, 2>& point, bool pointIntegers, Problem& problem);
    Status Fail(Problem& problem, std::size_t column, std::string message);

    Source source_;
    std::optional<Format> format_;
    Limits limits_;
    bool pointsAlone_ = false; // Records::Points

    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0; // the bytes not yet split into lines
    bool atEnd_ = false;
    bool skipping_ = false; // in a line too long, up to its newline
    bool tooLong_ = false;  // the line just split off is beyond the limit
    std::uint64_t lineNumber_ = 0;
    std::uint64_t cases_ = 0;
    bool skimming_ = false;        // in Skim: numbers checked, cases counted and not built
    bool sawRecord_ = false;       // a header may come before, and only before
    std::uint64_t formatLine_ = 0; // the line the format was detected from; 0 where it was named

    // The triangle later records may leave out, and the cases of a line not yet given.
    bool haveTriangle_ = false;
    std::array<double, 6> triangle_{};
    bool triangleIntegers_ = false;
    bool pointsOnly_ = false; // the line read names no triangle of its own
    std::vector<Case> pending_;
    std::size_t nextPending_ = 0;
    std::vector<Case>* out_ = nullptr; // where NextCases has the cases go, rather than pending_

    // A WKT line's geometries, kept from line to line so that reading one allocates nothing.
    struct WktScratch;
    std::unique_ptr<WktScratch> wkt_;
};

/// A source over text held in memory, for tests and benchmarks.
Source TextSource(std::string_view text);

} // namespace cases

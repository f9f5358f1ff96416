#pragma once

// check --input's engine: cases from a reader, checked in batches on every core, each batch
// handed back in input order, so that the output does not depend on the number of threads and
// memory holds a few batches whatever the input's length.

#include "Methods.h"
#include "Study.h"
#include "cases/CaseReader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace analysis {

/// What every method said at a batch's cases.
struct CaseBatch {
    std::vector<cases::Case> cases;
    std::vector<geometry::ExactAnswer> exact; // one a case
    std::vector<Answer> answers;              // one a method for each case, in the methods' order
    std::vector<std::uint8_t> moved;          // one a case: float(x) of it is input rounding
    std::vector<StudyCounts> counts;          // one a method, over the batch
    std::string text;                         // the caller's record of it
};

struct CaseRunOptions {
    std::vector<const Method*> methods;
    int threads = 0; // 0: every core
    bool skipInvalid = false;
    std::size_t batchCases = 4096;
};

struct CaseRunResult {
    std::vector<StudyCounts> counts; // one a method, over every case
    std::int64_t cases = 0;
    std::int64_t invalid = 0;                   // records skipped
    std::optional<cases::Problem> firstProblem; // the first skipped, or the one that stopped the run
    bool stopped = false;                       // a record could not be read, or `write` said stop
};

/// Where RunCases takes its cases from, a batch at a time: up to `most` more cases appended to
/// `into`, and Case where more may follow, End at the input's end, or Problem for a record that
/// cannot be read (the cases before it appended; reading may go on after it).
using CaseFeed = std::function<cases::CaseReader::Status(std::vector<cases::Case>& into, std::size_t most,
                                                         cases::Problem& problem)>;

/// A reader's cases as a feed.
CaseFeed FeedFrom(cases::CaseReader& reader);

/// Cases read ahead and held compactly, each run of one triangle with its triangle once, as a
/// feed.
class HeldCases {
public:
    /// Every case of `reader` held while they take at most `maxBytes`: End when the input ended
    /// within them, Problem at its first record that cannot be read, Case when the bound was met
    /// first (the reader then stands after the last case held).
    cases::CaseReader::Status Read(cases::CaseReader& reader, std::size_t maxBytes, std::size_t batchCases,
                                   cases::Problem& problem);
    /// The cases held, each once, in batches as read.
    CaseFeed Feed();

private:
    struct Point {
        double x, y;
        std::uint64_t line;
    };
    struct Run {
        std::array<double, 6> triangle;
        std::size_t end; // the chunk's points before it are this triangle's
    };
    struct Chunk {
        std::vector<Point> points;
        std::vector<std::uint8_t> integers; // a point's case: check's integer run
        std::vector<Run> runs;
    };
    // A case's most bytes held: its point, line and kind, and a triangle of its own.
    static constexpr std::size_t kMostBytesPerCase = sizeof(Point) + 1 + sizeof(Run);

    std::vector<Chunk> chunks_;
    std::size_t next_ = 0, taken_ = 0; // the feed's place: a chunk, and its points already given
};

/// Reads every case, checks each with every method as check does and counts it as study does.
/// `format` fills a batch's text on any thread; `write` gets the batches one at a time, in input
/// order, and returns false to stop. A record that cannot be read stops the run after the cases
/// before it are written, or with skipInvalid is counted and passed over.
CaseRunResult RunCases(const CaseFeed& feed, const CaseRunOptions& options,
                       const std::function<void(CaseBatch&)>& format,
                       const std::function<bool(const CaseBatch&)>& write);

/// RunCases over a reader's cases.
CaseRunResult RunCases(cases::CaseReader& reader, const CaseRunOptions& options,
                       const std::function<void(CaseBatch&)>& format,
                       const std::function<bool(const CaseBatch&)>& write);

/// One case's exact answer, each method's answer (check's: the integer run where all eight are
/// 32-bit integers, the doubles' otherwise) and whether float(x) of it is input rounding.
void CheckCase(const cases::Case& c, std::span<const Method* const> methods, geometry::ExactAnswer& exact,
               std::span<Answer> answers, bool& moved);

} // namespace analysis

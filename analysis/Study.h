#pragma once

// Every method against every class of input: how fast it is on the class's own inputs, how
// often it is right, how it is wrong, and whether its answer depends on the order of the
// vertices. The counts are the same for any number of threads; only the times move.

#include "AnswerCounts.h"
#include "Bench.h"
#include "InputClasses.h"
#include "Methods.h"
#include "SeamCounts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace analysis {

struct UserClass;

struct StudyOptions {
    std::int64_t cases = 100'000;  // of each class, judged on every core
    std::int64_t timedCases = 256; // the first cases of each class, timed on the calling thread
    std::int32_t repetitions = 15; // samples of each method and class
    std::uint64_t seed = 1;
    int threads = 0;  // 0: every core
    int examples = 3; // of each kind of wrong answer and error, kept for each class and method
    // A user's class, which `classes` may point into; none where every class is drawn.
    std::shared_ptr<const UserClass> userClass;
    std::vector<const Method*> methods;     // the rows of each block, in this order
    std::vector<const InputClass*> classes; // the blocks, in this order
    // The path of the exact answers' batch forms that judge: the scalar one only for tests that
    // compare the two.
    geometry::BatchPath batch = geometry::BatchPath::Fastest;
};

/// What became of a class's points under one method. Every point is counted in `answers`, and
/// each inside or outside answer in exactly one of right, rounding, boundary and inputRounding;
/// orderInconsistent counts points across all of them.
struct StudyCounts {
    AnswerCounts answers; // the errors among them
    std::int64_t right = 0;
    std::int64_t rounding = 0; // wrong in the interior or the exterior
    std::int64_t boundary = 0; // wrong on an edge or at a vertex: the boundary rule not followed
    // Float inputs only: an answer at a point where rounding the coordinates to float is input
    // rounding (IsInputRounding: another of inside, boundary and outside, or an infinity). Not
    // judged: the conversion moved it.
    std::int64_t inputRounding = 0;
    // The answer (or error) is not the same for the vertices as A B C, B C A, C A B and C B A.
    std::int64_t orderInconsistent = 0;

    StudyCounts& operator+=(const StudyCounts& other);
    friend bool operator==(const StudyCounts&, const StudyCounts&) = default;
};

/// A point where a method was wrong or raised an error: what it said, and the case to check.
struct StudyExample {
    // Its count's name: rounding, boundary_misses, division_by_zero, invalid_operation or
    // library_error, as StudyCountColumns() names them.
    std::string_view kind;
    std::array<double, 8> coordinates{}; // X1 Y1 X2 Y2 X3 Y3 PX PY
    bool integers = false;               // from a class of 32-bit integers
    Answer answer = Answer::Outside;
    geometry::Region exact = geometry::Region::Outside;

    friend bool operator==(const StudyExample&, const StudyExample&) = default;
};

struct StudyRow {
    const Method* method = nullptr;
    StudyCounts counts;
    // The first StudyOptions::examples points of each kind, in the order of the class's cases
    // and their points, whatever the number of threads.
    std::vector<StudyExample> examples;
    std::int64_t timedChecks = 0;   // checks of one sample; none means nothing was timed
    Summary cpuNs;                  // thread CPU time per check, over the samples
    std::vector<double> cpuSamples; // the samples themselves, one a round, in round order
    SeamCounts seams;               // on a class with seams: the claims on its meshes' points
};

/// A row of `method` with nothing counted or timed yet.
inline StudyRow RowOf(const Method& method)
{
    StudyRow row;
    row.method = &method;
    return row;
}

struct StudyBlock {
    const InputClass* inputClass = nullptr;
    std::vector<StudyRow> rows; // in the order of StudyOptions::methods
    // The baseline: the same loop calling a test that does nothing, timed beside the methods.
    // Its method is the table's baseline, and it has no counts.
    StudyRow loop = RowOf(Baseline());
};

struct StudyResult {
    std::vector<StudyBlock> blocks;   // in the order of StudyOptions::classes
    double cpuShare = 1;              // CPU time over wall-clock while timing: below 1 the thread waited
    std::uint16_t x87ControlWord = 0; // in force in the timing thread while the classes were timed
};

/// Counts one answer as study does: an error by its kind; where float(x) moved the point
/// (`inputMoved`, the four tests only) input rounding; otherwise right, or wrong on the boundary
/// or off it.
void TallyAnswer(StudyCounts& counts, Answer answer, const geometry::ExactAnswer& exact, Boundary boundary,
                 const geometry::IntTriangle& triangle, bool inputMoved);
void TallyAnswer(StudyCounts& counts, Answer answer, const geometry::ExactAnswer& exact, Boundary boundary,
                 const geometry::RealTriangle& triangle, bool inputMoved);

/// The block's rows in the order commands show them: the methods, with the loop after the four
/// tests, as bench places it.
std::vector<const StudyRow*> ShownRows(const StudyBlock& block);

/// The row's name: its method's, the baseline's included.
std::string_view RowName(const StudyRow& row);

/// Called with units of work just done, from any thread; StudyUnits() of them make a run.
using StudyProgress = std::function<void(std::int64_t)>;

/// All the units of work a run reports: its cases, and for each timed round its sample.
std::int64_t StudyUnits(const StudyOptions& options);

/// First the times, class by class on the calling thread: a warm-up round, then `repetitions`
/// rounds in each of which every method, and then the loop alone, takes one pass of its own
/// over the class's sample in an order new to the round, each check converting its coordinates
/// afresh (a double to float as AsFloat does) and calling the method through a pointer (the four
/// tests in their errors-as-values form, the exact answer for doubles where the class draws
/// doubles; a peer's points where its library throws are left out). No pass repeats the order of
/// the one before, so no branch predictor learns it and a method's time does not depend on the
/// methods timed beside it. Then the counts, every case of every class, on `threads` threads.
StudyResult RunStudy(const StudyOptions& options, const StudyProgress& progress = {});

/// Where a point lies, exactly, for 64-bit coordinates (which the float-rounded 32-bit ones
/// need: float(2147483647) is 2^31). A degenerate triangle has no interior.
using WideTriangle = std::array<std::int64_t, 6>;
Where LocateExactly(const WideTriangle& triangle, std::int64_t px, std::int64_t py);

/// Each coordinate rounded to float, as the four tests receive it, and back to an integer.
WideTriangle RoundedToFloat(const geometry::IntTriangle& triangle);
std::int64_t RoundedToFloat(std::int32_t value);

/// Whether float(x) of the coordinates is input rounding (IsInputRounding) at an integer point
/// whose exact region is `given`.
bool IsInputRounding(const geometry::IntTriangle& triangle, IntPoint point, geometry::Region given);

} // namespace analysis

#include "Study.h"

#include "Clocks.h"
#include "Environment.h"
#include "Random64.h"
#include "StudyFigures.h"
#include "Threads.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace analysis {

namespace {

using geometry::IntTriangle;

// One check's coordinates: X1 Y1 X2 Y2 X3 Y3 PX PY, integers or doubles as the class draws them.
template <typename Value>
using Args = std::array<Value, 8>;

// Enough cases in a range that a thread's share of a range costs more than taking it.
constexpr std::size_t kCasesPerRange = 64;

// The class's cases: a user's, or as many as the study asks of a generated class.
std::int64_t ClassCases(const StudyOptions& options, const InputClass& inputClass)
{
    return inputClass.cases > 0 ? inputClass.cases : options.cases;
}

std::int64_t SampleCases(const StudyOptions& options, const InputClass& inputClass)
{
    return std::min(options.timedCases, ClassCases(options, inputClass));
}

// The window's loop over many points: each check converts its eight coordinates afresh and
// calls through a pointer that the compiler cannot see through, and its answer is kept.
template <typename Coordinate, typename Check, typename Value>
void TimePass(Check check, const std::vector<Args<Value>>& checks)
{
    for (const Args<Value>& given : checks) {
        Args<Value> args = given;
        asm volatile("" : "+m"(args), "+r"(check));
        auto c = [&](std::size_t k) { return PassedAs<Coordinate>(args[k]); };
        const auto verdict = static_cast<int>(check(c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7)));
        asm volatile("" : : "r"(verdict));
    }
}

template <typename Value>
void TimeChunk(const Method& m, const std::vector<Args<Value>>& checks)
{
    std::visit(Overloaded{[&](const TestChecks& test) { TimePass<float>(test.outcome, checks); },
                          [&](auto check) {
                              auto timed = TimedCheck<Value>(check);
                              TimePass<CoordinateOf<decltype(timed)>>(timed, checks);
                          }},
               m.check);
}

struct Clocks {
    double cpuNs = 0, wallNs = 0;
};

// What one row of a class times: a method's checks, or the baseline's.
template <typename Value>
struct TimedRow {
    const Method* method = nullptr;
    std::vector<Args<Value>> checks;
    std::vector<double> samples;
};

// The row's checks in a new order for each round, the same for every row that times them all.
// A pass in the order of the pass before is one a branch predictor learns by heart, unless
// other methods' passes between the two make it forget: then a method's time would depend on
// the methods timed beside it. In a new order, what is left to learn is the class itself.
template <typename Value>
void Shuffle(std::vector<Args<Value>>& checks, std::uint64_t seed, std::int32_t round)
{
    Random64 random(seed, 0x5EED0000u + static_cast<std::uint64_t>(round));
    for (std::size_t i = checks.size(); i > 1; --i) {
        const auto j = static_cast<std::size_t>(random.Between(0, static_cast<std::int64_t>(i) - 1));
        std::swap(checks[i - 1], checks[j]);
    }
}

template <typename Point>
auto ArgsOf(const auto& t, Point p)
{
    return Args<decltype(p.x)>{t[0], t[1], t[2], t[3], t[4], t[5], p.x, p.y};
}

// The class's sample: every row a pass of its own over the timed checks in each round, in a
// new order, the rows in turn, so that drift of a shared machine hits them alike; a sample is
// one pass's CPU time over its checks.
template <typename Generator>
void TimeClass(const StudyOptions& options, Generator generate, StudyBlock& block, Clocks& clocks,
               const StudyProgress& progress)
{
    using Value = decltype(generate(0, 0).points[0].x);
    const std::int64_t sampleCases = SampleCases(options, *block.inputClass);
    std::vector<TimedRow<Value>> rows(options.methods.size() + 1); // the methods, then the baseline
    for (std::size_t m = 0; m < options.methods.size(); ++m)
        rows[m].method = options.methods[m];
    rows.back().method = block.loop.method;
    for (std::int64_t i = 0; i < sampleCases; ++i) {
        const auto c = generate(options.seed, static_cast<std::uint64_t>(i));
        for (const auto& p : std::span(c.points).first(c.count))
            for (TimedRow<Value>& row : rows)
                // A library that throws would time its exception, not its check.
                if (!row.method->mayThrow || Ask(*row.method, c.triangle, p) != Answer::LibraryError)
                    row.checks.push_back(ArgsOf(c.triangle, p));
    }
    for (std::int32_t round = 0; round <= options.repetitions; ++round) { // round 0 warms up
        for (TimedRow<Value>& row : rows) {
            if (row.checks.empty())
                continue;
            Shuffle(row.checks, options.seed, round);
            const double cpuStart = ThreadCpuNs(), wallStart = WallNs();
            TimeChunk(*row.method, row.checks);
            const double cpu = ThreadCpuNs() - cpuStart;
            if (round == 0)
                continue;
            clocks.cpuNs += cpu;
            clocks.wallNs += WallNs() - wallStart;
            row.samples.push_back(cpu / static_cast<double>(row.checks.size()));
        }
        if (progress)
            progress(sampleCases);
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        StudyRow& shown = r < options.methods.size() ? block.rows[r] : block.loop;
        shown.timedChecks = static_cast<std::int64_t>(rows[r].checks.size());
        shown.cpuNs = Summarize(rows[r].samples);
        shown.cpuSamples = std::move(rows[r].samples);
    }
}

// A class's counts and examples, one of each per method.
struct Counts {
    std::vector<StudyCounts> counts;
    std::vector<std::vector<StudyExample>> examples;

    explicit Counts(std::size_t methods = 0) : counts(methods), examples(methods) {}
};

// Which kind of example an answer is, by TallyAnswer's rules, as an index of
// StudyCountColumns(); none where it is right or input rounding.
template <typename Triangle>
std::optional<std::size_t> ExampleKind(Answer answer, const geometry::ExactAnswer& exact, Boundary boundary,
                                       const Triangle& triangle, bool inputMoved)
{
    switch (answer) {
    case Answer::DivisionByZero:
        return 2;
    case Answer::InvalidOperation:
        return 3;
    case Answer::LibraryError:
        return 4;
    case Answer::Inside:
    case Answer::Outside:
        break;
    }
    if (inputMoved || Agrees(answer, exact, boundary, triangle))
        return std::nullopt;
    return WhereOf(exact.region) == Where::Boundary ? 1 : 0;
}

bool HasRoomFor(const std::vector<StudyExample>& examples, std::string_view kind, int limit)
{
    return std::count_if(examples.begin(), examples.end(),
                         [&](const StudyExample& e) { return e.kind == kind; }) < limit;
}

std::array<double, 8> Coordinates(const IntTriangle& t, IntPoint p)
{
    return {double(t[0]), double(t[1]), double(t[2]), double(t[3]),
            double(t[4]), double(t[5]), double(p.x),  double(p.y)};
}

std::array<double, 8> Coordinates(const geometry::RealTriangle& t, RealPoint p)
{
    return {t[0], t[1], t[2], t[3], t[4], t[5], p.x, p.y};
}

template <typename Triangle>
void Tally(StudyCounts& counts, Answer answer, const geometry::ExactAnswer& exact, Boundary boundary,
           const Triangle& triangle, bool inputMoved)
{
    counts.answers.Add(answer);
    if (IsError(answer))
        return;
    if (inputMoved)
        ++counts.inputRounding;
    else if (Agrees(answer, exact, boundary, triangle))
        ++counts.right;
    else if (WhereOf(exact.region) == Where::Boundary)
        ++counts.boundary;
    else
        ++counts.rounding;
}

} // namespace

void TallyAnswer(StudyCounts& counts, Answer answer, const geometry::ExactAnswer& exact, Boundary boundary,
                 const IntTriangle& triangle, bool inputMoved)
{
    Tally(counts, answer, exact, boundary, triangle, inputMoved);
}

void TallyAnswer(StudyCounts& counts, Answer answer, const geometry::ExactAnswer& exact, Boundary boundary,
                 const geometry::RealTriangle& triangle, bool inputMoved)
{
    Tally(counts, answer, exact, boundary, triangle, inputMoved);
}

namespace {

// The same triangle from each other vertex, and turned the other way.
template <typename Triangle>
std::array<Triangle, 3> Reordered(const Triangle& t)
{
    return {Triangle{t[2], t[3], t[4], t[5], t[0], t[1]}, Triangle{t[4], t[5], t[0], t[1], t[2], t[3]},
            Triangle{t[4], t[5], t[2], t[3], t[0], t[1]}};
}

// The case's exact answers, and for each point whether rounding its coordinates and the
// triangle's to float is input rounding there.
struct Judged {
    std::array<geometry::ExactAnswer, kPointsPerCase> exact;
    std::array<bool, kPointsPerCase> floatMoves;
};

Judged Judge(const Case& c, geometry::BatchPath path)
{
    const IntTriangle& t = c.triangle;
    std::array<std::int32_t, kPointsPerCase> xs{}, ys{};
    for (std::size_t i = 0; i < c.count; ++i) {
        xs[i] = c.points[i].x;
        ys[i] = c.points[i].y;
    }
    Judged judged; // the case's answers together, through the batch form
    geometry::ClassifyBatch(t, std::span(xs).first(c.count), std::span(ys).first(c.count),
                            std::span(judged.exact).first(c.count), path);
    const WideTriangle rounded = RoundedToFloat(t);
    for (std::size_t i = 0; i < c.count; ++i)
        judged.floatMoves[i] =
            IsInputRounding(WhereOf(judged.exact[i].region),
                            LocateExactly(rounded, RoundedToFloat(xs[i]), RoundedToFloat(ys[i])));
    return judged;
}

Judged Judge(const RealCase& c, geometry::BatchPath path)
{
    std::array<double, kPointsPerCase> xs{}, ys{};
    for (std::size_t i = 0; i < c.count; ++i) {
        xs[i] = c.points[i].x;
        ys[i] = c.points[i].y;
    }
    Judged judged; // the case's points together, through the batch forms
    const auto x = std::span(xs).first(c.count), y = std::span(ys).first(c.count);
    geometry::ClassifyBatch(c.triangle, x, y, std::span(judged.exact).first(c.count), path);
    IsInputRounding(c.triangle, x, y, std::span(judged.exact).first(c.count),
                    std::span(judged.floatMoves).first(c.count), path);
    return judged;
}

template <typename Generator>
void TallyCase(const StudyOptions& options, Generator generate, std::int64_t index, Counts& counts)
{
    const auto c = generate(options.seed, static_cast<std::uint64_t>(index));
    const auto reordered = Reordered(c.triangle);
    const Judged judged = Judge(c, options.batch);
    for (std::size_t i = 0; i < c.count; ++i) {
        const auto& p = c.points[i];
        for (std::size_t m = 0; m < options.methods.size(); ++m) {
            const Method& method = *options.methods[m];
            const Answer answer = Ask(method, c.triangle, p);
            const bool moved = judged.floatMoves[i] && method.input == Input::Float;
            Tally(counts.counts[m], answer, judged.exact[i], method.boundary, c.triangle, moved);
            if (const auto kind = ExampleKind(answer, judged.exact[i], method.boundary, c.triangle, moved)) {
                const std::string_view key = StudyCountColumns()[*kind].key;
                if (HasRoomFor(counts.examples[m], key, options.examples))
                    counts.examples[m].push_back({key, Coordinates(c.triangle, p),
                                                  std::is_same_v<std::decay_t<decltype(c)>, Case>, answer,
                                                  judged.exact[i].region});
            }
            counts.counts[m].orderInconsistent +=
                std::any_of(reordered.begin(), reordered.end(),
                            [&](const auto& r) { return Ask(method, r, p) != answer; });
        }
    }
}

// b's cases come after a's: its examples follow a's, where a has room for them.
Counts Sum(Counts a, const Counts& b, int limit)
{
    for (std::size_t m = 0; m < a.counts.size(); ++m) {
        a.counts[m] += b.counts[m];
        for (const StudyExample& e : b.examples[m])
            if (HasRoomFor(a.examples[m], e.kind, limit))
                a.examples[m].push_back(e);
    }
    return a;
}

template <typename Generator>
Counts CountClass(const StudyOptions& options, Generator generate, std::int64_t classCases,
                  const StudyProgress& progress)
{
    return tbb::parallel_deterministic_reduce(
        tbb::blocked_range<std::int64_t>(0, classCases, kCasesPerRange), Counts(options.methods.size()),
        [&](const tbb::blocked_range<std::int64_t>& cases, Counts partial) {
            for (std::int64_t i = cases.begin(); i != cases.end(); ++i)
                TallyCase(options, generate, i, partial);
            if (progress)
                progress(static_cast<std::int64_t>(cases.size()));
            return partial;
        },
        [&](Counts a, const Counts& b) { return Sum(std::move(a), b, options.examples); });
}

// The sign of (V - U) x (P - U); 64-bit coordinates below 2^32 in magnitude keep it exact.
int Orientation(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy, std::int64_t px,
                std::int64_t py)
{
    const __int128 cross =
        static_cast<__int128>(vx - ux) * (py - uy) - static_cast<__int128>(vy - uy) * (px - ux);
    return (cross > 0) - (cross < 0);
}

bool OnSegment(std::int64_t ux, std::int64_t uy, std::int64_t vx, std::int64_t vy, std::int64_t px,
               std::int64_t py)
{
    return Orientation(ux, uy, vx, vy, px, py) == 0 && std::min(ux, vx) <= px && px <= std::max(ux, vx) &&
           std::min(uy, vy) <= py && py <= std::max(uy, vy);
}

} // namespace

StudyCounts& StudyCounts::operator+=(const StudyCounts& other)
{
    answers += other.answers;
    right += other.right;
    rounding += other.rounding;
    boundary += other.boundary;
    inputRounding += other.inputRounding;
    orderInconsistent += other.orderInconsistent;
    return *this;
}

Where LocateExactly(const WideTriangle& t, std::int64_t px, std::int64_t py)
{
    const int turn = Orientation(t[0], t[1], t[2], t[3], t[4], t[5]);
    if (turn == 0) // no interior: the three segments are all there is
        return OnSegment(t[0], t[1], t[2], t[3], px, py) || OnSegment(t[2], t[3], t[4], t[5], px, py) ||
                       OnSegment(t[4], t[5], t[0], t[1], px, py)
                   ? Where::Boundary
                   : Where::Outside;
    const int a = turn * Orientation(t[0], t[1], t[2], t[3], px, py);
    const int b = turn * Orientation(t[2], t[3], t[4], t[5], px, py);
    const int c = turn * Orientation(t[4], t[5], t[0], t[1], px, py);
    if (a < 0 || b < 0 || c < 0)
        return Where::Outside;
    return a > 0 && b > 0 && c > 0 ? Where::Inside : Where::Boundary;
}

std::int64_t RoundedToFloat(std::int32_t value)
{
    return static_cast<std::int64_t>(static_cast<float>(value)); // whole, and within 2^31
}

WideTriangle RoundedToFloat(const IntTriangle& t)
{
    WideTriangle rounded{};
    std::transform(t.begin(), t.end(), rounded.begin(), [](std::int32_t v) { return RoundedToFloat(v); });
    return rounded;
}

bool IsInputRounding(const IntTriangle& t, IntPoint p, geometry::Region given)
{
    return IsInputRounding(WhereOf(given),
                           LocateExactly(RoundedToFloat(t), RoundedToFloat(p.x), RoundedToFloat(p.y)));
}

std::int64_t StudyUnits(const StudyOptions& options)
{
    std::int64_t units = 0;
    for (const InputClass* c : options.classes)
        units += ClassCases(options, *c) + (std::int64_t{options.repetitions} + 1) * SampleCases(options, *c);
    return units;
}

std::vector<const StudyRow*> ShownRows(const StudyBlock& block)
{
    std::vector<const StudyRow*> shown;
    std::vector<const Method*> methods;
    for (const StudyRow& row : block.rows) {
        shown.push_back(&row);
        methods.push_back(row.method);
    }
    shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(BaselinePlace(methods)), &block.loop);
    return shown;
}

std::string_view RowName(const StudyRow& row)
{
    return row.method->name;
}

StudyResult RunStudy(const StudyOptions& options, const StudyProgress& progress)
{
    StudyResult result;
    for (const InputClass* inputClass : options.classes) {
        StudyBlock& block = result.blocks.emplace_back();
        block.inputClass = inputClass;
        for (const Method* m : options.methods)
            block.rows.emplace_back().method = m;
    }
    // Timed before the counting, so that no worker of the counting shares the cores with it.
    Clocks clocks;
    // What the tests' x87 arithmetic runs under here, in this thread, is what their times mean.
    result.x87ControlWord = ReadX87ControlWord();
    for (StudyBlock& block : result.blocks)
        std::visit([&](auto generate) { TimeClass(options, generate, block, clocks, progress); },
                   block.inputClass->generate);
    result.cpuShare = clocks.wallNs > 0 ? clocks.cpuNs / clocks.wallNs : 1;

    WithThreads(options.threads, [&] {
        for (StudyBlock& block : result.blocks) {
            const Counts counts = std::visit(
                [&](auto generate) {
                    return CountClass(options, generate, ClassCases(options, *block.inputClass), progress);
                },
                block.inputClass->generate);
            for (std::size_t m = 0; m < counts.counts.size(); ++m) {
                block.rows[m].counts = counts.counts[m];
                block.rows[m].examples = counts.examples[m];
            }
            const std::vector<SeamCounts> seams =
                CountSeams(*block.inputClass, options.methods, options.seed, options.cases);
            for (std::size_t m = 0; m < seams.size(); ++m)
                block.rows[m].seams = seams[m];
        }
        return 0;
    });
    return result;
}

} // namespace analysis

/*
 * Cases come from a feed, either a reader or cases held in memory, and pass through a three-stage
 * pipeline. One stage fills batches in input order, a parallel one checks and formats them, and a
 * last one adds up the counts and hands batches to the writer in input order. Within a batch,
 * neighbouring cases with the same triangle are checked together and a lone case by itself, both
 * filling the same arrays. The tally is taken afterwards in one pass over those arrays. Held cases
 * must be read before their feed is drawn on.
 */
#include "CaseRun.h"

#include "Threads.h"

#include <tbb/parallel_pipeline.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace analysis {

// `answers` needs room for one answer a method. The exact answer comes before `moved`, because the
// rounding test takes the exact region as input.
void CheckCase(const cases::Case& c, std::span<const Method* const> methods, geometry::ExactAnswer& exact,
               std::span<Answer> answers, bool& moved)
{
    // Values 0 to 5 are the triangle and 6 and 7 the point, the layout used throughout this code.
    const std::array<double, 8>& v = c.coordinates;
    // The casts below are defined only for values within the 32-bit range, so `integers` must not
    // be set on a case that has a larger coordinate.
    if (c.integers) {
        geometry::IntTriangle t{};
        for (std::size_t i = 0; i < 6; ++i)
            t[i] = static_cast<std::int32_t>(v[i]);
        const IntPoint p{static_cast<std::int32_t>(v[6]), static_cast<std::int32_t>(v[7])};
        exact = geometry::ClassifyExactly(t, p.x, p.y);
        for (std::size_t m = 0; m < methods.size(); ++m)
            answers[m] = Ask(*methods[m], t, p);
        moved = IsInputRounding(t, p, exact.region);
        return;
    }
    const geometry::RealTriangle t{v[0], v[1], v[2], v[3], v[4], v[5]};
    exact = geometry::ClassifyExactly(t, v[6], v[7]);
    for (std::size_t m = 0; m < methods.size(); ++m)
        answers[m] = AskReal(*methods[m], t, v[6], v[7]);
    moved = IsInputRounding(t, v[6], v[7], exact.region);
}

namespace {

// Compares the first 48 bytes, so the point plays no part, and two NaNs with the same bits match
// where == would say they differ.
bool SameTriangle(const cases::Case& a, const cases::Case& b)
{
    // Bit for bit: -0 and 0 may round, and so answer, differently.
    return std::memcmp(a.coordinates.data(), b.coordinates.data(), 6 * sizeof(double)) == 0;
}

// Cases first to last of one triangle of doubles, as CheckCase checks them one by one: the
// triangle converted once, the exact answers found together and each method chosen once a
// few hundred points.
void CheckRun(CaseBatch& batch, std::size_t first, std::size_t last, std::span<const Method* const> methods)
{
    // Only the first case's triangle is read: the caller must pass a non-empty range in which the
    // others have the same bits.
    const std::array<double, 8>& v = batch.cases[first].coordinates;
    const geometry::RealTriangle t{v[0], v[1], v[2], v[3], v[4], v[5]};
    const std::size_t k = methods.size();
    constexpr std::size_t kChunk = 512; // small enough for the stack
    std::array<double, kChunk> xs, ys;
    std::array<Answer, kChunk> answers;
    std::array<bool, kChunk> moved;
    // A run of 1000 cases takes two passes, of 512 and 488; the spans are cut to `count` so that
    // the short pass does not see values left from the full one.
    for (std::size_t start = first; start < last; start += kChunk) {
        const std::size_t count = std::min(kChunk, last - start);
        for (std::size_t i = 0; i < count; ++i) {
            xs[i] = batch.cases[start + i].coordinates[6];
            ys[i] = batch.cases[start + i].coordinates[7];
        }
        const std::span<const double> x(xs.data(), count), y(ys.data(), count);
        // Exact answers go straight into the batch, whose arrays CheckBatch has already sized.
        const std::span<geometry::ExactAnswer> exact(batch.exact.data() + start, count);
        geometry::ClassifyBatch(t, x, y, exact);
        for (std::size_t m = 0; m < k; ++m) {
            AskRealPoints(*methods[m], t, x, y, std::span(answers.data(), count),
                          geometry::BatchPath::Fastest, exact);
            // A method's answers arrive side by side but are stored case by case: with 3 methods,
            // case 5's answer from method 1 goes to 5 * 3 + 1 = 16.
            for (std::size_t i = 0; i < count; ++i)
                batch.answers[(start + i) * k + m] = answers[i];
        }
        // Must follow ClassifyBatch, whose exact answers it reads. The results pass through a bool
        // array because the batch keeps them as bytes.
        IsInputRounding(t, x, y, exact, std::span(moved.data(), count));
        for (std::size_t i = 0; i < count; ++i)
            batch.moved[start + i] = moved[i] ? 1 : 0;
    }
}

// The same for a triangle of 32-bit integers and its integer points, as CheckCase's integer run.
void CheckIntegerRun(CaseBatch& batch, std::size_t first, std::size_t last,
                     std::span<const Method* const> methods)
{
    // As in CheckRun, the first case stands for the whole range, and here its cases must also have
    // `integers` set.
    const std::array<double, 8>& v = batch.cases[first].coordinates;
    geometry::IntTriangle t{};
    for (std::size_t i = 0; i < 6; ++i)
        t[i] = static_cast<std::int32_t>(v[i]);
    const std::size_t k = methods.size();
    constexpr std::size_t kChunk = 512; // small enough for the stack
    std::array<std::int32_t, kChunk> xs, ys;
    std::array<Answer, kChunk> answers;
    for (std::size_t start = first; start < last; start += kChunk) {
        const std::size_t count = std::min(kChunk, last - start);
        for (std::size_t i = 0; i < count; ++i) {
            xs[i] = static_cast<std::int32_t>(batch.cases[start + i].coordinates[6]);
            ys[i] = static_cast<std::int32_t>(batch.cases[start + i].coordinates[7]);
        }
        const std::span<const std::int32_t> x(xs.data(), count), y(ys.data(), count);
        const std::span<geometry::ExactAnswer> exact(batch.exact.data() + start, count);
        geometry::ClassifyBatch(t, x, y, exact);
        for (std::size_t m = 0; m < k; ++m) {
            AskPoints(*methods[m], t, x, y, std::span(answers.data(), count));
            for (std::size_t i = 0; i < count; ++i)
                batch.answers[(start + i) * k + m] = answers[i];
        }
        // Input rounding is asked point by point here, from the exact regions found above.
        for (std::size_t i = 0; i < count; ++i)
            batch.moved[start + i] = IsInputRounding(t, {xs[i], ys[i]}, exact[i].region) ? 1 : 0;
    }
}

// Fills all of the batch but its text. It touches no state outside the batch, so different batches
// can be checked at the same time.
void CheckBatch(CaseBatch& batch, std::span<const Method* const> methods)
{
    const std::size_t n = batch.cases.size(), k = methods.size();
    // Sized before any checking, because the checks below write through spans and indices that do
    // not grow the vectors.
    batch.exact.resize(n);
    batch.answers.resize(n * k);
    batch.moved.resize(n);
    batch.counts.assign(k, StudyCounts{});
    for (std::size_t i = 0; i < n;) {
        const cases::Case& c = batch.cases[i];
        std::size_t end = i + 1;
        // Only neighbours are joined: triangles A, A, B, A give runs of 2, 1 and 1. The kind must
        // match too, since integer and double cases are put to the methods through different
        // calls.
        while (end < n && batch.cases[end].integers == c.integers && SameTriangle(batch.cases[end], c))
            ++end;
        if (end - i > 1 && c.integers) {
            CheckIntegerRun(batch, i, end, methods);
        } else if (end - i > 1) {
            CheckRun(batch, i, end, methods);
        } else {
            // A local bool is needed because CheckCase takes a bool by reference and the batch
            // stores bytes.
            bool moved = false;
            CheckCase(c, methods, batch.exact[i], std::span(batch.answers.data() + i * k, k), moved);
            batch.moved[i] = moved ? 1 : 0;
        }
        i = end;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::array<double, 8>& v = batch.cases[i].coordinates;
        const geometry::RealTriangle triangle{v[0], v[1], v[2], v[3], v[4], v[5]}; // integers exactly
        const bool moved = batch.moved[i] != 0;
        // A rounded input is tallied as such only for methods that take floats; for the others the
        // flag is passed as false even when the case moved.
        for (std::size_t m = 0; m < k; ++m)
            TallyAnswer(batch.counts[m], batch.answers[i * k + m], batch.exact[i], methods[m]->boundary,
                        triangle, moved && methods[m]->input == Input::Float);
    }
}

} // namespace

CaseFeed FeedFrom(cases::CaseReader& reader)
{
    // The feed keeps a reference, so the reader must outlive it, and drawing on the feed advances
    // that reader.
    return [&reader](std::vector<cases::Case>& into, std::size_t most, cases::Problem& problem) {
        into.reserve(into.size() + most);
        return reader.NextCases(into, most, problem);
    };
}

cases::CaseReader::Status HeldCases::Read(cases::CaseReader& reader, std::size_t maxBytes,
                                          std::size_t batchCases, cases::Problem& problem)
{
    std::vector<cases::Case> read;
    read.reserve(batchCases);
    // `used` cannot pass `maxBytes`: a request is limited by the worst cost of a case, and the
    // real cost is at most that. With an 8-byte size_t that cost is 24 + 1 + 56 = 81 bytes, so
    // 1000 bytes left allow 12 cases.
    std::size_t used = 0;
    for (;;) {
        // Only as many as would fit however many triangles they bring.
        const std::size_t most = std::min(batchCases, (maxBytes - used) / kMostBytesPerCase);
        // Without room for one more case the answer is Case, even if the input has in fact run
        // out, because its end has not been seen yet.
        if (most == 0)
            return cases::CaseReader::Status::Case;
        read.clear();
        const cases::CaseReader::Status status = reader.NextCases(read, most, problem);
        if (status == cases::CaseReader::Status::Problem)
            return status;
        Chunk& chunk = chunks_.emplace_back();
        chunk.points.reserve(read.size());
        chunk.integers.reserve(read.size());
        for (const cases::Case& c : read) {
            // Runs start afresh in each chunk, so a triangle that spans two chunks is stored in
            // both and either can be freed alone. The kind is kept per point and does not split a
            // run.
            if (chunk.runs.empty() ||
                std::memcmp(chunk.runs.back().triangle.data(), c.coordinates.data(), 6 * sizeof(double)) != 0)
                chunk.runs.push_back({{c.coordinates[0], c.coordinates[1], c.coordinates[2], c.coordinates[3],
                                       c.coordinates[4], c.coordinates[5]},
                                      0});
            chunk.points.push_back({c.coordinates[6], c.coordinates[7], c.line});
            chunk.integers.push_back(c.integers ? 1 : 0);
            // Moves the run's end past the point just added: triangles A, A, B leave ends 2 and 3.
            chunk.runs.back().end = chunk.points.size();
        }
        // Charges the real cost, which shared triangles make far smaller: 100 points of one
        // triangle take 100 * 25 + 56 = 2556 bytes, not 8100.
        used += chunk.points.size() * (sizeof(Point) + 1) + chunk.runs.size() * sizeof(Run);
        // Tested after storing, so that cases delivered together with End are kept.
        if (status == cases::CaseReader::Status::End)
            return status;
    }
}

CaseFeed HeldCases::Feed()
{
    // The place lies in the object, not in the feed: two feeds would share it, and the object must
    // stay where it is while a feed is in use.
    return [this](std::vector<cases::Case>& into, std::size_t most, cases::Problem&) {
        // A chunk is freed on the call after its last case was given. The loop also steps over
        // empty chunks, which Read adds when End comes without cases.
        while (next_ < chunks_.size() && taken_ == chunks_[next_].points.size()) {
            chunks_[next_++] = {}; // given: its memory goes
            taken_ = 0;
        }
        if (next_ == chunks_.size())
            return cases::CaseReader::Status::End;
        const Chunk& chunk = chunks_[next_];
        // A call stays within one chunk, so it may give fewer than `most` and still return Case;
        // the caller asks again.
        const std::size_t stop = std::min(chunk.points.size(), taken_ + most);
        into.reserve(into.size() + (stop - taken_));
        // Finds the run that holds the next point: with ends 2 and 3 and 2 points given, the
        // second.
        auto run =
            std::find_if(chunk.runs.begin(), chunk.runs.end(), [&](const Run& r) { return r.end > taken_; });
        for (; taken_ < stop; ++taken_) {
            // One step is enough because no run is empty, and `stop` never passes the last run's
            // end.
            if (taken_ == run->end)
                ++run;
            const Point& p = chunk.points[taken_];
            cases::Case& c = into.emplace_back();
            std::copy(run->triangle.begin(), run->triangle.end(), c.coordinates.begin());
            c.coordinates[6] = p.x;
            c.coordinates[7] = p.y;
            c.integers = chunk.integers[taken_] != 0;
            c.line = p.line;
        }
        return cases::CaseReader::Status::Case;
    };
}

CaseRunResult RunCases(cases::CaseReader& reader, const CaseRunOptions& options,
                       const std::function<void(CaseBatch&)>& format,
                       const std::function<bool(const CaseBatch&)>& write)
{
    return RunCases(FeedFrom(reader), options, format, write);
}

CaseRunResult RunCases(const CaseFeed& feed, const CaseRunOptions& options,
                       const std::function<void(CaseBatch&)>& format,
                       const std::function<bool(const CaseBatch&)>& write)
{
    CaseRunResult result;
    result.counts.assign(options.methods.size(), StudyCounts{});
    bool readerDone = false;
    std::atomic<bool> writerStopped = false; // set by the writing stage, read by the reading one
    using Batch = std::shared_ptr<CaseBatch>;
    // The concurrency is read inside the callable because TBB reports it for the arena the calling
    // thread is in. A concurrency of 8 gives 16 batches in flight.
    WithThreads(options.threads, [&] {
        // Enough batches in flight to keep every thread busy, and no more: memory stays a few
        // batches whatever the input's length.
        const auto tokens = static_cast<std::size_t>(2 * tbb::this_task_arena::max_concurrency());
        tbb::parallel_pipeline(
            tokens, tbb::make_filter<void, Batch>(
                        tbb::filter_mode::serial_in_order,
                        [&](tbb::flow_control& control) -> Batch {
                            // Stopping waits for the call after the last batch, since the value
                            // returned along with stop() is discarded.
                            if (readerDone || writerStopped) {
                                control.stop();
                                return {};
                            }
                            auto batch = std::make_shared<CaseBatch>();
                            cases::Problem problem;
                            // The feed may give less than asked, so the batch is topped up over
                            // several calls. `batchCases` must be above 0, or the feed is never
                            // asked and the end never found.
                            while (batch->cases.size() < options.batchCases) {
                                const auto status =
                                    feed(batch->cases, options.batchCases - batch->cases.size(), problem);
                                if (status == cases::CaseReader::Status::Case)
                                    continue;
                                // The batch goes on even if it has no cases, so `format` and
                                // `write` must accept an empty one.
                                if (status == cases::CaseReader::Status::End) {
                                    readerDone = true;
                                    break;
                                }
                                if (!result.firstProblem)
                                    result.firstProblem = problem;
                                // Cases read before the bad record stay in the batch and are still
                                // checked and written.
                                if (!options.skipInvalid) {
                                    result.stopped = true;
                                    readerDone = true;
                                    break;
                                }
                                ++result.invalid;
                            }
                            return batch;
                        }) &
                        tbb::make_filter<Batch, Batch>(tbb::filter_mode::parallel,
                                                       [&](Batch batch) {
                                                           // `format` comes second because it needs the
                                                           // answers, and it may run on several threads at once
                                                           // for different batches.
                                                           CheckBatch(*batch, options.methods);
                                                           format(*batch);
                                                           return batch;
                                                       }) &
                        tbb::make_filter<Batch, void>(tbb::filter_mode::serial_in_order, [&](Batch batch) {
                            // Batches already in flight when `write` said stop still arrive here;
                            // they are dropped uncounted.
                            if (writerStopped)
                                return;
                            // Counted before writing, so the totals include the batch at which
                            // `write` returned false.
                            for (std::size_t m = 0; m < result.counts.size(); ++m)
                                result.counts[m] += batch->counts[m];
                            result.cases += static_cast<std::int64_t>(batch->cases.size());
                            if (!write(*batch)) {
                                writerStopped = true;
                                result.stopped = true;
                            }
                        }));
    });
    return result;
}

} // namespace analysis

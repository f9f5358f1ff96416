#include "CaseRun.h"

#include "Threads.h"
#include "geometry/ExactClass.h"
#include "geometry/ExactDouble.h"

#include <tbb/parallel_pipeline.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace analysis {

namespace {

// check's answers at a case whose exact answer is known: the integer run where all eight are
// 32-bit integers, the doubles' otherwise.
void AskCase(const cases::Case& c, std::span<const Method* const> methods, const geometry::ExactAnswer& exact,
             std::span<Answer> answers, bool& moved)
{
    const std::array<double, 8>& v = c.coordinates;
    if (c.integers) {
        geometry::IntTriangle t{};
        for (std::size_t i = 0; i < 6; ++i)
            t[i] = static_cast<std::int32_t>(v[i]);
        const IntPoint p{static_cast<std::int32_t>(v[6]), static_cast<std::int32_t>(v[7])};
        for (std::size_t m = 0; m < methods.size(); ++m)
            answers[m] = Ask(*methods[m], t, p);
        moved = IsInputRounding(t, p, exact.region);
        return;
    }
    const geometry::RealTriangle t{v[0], v[1], v[2], v[3], v[4], v[5]};
    for (std::size_t m = 0; m < methods.size(); ++m)
        answers[m] = AskReal(*methods[m], t, v[6], v[7]);
    moved = IsInputRounding(t, v[6], v[7], exact.region);
}

geometry::ExactAnswer ExactAt(const cases::Case& c)
{
    const std::array<double, 8>& v = c.coordinates;
    if (c.integers) {
        geometry::IntTriangle t{};
        for (std::size_t i = 0; i < 6; ++i)
            t[i] = static_cast<std::int32_t>(v[i]);
        return geometry::ClassifyExactly(t, static_cast<std::int32_t>(v[6]), static_cast<std::int32_t>(v[7]));
    }
    return geometry::ClassifyExactly(geometry::RealTriangle{v[0], v[1], v[2], v[3], v[4], v[5]}, v[6], v[7]);
}

// The same triangle bit for bit, in the same run (integers or doubles).
bool SameTriangle(const cases::Case& a, const cases::Case& b)
{
    return a.integers == b.integers &&
           std::memcmp(a.coordinates.data(), b.coordinates.data(), 6 * sizeof(double)) == 0;
}

// The exact answers of a run of cases in one triangle, found as a batch.
template <typename T>
void ClassifyRun(std::span<const cases::Case> run, std::span<geometry::ExactAnswer> exact, std::vector<T>& xs,
                 std::vector<T>& ys)
{
    xs.resize(run.size());
    ys.resize(run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
        xs[i] = static_cast<T>(run[i].coordinates[6]);
        ys[i] = static_cast<T>(run[i].coordinates[7]);
    }
    const std::array<double, 8>& v = run[0].coordinates;
    if constexpr (std::is_same_v<T, std::int32_t>) {
        geometry::IntTriangle t{};
        for (std::size_t i = 0; i < 6; ++i)
            t[i] = static_cast<std::int32_t>(v[i]);
        geometry::ClassifyBatch(t, xs, ys, exact);
    } else {
        geometry::ClassifyBatch(geometry::RealTriangle{v[0], v[1], v[2], v[3], v[4], v[5]}, xs, ys, exact);
    }
}

} // namespace

void CheckCase(const cases::Case& c, std::span<const Method* const> methods, geometry::ExactAnswer& exact,
               std::span<Answer> answers, bool& moved)
{
    exact = ExactAt(c);
    AskCase(c, methods, exact, answers, moved);
}

void CheckCases(std::span<const cases::Case> cases, std::span<const Method* const> methods,
                std::span<geometry::ExactAnswer> exact, std::span<Answer> answers,
                std::span<std::uint8_t> moved)
{
    // A run shorter than this is not worth the copying into the batch's arrays.
    constexpr std::size_t kBatchRun = 8;
    std::vector<double> realXs, realYs;
    std::vector<std::int32_t> intXs, intYs;
    const std::size_t n = cases.size(), k = methods.size();
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && SameTriangle(cases[first], cases[end]))
            ++end;
        const std::span<const cases::Case> run = cases.subspan(first, end - first);
        const std::span<geometry::ExactAnswer> out = exact.subspan(first, end - first);
        if (run.size() < kBatchRun) {
            for (std::size_t i = 0; i < run.size(); ++i)
                out[i] = ExactAt(run[i]);
        } else if (run[0].integers) {
            ClassifyRun(run, out, intXs, intYs);
        } else {
            ClassifyRun(run, out, realXs, realYs);
        }
        first = end;
    }
    for (std::size_t i = 0; i < n; ++i) {
        bool m = false;
        AskCase(cases[i], methods, exact[i], answers.subspan(i * k, k), m);
        moved[i] = m ? 1 : 0;
    }
}

namespace {

void CheckBatch(CaseBatch& batch, std::span<const Method* const> methods)
{
    const std::size_t n = batch.cases.size(), k = methods.size();
    batch.exact.resize(n);
    batch.answers.resize(n * k);
    batch.moved.resize(n);
    batch.counts.assign(k, StudyCounts{});
    CheckCases(batch.cases, methods, batch.exact, batch.answers, batch.moved);
    for (std::size_t i = 0; i < n; ++i) {
        const bool moved = batch.moved[i] != 0;
        const std::span<const Answer> answers(batch.answers.data() + i * k, k);
        const std::array<double, 8>& v = batch.cases[i].coordinates;
        const geometry::RealTriangle triangle{v[0], v[1], v[2], v[3], v[4], v[5]}; // integers exactly
        for (std::size_t m = 0; m < k; ++m)
            TallyAnswer(batch.counts[m], answers[m], batch.exact[i], methods[m]->boundary, triangle,
                        moved && methods[m]->input == Input::Float);
    }
}

} // namespace

CaseRunResult RunCases(cases::CaseReader& reader, const CaseRunOptions& options,
                       const std::function<void(CaseBatch&)>& format,
                       const std::function<bool(const CaseBatch&)>& write)
{
    CaseRunResult result;
    result.counts.assign(options.methods.size(), StudyCounts{});
    bool readerDone = false;
    std::atomic<bool> writerStopped = false; // set by the writing stage, read by the reading one
    using Batch = std::shared_ptr<CaseBatch>;
    WithThreads(options.threads, [&] {
        // Enough batches in flight to keep every thread busy, and no more: memory stays a few
        // batches whatever the input's length.
        const auto tokens = static_cast<std::size_t>(2 * tbb::this_task_arena::max_concurrency());
        tbb::parallel_pipeline(
            tokens, tbb::make_filter<void, Batch>(tbb::filter_mode::serial_in_order,
                                                  [&](tbb::flow_control& control) -> Batch {
                                                      if (readerDone || writerStopped) {
                                                          control.stop();
                                                          return {};
                                                      }
                                                      auto batch = std::make_shared<CaseBatch>();
                                                      batch->cases.reserve(options.batchCases);
                                                      cases::Case c;
                                                      cases::Problem problem;
                                                      while (batch->cases.size() < options.batchCases) {
                                                          const auto status = reader.Next(c, problem);
                                                          if (status == cases::CaseReader::Status::Case) {
                                                              batch->cases.push_back(c);
                                                              continue;
                                                          }
                                                          if (status == cases::CaseReader::Status::End) {
                                                              readerDone = true;
                                                              break;
                                                          }
                                                          if (!result.firstProblem)
                                                              result.firstProblem = problem;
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
                                                           CheckBatch(*batch, options.methods);
                                                           format(*batch);
                                                           return batch;
                                                       }) &
                        tbb::make_filter<Batch, void>(tbb::filter_mode::serial_in_order, [&](Batch batch) {
                            if (writerStopped)
                                return;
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

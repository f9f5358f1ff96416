#include "CaseRun.h"

#include "Threads.h"

#include <tbb/parallel_pipeline.h>

#include <atomic>
#include <memory>

namespace analysis {

void CheckCase(const cases::Case& c, std::span<const Method* const> methods, geometry::ExactAnswer& exact,
               std::span<Answer> answers, bool& moved)
{
    const std::array<double, 8>& v = c.coordinates;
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

void CheckBatch(CaseBatch& batch, std::span<const Method* const> methods)
{
    const std::size_t n = batch.cases.size(), k = methods.size();
    batch.exact.resize(n);
    batch.answers.resize(n * k);
    batch.moved.resize(n);
    batch.counts.assign(k, StudyCounts{});
    for (std::size_t i = 0; i < n; ++i) {
        bool moved = false;
        const std::span<Answer> answers(batch.answers.data() + i * k, k);
        CheckCase(batch.cases[i], methods, batch.exact[i], answers, moved);
        batch.moved[i] = moved ? 1 : 0;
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

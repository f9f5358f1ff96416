// check --input's reading beside its checking, in cases per CPU-second of this thread: the
// reading must not cost more than the checking it feeds.
//
// Usage:  ./dev.sh bench --benchmark_filter='BM_(ReadCase|ReadNumber|CheckCases|RunCases|SkimCases)'
//             --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
//         and read the "cases" column (per second of thread CPU time).
//
// BM_ReadCases/rows, 100 000 rows of eight random decimals with six places ("%.6f"), as
//   `check --input` reads a file of them; /one_triangle, one triangle's row, then rows of two
//   such decimals with the triangle's six cells empty;
// BM_ReadNumber/fast and /slow, one such decimal through cases::ReadNumber and through the
//   command line's readers it must agree with;
// BM_ReadCaseBatches/<cases>, the same files read as check --input reads them, a batch of
//   cases at a time (CaseReader::NextCases);
// BM_CheckCases/<cases>_four_exact, the same cases checked by the four tests and the exact
//   answer one at a time (analysis::CheckCase), without the reading;
// BM_RunCases/<cases>_four_exact, the same checked as check --input checks them on one
//   thread (analysis::RunCases: runs of one triangle together, and the counts), without the
//   reading or any record written.

#include "analysis/CaseRun.h"
#include "cases/CaseReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100'000;

std::string Decimal(std::mt19937_64& random, double lo, double hi)
{
    const double x = lo + (hi - lo) * (static_cast<double>(random() >> 11) * 0x1p-53);
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", x);
    return text;
}

// The rows file's text and the one-triangle file's.
std::array<std::string, 2> MakeTexts()
{
    std::array<std::string, 2> texts;
    std::mt19937_64 random(6);
    for (int i = 0; i < kRows; ++i) {
        for (int k = 0; k < 8; ++k)
            texts[0] += Decimal(random, -1000, 1000) + (k < 7 ? " " : "\n");
        texts[1] += i == 0 ? "0.5,0.25,1000.75,3.5,20.125,900.5," : ",,,,,,";
        texts[1] += Decimal(random, 0, 1000) + "," + Decimal(random, 0, 1000) + "\n";
    }
    return texts;
}

const std::string& Text(bool oneTriangle)
{
    static const std::array<std::string, 2> texts = MakeTexts();
    return texts[oneTriangle ? 1 : 0];
}

// The one-triangle file's points as WKT: a POLYGON line and a POINT line a point.
const std::string& WktText()
{
    static const std::string text = [] {
        std::mt19937_64 random(6);
        std::string t = "POLYGON ((0.5 0.25, 1000.75 3.5, 20.125 900.5, 0.5 0.25))\n";
        for (int i = 0; i < kRows; ++i)
            t += "POINT (" + Decimal(random, 0, 1000) + " " + Decimal(random, 0, 1000) + ")\n";
        return t;
    }();
    return text;
}

std::vector<cases::Case> ReadAll(const std::string& text)
{
    cases::CaseReader reader(cases::TextSource(text), std::nullopt);
    std::vector<cases::Case> all;
    cases::Case c;
    cases::Problem problem;
    while (reader.Next(c, problem) == cases::CaseReader::Status::Case)
        all.push_back(c);
    return all;
}

void BM_ReadCases(benchmark::State& state, bool oneTriangle)
{
    const std::string& text = Text(oneTriangle);
    std::int64_t read = 0;
    for (auto _ : state) {
        cases::CaseReader reader(cases::TextSource(text), std::nullopt);
        cases::Case c;
        cases::Problem problem;
        while (reader.Next(c, problem) == cases::CaseReader::Status::Case) {
            benchmark::DoNotOptimize(c);
            ++read;
        }
    }
    state.counters["cases"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}

void BM_ReadWkt(benchmark::State& state)
{
    std::int64_t read = 0;
    for (auto _ : state) {
        cases::CaseReader reader(cases::TextSource(WktText()), std::nullopt);
        cases::Case c;
        cases::Problem problem;
        while (reader.Next(c, problem) == cases::CaseReader::Status::Case) {
            benchmark::DoNotOptimize(c);
            ++read;
        }
    }
    state.counters["cases"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}

// The check of a regular file before its cases run: a reading for problems alone.
void BM_SkimCases(benchmark::State& state, int which)
{
    const std::string& text = which == 2 ? WktText() : Text(which == 1);
    std::int64_t lines = 0;
    for (auto _ : state) {
        cases::CaseReader reader(cases::TextSource(text), std::nullopt);
        cases::Problem problem;
        benchmark::DoNotOptimize(reader.Skim(problem));
        lines += kRows;
    }
    state.counters["cases"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void BM_CheckCases(benchmark::State& state, bool oneTriangle)
{
    const std::vector<cases::Case> all = ReadAll(Text(oneTriangle));
    std::vector<const analysis::Method*> methods = analysis::TheFourTests();
    methods.push_back(analysis::FindMethod("exact"));
    std::vector<analysis::Answer> answers(methods.size());
    std::int64_t checked = 0;
    for (auto _ : state) {
        for (const cases::Case& c : all) {
            geometry::ExactAnswer exact;
            bool moved = false;
            analysis::CheckCase(c, methods, exact, answers, moved);
            benchmark::DoNotOptimize(answers.data());
            benchmark::DoNotOptimize(moved);
        }
        checked += static_cast<std::int64_t>(all.size());
    }
    state.counters["cases"] = benchmark::Counter(static_cast<double>(checked), benchmark::Counter::kIsRate);
}

void BM_ReadCaseBatches(benchmark::State& state, int which)
{
    const std::string& text = which == 2 ? WktText() : Text(which == 1);
    std::int64_t read = 0;
    std::vector<cases::Case> batch;
    for (auto _ : state) {
        cases::CaseReader reader(cases::TextSource(text), std::nullopt);
        cases::Problem problem;
        cases::CaseReader::Status status = cases::CaseReader::Status::Case;
        while (status == cases::CaseReader::Status::Case) {
            batch.clear();
            status = reader.NextCases(batch, 4096, problem);
            benchmark::DoNotOptimize(batch.data());
            read += static_cast<std::int64_t>(batch.size());
        }
    }
    state.counters["cases"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}

void BM_RunCases(benchmark::State& state, bool oneTriangle)
{
    const std::vector<cases::Case> all = ReadAll(Text(oneTriangle));
    analysis::CaseRunOptions options;
    options.methods = analysis::TheFourTests();
    options.methods.push_back(analysis::FindMethod("exact"));
    options.threads = 1;
    std::int64_t checked = 0;
    for (auto _ : state) {
        std::size_t next = 0;
        const auto feed = [&](std::vector<cases::Case>& into, std::size_t most, cases::Problem&) {
            const std::size_t n = std::min(most, all.size() - next);
            into.insert(into.end(), all.begin() + static_cast<std::ptrdiff_t>(next),
                        all.begin() + static_cast<std::ptrdiff_t>(next + n));
            next += n;
            return next == all.size() ? cases::CaseReader::Status::End : cases::CaseReader::Status::Case;
        };
        const analysis::CaseRunResult result = analysis::RunCases(
            feed, options, [](analysis::CaseBatch&) {}, [](const analysis::CaseBatch&) { return true; });
        benchmark::DoNotOptimize(result.counts.data());
        checked += result.cases;
    }
    state.counters["cases"] = benchmark::Counter(static_cast<double>(checked), benchmark::Counter::kIsRate);
}

void BM_ReadNumber(benchmark::State& state, bool fast)
{
    std::mt19937_64 random(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 4096; ++i)
        texts.push_back(Decimal(random, -1000, 1000));
    std::int64_t read = 0;
    for (auto _ : state) {
        for (const std::string& t : texts)
            benchmark::DoNotOptimize(fast ? cases::ReadNumber(t) : cases::ReadNumberSlowly(t));
        read += static_cast<std::int64_t>(texts.size());
    }
    state.counters["numbers"] = benchmark::Counter(static_cast<double>(read), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_ReadCases, rows, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckCases, rows_four_exact, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCases, one_triangle, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckCases, one_triangle_four_exact, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWkt)->Name("BM_ReadCases/one_triangle_wkt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkimCases, rows, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkimCases, one_triangle, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkimCases, one_triangle_wkt, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCaseBatches, rows, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCaseBatches, one_triangle, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCaseBatches, one_triangle_wkt, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunCases, rows_four_exact, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RunCases, one_triangle_four_exact, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadNumber, fast, true);
BENCHMARK_CAPTURE(BM_ReadNumber, slow, false);

} // namespace

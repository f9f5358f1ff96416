#pragma once

#include "Answer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct IntPoint {
    std::int32_t x = 0, y = 0;
};

struct BenchOptions {
    std::int32_t checks = 4'000'000;
    std::int32_t repetitions = 5;
    geometry::IntTriangle triangle{};
    std::vector<IntPoint> points; // at least one
};

struct BenchRow {
    std::size_t test = 0;
    std::string error;            // the first error the test raised, if any
    std::int64_t errorPoints = 0; // points where it raised one: those are not timed
    std::int64_t insideCount = 0; // points the test calls inside
    std::int64_t timedPoints = 0; // points it answered for; none means nothing was timed
    double medianNs = 0, minNs = 0, maxNs = 0;
    double spread = 0;         // (max - min) / median
    std::int64_t windowMs = 0; // what a window run of `checks` checks would show
};

/// Called after each repetition with (done, total).
using Progress = std::function<void(std::int32_t, std::int32_t)>;

/// Times the window's own loop for each test: one warm-up round, then the repetitions, each
/// running all four tests in turn so that drift of the machine hits them alike.
std::vector<BenchRow> RunBench(const BenchOptions& options, const Progress& progress = {});

} // namespace cli

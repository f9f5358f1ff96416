#pragma once

// Reading back the runs that bench and study save with --format json.

#include "analysis/Compare.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cli {

/// The most a saved run holds; a file beyond any of them is refused.
struct SavedRunLimits {
    std::size_t bytes;    // of the file
    int depth;            // of nested arrays and objects, the outermost one 1
    std::size_t values;   // every number, string, flag, null, array and object
    std::size_t warnings; // in its "warnings"
};

SavedRunLimits SavedRunMost();

/// A run saved by `bench --format json`. A file that cannot be read, is not JSON, holds more
/// than a run can (values nested deeper, more values, rows or samples, longer texts), names a
/// method this build does not know or one twice, or holds no samples is a UsageError naming
/// `option` and the file; so is a device, and a FIFO or a pipe whose first byte does not come
/// within 10 s. Every run bench saves, at its largest, reads back.
analysis::TimedRun ReadSavedBench(const std::string& path, std::string_view option);

/// A run saved by `study --format json`, a row for each class and method timed, named
/// "class/method"; with ReadSavedBench's errors, and a class this build does not know.
analysis::TimedRun ReadSavedStudy(const std::string& path, std::string_view option);

} // namespace cli

#pragma once

#include <iosfwd>

namespace cli {

/// Exit statuses: 0 done, 1 failed while running, 2 bad input (nothing written).
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Streams {
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false; // progress lines on `err`, for a terminal
};

/// trilab-cli as a function: parses argv, runs the command, writes its output.
int RunCli(int argc, const char* const* argv, Streams streams);

} // namespace cli

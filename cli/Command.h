#pragma once

// What every trilab-cli command shares: how a command plugs into the parser, the usage error,
// reading coordinates and bounded counts, and writing results to streams that are checked.

#include "Cli.h"
#include "geometry/ExactClass.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

/// Bad input: reported in one line with the usage hint, exit status 2, before any work.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A command's run once its options are parsed; returns the exit status.
using CommandRun = std::function<int(Streams)>;

/// Each command adds itself to the parser and returns its run.
CommandRun AddCheckCommand(CLI::App& app);
CommandRun AddBenchCommand(CLI::App& app);
CommandRun AddMapCommand(CLI::App& app);
CommandRun AddAgreeCommand(CLI::App& app);

/// The whole command line on `app`, without running anything: its name, global flags and every
/// command with its options; returns each command's run by name, which holds what the options
/// parse into: keep it while `app` parses. The manual page reads the app too.
std::map<std::string, CommandRun> BuildApp(CLI::App& app);

/// A 32-bit coordinate read with the window's own conversion ($FF and x32 work too).
std::int32_t Coordinate(const std::string& text, std::string_view what);

template <std::size_t N>
std::array<std::int32_t, N> Coordinates(const std::vector<std::string>& texts, std::string_view what)
{
    if (texts.size() != N)
        throw UsageError(std::string(what) + ": expected " + std::to_string(N) + " integers");
    std::array<std::int32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = Coordinate(texts[i], what);
    return values;
}

/// The bound of --threads, and its help text.
inline constexpr std::int64_t kMaxThreads = 256;
std::string ThreadsHelp();

/// A decimal count in 1..max; anything else names the option and the bound.
std::int64_t Count(const std::string& text, std::string_view option, std::int64_t max);

/// A decimal integer in 0..2^64-1; anything else, negative numbers included, names the option.
std::uint64_t Seed(const std::string& text, std::string_view option);

/// "A(x1,y1) B(x2,y2) C(x3,y3)"
std::string TriangleText(const geometry::IntTriangle& triangle);

} // namespace cli

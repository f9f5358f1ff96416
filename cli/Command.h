#pragma once

// What every trilab-cli command shares: how a command plugs into the parser, the usage error,
// reading coordinates and bounded counts, and writing results to streams that are checked.

#include "Cli.h"
#include "analysis/Methods.h"
#include "geometry/ExactClass.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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
CommandRun AddStudyCommand(CLI::App& app);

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

/// The methods a --methods list names: "all", or names separated by commas, each once. An
/// unknown name is a usage error that lists the names.
std::vector<const analysis::Method*> MethodList(const std::string& list);

/// The help of a --methods option whose default is `defaults` ("all", or "the four tests").
std::string MethodsHelp(std::string_view defaults);

/// a x b, or nothing where it leaves the 64-bit range: bounds on products of the user's numbers
/// are checked with it, so that no product overflows before its check.
std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b);

/// a x b in decimal, exact whatever its size, for messages.
std::string ProductText(std::int64_t a, std::int64_t b);

/// The user's text for a message: as it is when plain, else in single quotes with line breaks,
/// other control characters and bytes that are not UTF-8 escaped, so that a message stays one
/// line and shows what was given.
std::string Quoted(std::string_view text);

/// A message on one line whatever the texts in it: control characters are escaped.
std::string OneLine(std::string_view message);

} // namespace cli

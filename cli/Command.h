#pragma once

// What every trilab-cli command shares: how a command plugs into the parser, the usage error,
// reading coordinates and bounded counts, and writing results to streams that are checked.

#include "Cli.h"
#include "analysis/MapOptions.h"
#include "analysis/Methods.h"
#include "geometry/ExactClass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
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
CommandRun AddReportCommand(CLI::App& app);
CommandRun AddSeamsCommand(CLI::App& app);

/// The whole command line on `app`, without running anything: its name, global flags and every
/// command with its options; returns each command's run by name, which holds what the options
/// parse into: keep it while `app` parses. The manual page reads the app too.
std::map<std::string, CommandRun> BuildApp(CLI::App& app);

/// A 32-bit coordinate read with the window's own conversion ($FF and x32 work too).
std::int32_t Coordinate(const std::string& text, std::string_view what);

/// A coordinate that may be real. Text the window's conversion accepts keeps its 32-bit
/// meaning ("$FF", and "0xFFFFFFFF" as -1); any other is read as the nearest double. NaN,
/// infinities, numbers beyond the largest double and malformed text are usage errors that name
/// `argument` (e.g. "PY").
struct RealCoordinate {
    double value = 0;
    bool integer = false; // read by the window's conversion: a 32-bit integer
    bool exact = false;   // the text's value is the double's
};
RealCoordinate ReadCoordinate(const std::string& text, std::string_view what, std::string_view argument);

/// N coordinates that may be real, as ReadCoordinate reads them.
template <std::size_t N>
struct RealCoordinates {
    std::array<RealCoordinate, N> read{};
    bool integers = true; // every one a 32-bit integer, so that the run is the integer one

    std::array<double, N> Values() const
    {
        std::array<double, N> values{};
        for (std::size_t i = 0; i < N; ++i)
            values[i] = read[i].value;
        return values;
    }
    /// Meaningful where `integers` holds.
    std::array<std::int32_t, N> Integers() const
    {
        std::array<std::int32_t, N> values{};
        for (std::size_t i = 0; i < N; ++i)
            values[i] = read[i].integer ? static_cast<std::int32_t>(read[i].value) : 0;
        return values;
    }
};

/// Reads N coordinates of `what` (an option, or the command's name), naming each by `names` in
/// its usage error.
template <std::size_t N>
RealCoordinates<N> ReadCoordinates(const std::vector<std::string>& texts, std::string_view what,
                                   const std::array<std::string_view, N>& names)
{
    if (texts.size() != N)
        throw UsageError(std::string(what) + ": expected " + std::to_string(N) + " numbers");
    RealCoordinates<N> c;
    for (std::size_t i = 0; i < N; ++i) {
        c.read[i] = ReadCoordinate(texts[i], what, names[i]);
        c.integers = c.integers && c.read[i].integer;
    }
    return c;
}

inline constexpr std::array<std::string_view, 6> kTriangleNames{"X1", "Y1", "X2", "Y2", "X3", "Y3"};
inline constexpr std::array<std::string_view, 2> kPointNames{"PX", "PY"};
inline constexpr std::array<std::string_view, 2> kOriginNames{"X", "Y"};

/// "TEXT is read as DECIMAL (HEX FLOAT)", a line for each text whose double is not its value,
/// each text once, so that a user sees the value a decimal became.
std::string ReadAsLines(std::span<const std::string> texts, std::span<const RealCoordinate> read);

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

/// A window of the integer plane, in 64 bits: a triangle's may be wider than 32 bits allow.
struct PlaneWindow {
    std::int64_t originX = 0, originY = 0, width = 0, height = 0;
};

/// A window of this size centred on the triangle, shifted back into the 32-bit plane at its edges.
PlaneWindow CentredWindow(const geometry::IntTriangle& triangle, std::int64_t width, std::int64_t height);

/// The triangle with a margin of a tenth of its extent (at least 2 points) on each side, centred.
PlaneWindow WindowAround(const geometry::IntTriangle& triangle);

/// A window of doubles around a triangle, `step` apart, with a margin of a tenth of its extent (at
/// least 2 points) on each side. A usage error where it would be more points than a picture holds.
struct RealWindow {
    double originX = 0, originY = 0;
    std::int64_t width = 0, height = 0;
};
/// With `width` and `height` given (nonzero), a window of that size centred on the triangle.
RealWindow RealWindowAround(const geometry::RealTriangle& triangle, double step, std::string_view what,
                            std::int64_t width = 0, std::int64_t height = 0);

/// A usage error unless every point of the window is finite and each differs from its neighbours:
/// a step below the spacing of the doubles there would draw one point many times. The integer
/// plane's always are.
void CheckRealWindow(const analysis::MapOptions& options);

/// A usage error for the first option of `command` given on the command line that is not among
/// `used`: for a mode that would otherwise ignore it silently.
void RefuseOptionsExcept(const CLI::App& command, std::initializer_list<std::string_view> used,
                         std::string_view mode);

/// Before the parser reads a command's arguments: an unknown option, and a negative number the
/// parser would take for one ("-.5", "-$FF", "-inf"), are usage errors that name them.
void RejectUnknownOptions(const CLI::App& command, const std::vector<std::string>& args);

/// The bounds of bench's --random-points and of bench's and study's --repetitions: what the
/// largest runs they save hold, by which the reader of saved runs is sized.
inline constexpr std::int64_t kMaxRandomPoints = 100'000;
inline constexpr std::int64_t kMaxRepetitions = 1'000;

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

/// The text as one word of a POSIX shell's command line: as it is when it holds only characters
/// no shell treats specially, else in single quotes; where it holds control characters or bytes
/// that are not UTF-8, in bash's $'...' with those escaped, so that the line stays printable.
std::string ShellQuoted(std::string_view text);

/// The user's text for a message: as it is when plain, else in single quotes with line breaks,
/// other control characters and bytes that are not UTF-8 escaped, so that a message stays one
/// line and shows what was given.
std::string Quoted(std::string_view text);

/// What a message refusing a user's text quotes of it: its first 200 characters
/// (measurement::kMaxQuotedCharacters), whole, and "…" where it was cut, so that a huge text
/// makes a short line. Quote the excerpt (Quoted) for the message.
std::string Excerpt(std::string_view text);

/// The excerpt of the user's text, quoted as Quoted does, and in single quotes where that left
/// it plain: for a message that always quotes what it names.
std::string InQuotes(std::string_view text);

/// A field of a CSV line (RFC 4180): as it is when plain, else in double quotes with its double
/// quotes doubled, so that a comma or a line break in it cannot break the columns.
std::string CsvField(std::string_view text);

/// A message on one line whatever the texts in it: control characters are escaped.
std::string OneLine(std::string_view message);

/// The names of `rows` (each with a `name`), separated by commas: "area, sides, ...".
template <typename Row>
std::string RowNames(std::span<const Row> rows)
{
    std::string names;
    for (const Row& row : rows)
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

/// The rows a list option names: "all", or names separated by commas, each once. An unknown
/// name is a usage error that names the option and lists the names.
template <typename Row>
std::vector<const Row*> NamedRows(const std::string& list, std::span<const Row> rows, std::string_view option,
                                  std::string_view kind, std::string_view kinds)
{
    std::vector<const Row*> chosen;
    if (list == "all") {
        for (const Row& row : rows)
            chosen.push_back(&row);
        return chosen;
    }
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        const auto found =
            std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.name == name; });
        if (found == rows.end()) {
            throw UsageError(std::string(option) + ": unknown " + std::string(kind) + " " + InQuotes(name) +
                             "; the " + std::string(kinds) + " are " + RowNames(rows) + ", or all");
        }
        if (std::find(chosen.begin(), chosen.end(), &*found) != chosen.end())
            throw UsageError(std::string(option) + ": '" + name + "' is named twice");
        chosen.push_back(&*found);
        start = comma + 1;
    }
    return chosen;
}

} // namespace cli

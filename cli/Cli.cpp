#include "Cli.h"

#include "Command.h"
#include "Progress.h"
#include "analysis/Environment.h"
#include "geometry/RealNumbers.h"
#include "measurement/RunTimeLib.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <unistd.h>

namespace cli {

namespace {

// An optional sign, then decimal digits, or a hex prefix and hex digits: a number, whether or
// not it fits in 32 bits.
bool LooksLikeInteger(std::string_view text)
{
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(' ')));
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    std::string_view digits = "0123456789";
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            digits = "0123456789abcdefABCDEF";
            break;
        }
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

} // namespace

std::int32_t Coordinate(const std::string& text, std::string_view what)
{
    try {
        return measurement::StrToInt(text);
    } catch (const measurement::EConvertError& e) {
        std::string message = std::string(what) + ": " + e.what();
        if (LooksLikeInteger(text))
            message += "; a coordinate is from -2147483648 to 2147483647";
        throw UsageError(message);
    }
}

RealCoordinate ReadCoordinate(const std::string& text, std::string_view what, std::string_view argument)
{
    try {
        return {static_cast<double>(measurement::StrToInt(text)), true, true};
    } catch (const measurement::EConvertError&) {
    }
    const geometry::RealReading reading = geometry::ReadReal(text);
    if (reading.Ok())
        return {reading.value, false, reading.exact};
    const std::string quoted = Quoted(Excerpt(text));
    std::string message = std::string(what) + ": " + std::string(argument) + ": " +
                          (quoted.starts_with('\'') ? quoted : "'" + quoted + "'");
    if (reading.error != geometry::ReadError::Malformed)
        message += " is " + std::string(geometry::Describe(reading.error));
    else if (LooksLikeInteger(text)) // "$100000000": the window's hex is a 32-bit pattern
        message += " is not a valid integer value; a coordinate is from -2147483648 to 2147483647 in $ or x "
                   "hex, and any finite double in decimal or 0x hex";
    else
        message += " is not a valid integer value, decimal number or hex float";
    throw UsageError(message);
}

std::string ReadAsLines(std::span<const std::string> texts, std::span<const RealCoordinate> read)
{
    std::string lines;
    std::vector<std::string_view> shown;
    for (std::size_t i = 0; i < std::min(texts.size(), read.size()); ++i) {
        const std::string& text = texts[i];
        if (read[i].exact || std::find(shown.begin(), shown.end(), text) != shown.end())
            continue;
        shown.push_back(text);
        lines += Quoted(text) + " is read as " + geometry::ExactDecimal(read[i].value) + " (" +
                 geometry::HexFloat(read[i].value) + ")\n";
    }
    return lines;
}

std::optional<std::int64_t> CheckedProduct(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

std::string ProductText(std::int64_t a, std::int64_t b)
{
    const __int128 product = static_cast<__int128>(a) * b; // two 64-bit factors always fit
    unsigned __int128 magnitude =
        product < 0 ? -static_cast<unsigned __int128>(product) : static_cast<unsigned __int128>(product);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    return product < 0 ? "-" + digits : digits;
}

namespace {

// Plain decimal digits only: no sign, no spaces, no hex, so that nothing is read loosely.
template <typename Unsigned>
bool ParseDecimal(const std::string& text, Unsigned& value)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

} // namespace

std::int64_t Count(const std::string& text, std::string_view option, std::int64_t max)
{
    std::uint64_t value = 0;
    if (!ParseDecimal(text, value) || value == 0 || value > static_cast<std::uint64_t>(max))
        throw UsageError(std::string(option) + " must be a positive integer (at most " + std::to_string(max) +
                         ")");
    return static_cast<std::int64_t>(value);
}

std::uint64_t Seed(const std::string& text, std::string_view option)
{
    std::uint64_t value = 0;
    if (!ParseDecimal(text, value))
        throw UsageError(std::string(option) + " must be an integer from 0 to 18446744073709551615");
    return value;
}

std::vector<const analysis::Method*> MethodList(const std::string& list)
{
    return NamedRows(list, analysis::AllMethods(), "--methods", "method", "methods");
}

std::string MethodsHelp(std::string_view defaults)
{
    return "Methods to run, separated by commas, or all (default: " + std::string(defaults) +
           "): " + RowNames(analysis::AllMethods()) +
           ". The four tests get the coordinates as float, as the window passes them; the libraries "
           "and the double test get double, which holds every 32-bit integer; exact decides for the "
           "integers. "
           "Where a coordinate is not a 32-bit integer, the four tests get float(x) of each double, the "
           "libraries and double the doubles, and exact decides for the doubles";
}

void RefuseOptionsExcept(const CLI::App& command, std::initializer_list<std::string_view> used,
                         std::string_view mode)
{
    for (const CLI::Option* option : command.get_options()) {
        const std::string name = option->get_name();
        if (option->count() > 0 && std::find(used.begin(), used.end(), name) == used.end())
            throw UsageError(name + " is not used " + std::string(mode));
    }
}

std::string ThreadsHelp()
{
    return "Threads to work in, 1 for none beside the main one (default: every core; at most " +
           std::to_string(kMaxThreads) + "); the output is the same for any number";
}

int FdOutputBuffer::Flush()
{
    const char* next = pbase();
    while (next < pptr() && error_ == 0) {
        const ssize_t written = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
        if (written < 0) {
            if (errno != EINTR)
                error_ = errno;
            continue;
        }
        next += written;
    }
    setp(buffer_, buffer_ + sizeof buffer_); // after a failure the rest cannot be written anyway
    return error_;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c)
{
    if (Flush() != 0)
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int FinishOutput(FdOutputBuffer& out, int status, std::ostream& err)
{
    const int error = out.Flush();
    if (error == 0)
        return status;
    err << "trilab-cli: cannot write the results: " << std::strerror(error) << "\n";
    return kExitFailure;
}

namespace {

std::atomic<int> deferring{0};
std::atomic<int> pendingSignal{0};
std::atomic<bool> eraseProgressLine{false};

// Erases the progress line, which no thread writes on any more, and ends the run.
void EraseAndEnd(int signal)
{
    if (eraseProgressLine.load()) [[maybe_unused]]
        const ssize_t written = ::write(STDERR_FILENO, "\r\x1b[K", 4);
    std::signal(signal, SIG_DFL);
    std::raise(signal); // ends the run as the signal does, for the shell to see
}

extern "C" void EndRun(int signal)
{
    if (deferring.load() > 0) {
        pendingSignal.store(signal);
        return;
    }
    // A line half written is finished first, by its thread, which then ends the run.
    if (StderrProgressLine().Stop(signal, EraseAndEnd))
        EraseAndEnd(signal);
}

} // namespace

void EndRunOnInterrupt(bool errIsTerminal)
{
    eraseProgressLine = errIsTerminal;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue; // e.g. SIGINT of a job started in the background
        action.sa_handler = EndRun;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal, &action, nullptr);
    }
}

DeferInterrupts::DeferInterrupts()
{
    ++deferring;
}

DeferInterrupts::~DeferInterrupts()
{
    if (--deferring == 0)
        if (const int signal = pendingSignal.exchange(0))
            EndRun(signal);
}

namespace {

// The commands, in the order that help and messages list them.
struct CommandRow {
    const char* name;
    CommandRun (*add)(CLI::App&);
};
constexpr CommandRow kCommands[] = {{"check", AddCheckCommand}, {"bench", AddBenchCommand},
                                    {"map", AddMapCommand},     {"agree", AddAgreeCommand},
                                    {"study", AddStudyCommand}, {"report", AddReportCommand},
                                    {"seams", AddSeamsCommand}};

std::string CommandList()
{
    std::string list;
    for (std::size_t i = 0; i < std::size(kCommands); ++i)
        list += (i == 0                          ? ""
                 : i + 1 == std::size(kCommands) ? " and "
                                                 : ", ") +
                std::string(kCommands[i].name);
    return list;
}

// Edits between two words, a swap of neighbours counting as one.
std::size_t Distance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Always in quotes, escaped where needed, and no more than a person reads.
std::string InQuotes(std::string_view text)
{
    const std::string quoted = Quoted(Excerpt(text));
    return quoted.starts_with('\'') ? quoted : "'" + quoted + "'";
}

std::string UnknownCommand(const std::string& name)
{
    for (const CommandRow& row : kCommands) {
        const std::string_view known = row.name;
        if (Distance(name, known) <= std::min<std::size_t>(2, known.size() / 2))
            return "unknown command " + InQuotes(name) + "; did you mean '" + row.name + "'?";
    }
    return "unknown command " + InQuotes(name) + "; the commands are " + CommandList();
}

// A negative hex number as the parser reads it as a value whatever comes before it, an option
// or "--": "-$FF" and "-xFF" as "-0xFF" (a digit after the minus marks a number).
std::string NegativeHexSpelling(std::string_view text)
{
    text.remove_prefix(1);
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix)) {
            text.remove_prefix(prefix.size());
            break;
        }
    return "-0x" + std::string(text);
}

// CLI11 reads an unknown option of a command as one more positional value and then complains
// about their number; name the option instead. Negative decimal numbers are values, in range
// or not (the conversion names the range); a negative hex number would be read as an option.
// The names the readers give the values of an option of coordinates, and of a command's
// positionals ("X1 Y1 X2 Y2 X3 Y3 PX PY"); none for any other option.
std::vector<std::string> ValueNames(const CLI::Option& option)
{
    std::vector<std::string> names;
    const std::string name = option.get_name();
    if (option.get_positional()) {
        for (std::size_t start = 0; start < name.size();) {
            const std::size_t space = std::min(name.find(' ', start), name.size());
            names.push_back(name.substr(start, space - start));
            start = space + 1;
        }
        return names;
    }
    for (const auto& [known, values] :
         {std::pair<std::string_view, std::span<const std::string_view>>{"--triangle", kTriangleNames},
          {"--point", kPointNames},
          {"--origin", kOriginNames}})
        if (name == known)
            names.assign(values.begin(), values.end());
    return names;
}

// "-inf" and "-nan" are refused before the parser, which would take them for options: named as
// their reader names them, by where they stand on the command line.
[[noreturn]] void RefuseNotFinite(const CLI::App& command, const std::string& arg, const CLI::Option* option,
                                  std::size_t index)
{
    std::string where = command.get_name();
    if (option) {
        const std::vector<std::string> names = ValueNames(*option);
        if (index < names.size())
            where = (option->get_positional() ? where : option->get_name()) + ": " + names[index];
        else if (!option->get_positional())
            where += ": " + option->get_name(); // as "map: --step: ..."
    }
    throw UsageError(where + ": " + InQuotes(arg) + " is not finite");
}

void RejectUnknownOptions(const CLI::App& command, const std::vector<std::string>& args)
{
    const std::vector<const CLI::Option*> positionals =
        command.get_options([](const CLI::Option* o) { return o->get_positional(); });
    const CLI::Option* taking = nullptr; // the option whose values come next
    std::size_t taken = 0, positional = 0;
    // The option or positional a value stands for, and its place among that one's values.
    const auto place = [&]() -> std::pair<const CLI::Option*, std::size_t> {
        if (taking && taken < static_cast<std::size_t>(taking->get_items_expected_max()))
            return {taking, taken++};
        taking = nullptr;
        std::size_t index = positional++;
        for (const CLI::Option* p : positionals) {
            const auto count = static_cast<std::size_t>(p->get_items_expected_max());
            if (index < count)
                return {p, index};
            index -= count;
        }
        return {nullptr, 0};
    };
    for (const std::string& arg : args) {
        if (arg == "--")
            return;
        if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
            place();
            continue;
        }
        // "-.5" and "-inf" are numbers to a reader, options to the parser.
        if (const geometry::RealReading number = geometry::ReadReal(arg);
            number.error == geometry::ReadError::NotFinite) {
            const auto [option, index] = place();
            RefuseNotFinite(command, arg, option, index);
        } else if (number.Ok() && arg[1] == '.')
            throw UsageError(command.get_name() + ": " + InQuotes(arg) +
                             " would be read as an option: write it -0" + arg.substr(1));
        if (LooksLikeInteger(arg))
            throw UsageError(command.get_name() + ": " + InQuotes(arg) +
                             " would be read as an option: write it " + NegativeHexSpelling(arg));
        const std::string name = arg.substr(0, arg.find('='));
        if (name != "-h" && name != "--help" && command.get_option_no_throw(name) == nullptr)
            throw UsageError(command.get_name() + ": unknown option " + InQuotes(name));
        taking = name == "-h" || name == "--help" ? nullptr : command.get_option_no_throw(name);
        taken = arg.find('=') == std::string::npos ? 0 : 1;
    }
}

// Help that starts with the whole command line, its positionals without CLI11's "(6x)".
class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() { label("SUBCOMMAND", "COMMAND"); }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override
    {
        if (mode == CLI::AppFormatMode::Sub)
            return make_expanded(app);
        return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) +
               make_groups(app, mode) + make_subcommands(app, mode) + "\n" + make_footer(app);
    }

    std::string make_usage(const CLI::App* app, std::string) const override
    {
        return CLI::Formatter::make_usage(
            app, app->get_parent() == nullptr ? "trilab-cli" : "trilab-cli " + app->get_name());
    }

    std::string make_option_usage(const CLI::Option* option) const override
    {
        return make_option_name(option, true);
    }
};

// CLI11's messages show the values given as they are: each too long to read is shown as its
// excerpt, so that the message stays short.
std::string WithExcerpts(std::string message, const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
        for (const std::string_view value :
             {std::string_view(arg), std::string_view(arg).substr(std::min(arg.size(), arg.find('=') + 1))}) {
            const std::string shown = Excerpt(value);
            if (shown.size() >= value.size())
                continue;
            for (std::size_t at = message.find(value); at != std::string::npos;
                 at = message.find(value, at + shown.size()))
                message.replace(at, value.size(), shown);
        }
    return message;
}

// An empty value is a mistake, not a default: "--seed \"\"" must not seed from the clock.
const CLI::Validator kNotEmpty(
    [](const std::string& value) {
        return value.empty() ? std::string("the value is empty") : std::string();
    },
    "", "not empty");

int Run(int argc, const char* const* argv, Streams io)
{
    io.args = {argv, static_cast<std::size_t>(std::max(argc, 0))};
    CLI::App app;
    const std::map<std::string, CommandRun> commands = BuildApp(app);
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const auto first =
        std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.empty() || a[0] != '-'; });
    const bool known = first != args.end() && commands.contains(*first);
    try {
        if (first != args.end() && !known)
            throw UsageError(UnknownCommand(*first));
        if (known)
            RejectUnknownOptions(*app.get_subcommand(*first), {first + 1, args.end()});
        std::vector<const char*> parsed(argv, argv + argc);
        app.parse(static_cast<int>(parsed.size()), parsed.data());
        for (const auto& [name, run] : commands)
            if (app.got_subcommand(name))
                return run(io);
    } catch (const CLI::CallForHelp&) {
        io.out << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help());
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        io.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::CallForVersion& e) {
        io.out << e.what() << "\n";
        return kExitOk;
    } catch (const CLI::RequiredError& e) {
        if (app.get_subcommands().empty())
            io.err << "trilab-cli: a command is required: " << CommandList() << "\n";
        else
            io.err << "trilab-cli: " << OneLine(WithExcerpts(e.what(), args)) << "\n";
    } catch (const CLI::ArgumentMismatch& e) {
        // CLI11 says "1 required OLD.json [NEW.json] missing"; say what the files are.
        const std::string what = e.what();
        io.err
            << "trilab-cli: "
            << (what.starts_with("--compare:") && what.ends_with("missing")
                    ? "--compare needs the file of a run saved with --format json (OLD.json), and a second "
                      "(NEW.json) to compare two saved runs"
                    : OneLine(WithExcerpts(what, args)))
            << "\n";
    } catch (const CLI::ParseError& e) {
        io.err << "trilab-cli: " << OneLine(WithExcerpts(e.what(), args)) << "\n";
    } catch (const UsageError& e) {
        io.err << "trilab-cli: " << OneLine(e.what()) << "\n";
    }
    io.err << "Run 'trilab-cli " << (known ? *first + " " : "") << "--help' for usage.\n";
    return kExitUsage;
}

} // namespace

std::map<std::string, CommandRun> BuildApp(CLI::App& app)
{
    app.name("trilab-cli");
    app.description("trilab-cli: the four point-in-triangle tests side by side, and the methods people use "
                    "instead, with exact answers, timings and pictures");
    app.formatter(std::make_shared<HelpFormatter>());
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Help for every command");
    // Written only when asked for: GEOS's version is known once it is loaded, and every other
    // run would load it for nothing.
    app.set_version_flag("--version", [] {
        std::string version = "trilab-cli " + analysis::BuildText() + "\nbuilt with";
        for (const std::string& library : analysis::LibraryVersions())
            version += " " + library + ",";
        return version + " Qt " + TRILAB_QT_VERSION; // the drawing helper's: this program loads none
    });

    std::map<std::string, CommandRun> commands;
    for (const CommandRow& row : kCommands)
        commands.emplace(row.name, row.add(app));
    for (CLI::App* command : app.get_subcommands({})) {
        command->group("Commands");
        for (CLI::Option* option : command->get_options({}))
            if (option->nonpositional() && option->get_items_expected_max() > 0)
                option->check(kNotEmpty);
    }
    return commands;
}

int RunCli(int argc, const char* const* argv, Streams io)
{
    try {
        return Run(argc, argv, io);
    } catch (const std::bad_alloc&) {
        io.err << "trilab-cli: out of memory\n";
    } catch (const std::exception& e) {
        io.err << "trilab-cli: " << OneLine(e.what()) << "\n";
    } catch (...) {
        io.err << "trilab-cli: unknown error\n";
    }
    return kExitFailure;
}

int Main(int argc, char** argv)
{
    EndRunOnInterrupt(isatty(STDERR_FILENO) == 1);
    FdOutputBuffer results(STDOUT_FILENO);
    std::ostream out(&results);
    const int status =
        RunCli(argc, argv, {out, std::cerr, isatty(STDERR_FILENO) == 1, isatty(STDOUT_FILENO) == 1});
    return FinishOutput(results, status, std::cerr);
}

} // namespace cli

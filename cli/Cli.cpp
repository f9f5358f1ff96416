#include "Cli.h"

#include "Command.h"
#include "measurement/RunTimeLib.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <map>
#include <new>
#include <ostream>
#include <sstream>
#include <unistd.h>

namespace cli {

std::int32_t Coordinate(const std::string& text, std::string_view what)
{
    try {
        return measurement::StrToInt(text);
    } catch (const measurement::EConvertError& e) {
        throw UsageError(std::string(what) + ": " + e.what());
    }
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

std::string ThreadsHelp()
{
    return "Threads to work in, 1 for none beside the main one (default: every core; at most " +
           std::to_string(kMaxThreads) + "); the output is the same for any number";
}

std::string TriangleText(const geometry::IntTriangle& t)
{
    std::ostringstream s;
    s << "A(" << t[0] << "," << t[1] << ") B(" << t[2] << "," << t[3] << ") C(" << t[4] << "," << t[5] << ")";
    return s.str();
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

extern "C" void EndRun(int signal)
{
    if (deferring.load() > 0) {
        pendingSignal.store(signal);
        return;
    }
    if (eraseProgressLine.load()) [[maybe_unused]]
        const ssize_t written = ::write(STDERR_FILENO, "\r\x1b[K", 4);
    std::signal(signal, SIG_DFL);
    std::raise(signal); // ends the run as the signal does, for the shell to see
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

constexpr const char* kCommandList = "check, bench, map and agree";

// CLI11 reads an unknown option of a command as one more positional value and then complains
// about their number; name the option instead. Negative numbers are values, not options.
void RejectUnknownOptions(const CLI::App& command, const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "--")
            return;
        if (arg.size() < 2 || arg[0] != '-')
            continue;
        try {
            measurement::StrToInt(arg);
            continue;
        } catch (const measurement::EConvertError&) {
        }
        const std::string name = arg.substr(0, arg.find('='));
        if (name != "-h" && name != "--help" && command.get_option_no_throw(name) == nullptr)
            throw UsageError(command.get_name() + ": unknown option '" + name + "'");
    }
}

int Run(int argc, const char* const* argv, Streams io)
{
    CLI::App app;
    const std::map<std::string, CommandRun> commands = BuildApp(app);
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    const auto first =
        std::find_if(args.begin(), args.end(), [](const std::string& a) { return a[0] != '-'; });
    const bool known = first != args.end() && commands.contains(*first);
    try {
        if (first != args.end() && !known)
            throw UsageError("unknown command '" + *first + "'; the commands are " + kCommandList);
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
            io.err << "trilab-cli: a command is required: " << kCommandList << "\n";
        else
            io.err << "trilab-cli: " << e.what() << "\n";
    } catch (const CLI::ParseError& e) {
        io.err << "trilab-cli: " << e.what() << "\n";
    } catch (const UsageError& e) {
        io.err << "trilab-cli: " << e.what() << "\n";
    }
    io.err << "Run 'trilab-cli " << (known ? *first + " " : "") << "--help' for usage.\n";
    return kExitUsage;
}

} // namespace

std::map<std::string, CommandRun> BuildApp(CLI::App& app)
{
    app.name("trilab-cli");
    app.description("trilab-cli: the four point-in-triangle tests side by side, with exact answers, timings "
                    "and pictures");
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Help for every command");
    app.set_version_flag("--version", std::string("trilab-cli ") + TRILAB_VERSION);

    return {{"check", AddCheckCommand(app)},
            {"bench", AddBenchCommand(app)},
            {"map", AddMapCommand(app)},
            {"agree", AddAgreeCommand(app)}};
}

int RunCli(int argc, const char* const* argv, Streams io)
{
    try {
        return Run(argc, argv, io);
    } catch (const std::bad_alloc&) {
        io.err << "trilab-cli: out of memory\n";
    } catch (const std::exception& e) {
        io.err << "trilab-cli: " << e.what() << "\n";
    } catch (...) {
        io.err << "trilab-cli: unknown error\n";
    }
    return kExitFailure;
}

} // namespace cli

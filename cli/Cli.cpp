/*
 * Turns a command line into one command's run and an exit status. Main sets up the process's
 * streams and calls RunCli, which turns what escapes Run into status 1. Run builds the parser from
 * the command table through BuildApp, looks at the raw arguments for a wrong command or option
 * before CLI11 parses them, then calls the run stored under the parsed command's name. Help and
 * version requests arrive as exceptions and end with status 0, while parse and usage errors get a
 * message, a hint and status 2.
 */
#include "Cli.h"

#include "Command.h"
#include "analysis/Environment.h"
#include "trilab/Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <unistd.h>

namespace cli {

namespace {

// The commands, in the order that help and messages list them.
struct CommandRow {
    const char* name;
    // Registers the command on the parser and returns its run, which BuildApp stores under the
    // row's name.
    CommandRun (*add)(CLI::App&);
};
// Each name must be the one its add function registers, since Run passes it to CLI11's subcommand
// lookups, which throw on a name they don't know.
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
    // d[i][j] is the number of edits between the first i characters of a and the first j of b;
    // against an empty prefix that is the other's length, i + j.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        for (std::size_t j = 0; j <= b.size(); ++j) {
            if (i == 0 || j == 0) {
                d[i][j] = i + j;
                continue;
            }
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // The last two characters are swapped, so the pair costs one edit on top of what
            // precedes it. For "hceck" and "check", d[2][2] becomes d[0][0] + 1 = 1, and the equal
            // rest keeps it at 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string UnknownCommand(const std::string& name)
{
    for (const CommandRow& row : kCommands) {
        const std::string_view known = row.name;
        // The limit shrinks with the known name: 2 for "check" (5 / 2), 1 for "map" (3 / 2), so a
        // short name isn't suggested for a word that shares little with it. The first row within
        // its limit wins, not the nearest. An empty name is as far away as the known name is long,
        // so it gets the full list instead.
        if (Distance(name, known) <= std::min<std::size_t>(2, known.size() / 2))
            return "unknown command " + InQuotes(name) + "; did you mean '" + row.name + "'?";
    }
    return "unknown command " + InQuotes(name) + "; the commands are " + CommandList();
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
        // The root app has no parent; a command's usage line gets the program's name in front of
        // its own.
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
    // Tries the whole argument and the part after its first '=', as in "--seed=5", because a
    // message may show either. Without a '=', npos + 1 wraps to 0 and the second value is the
    // whole argument again.
    for (const std::string& arg : args)
        for (const std::string_view value :
             {std::string_view(arg), std::string_view(arg).substr(std::min(arg.size(), arg.find('=') + 1))}) {
            const std::string shown = Excerpt(value);
            // Also skips an empty value, which find would match at every position.
            if (shown.size() >= value.size())
                continue;
            // The search resumes after the inserted excerpt, so replaced text isn't scanned again.
            for (std::size_t at = message.find(value); at != std::string::npos;
                 at = message.find(value, at + shown.size()))
                message.replace(at, value.size(), shown);
        }
    return message;
}

// An empty value is a mistake, not a default: "--seed \"\"" must not seed from the clock.
const CLI::Validator kNotEmpty(
    [](const std::string& value) {
        // To CLI11 an empty result means the value is accepted, and any other text is the error.
        return value.empty() ? std::string("the value is empty") : std::string();
    },
    "", "not empty");

int Run(int argc, const char* const* argv, Streams io)
{
    io.args = {argv, static_cast<std::size_t>(std::max(argc, 0))};
    CLI::App app;
    const std::map<std::string, CommandRun> commands = BuildApp(app);
    // With argc 0 both ends are argv, so the list is empty rather than starting past its end.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    // The first argument that doesn't start with '-' is taken as the command; an empty argument
    // counts too and is reported as unknown. With options alone, as in "--version", there is none
    // and the parser decides.
    const auto first =
        std::find_if(args.begin(), args.end(), [](const std::string& a) { return a.empty() || a[0] != '-'; });
    const bool known = first != args.end() && commands.contains(*first);
    try {
        if (first != args.end() && !known)
            throw UsageError(UnknownCommand(*first));
        // Must come before app.parse, which would otherwise report these arguments in its own way.
        // Only what follows the command's name is checked.
        if (known)
            RejectUnknownOptions(*app.get_subcommand(*first), {first + 1, args.end()});
        std::vector<const char*> parsed(argv, argv + argc);
        app.parse(static_cast<int>(parsed.size()), parsed.data());
        // The run is called inside the try block, so a UsageError it throws also ends in the hint
        // and status 2.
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
        // No command was parsed, so the command itself is what's missing; otherwise it is
        // something the command requires.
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
        // The handlers above catch types derived from ParseError, so this one must stay after
        // them.
        io.err << "trilab-cli: " << OneLine(WithExcerpts(e.what(), args)) << "\n";
    } catch (const UsageError& e) {
        io.err << "trilab-cli: " << OneLine(e.what()) << "\n";
    }
    // Reached once a handler above has written its message. `first` is dereferenced only when
    // known, since it may be the end of args.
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
    // The commands must be added before the loop below, which visits the ones already on the app.
    for (const CommandRow& row : kCommands)
        commands.emplace(row.name, row.add(app));
    // The empty filter yields every command; without an argument CLI11 returns only the parsed
    // ones, and nothing is parsed yet. Flags take no value and positionals are left out, so
    // kNotEmpty goes only on named options with a value.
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
        // Has to precede the std::exception handler, its base class, and writes a plain literal so
        // that no string is built when memory has run out.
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
    // Must follow RunCli: up to 64 KiB of results may still be in the buffer, whose destructor
    // doesn't write them.
    return FinishOutput(results, status, std::cerr);
}

} // namespace cli

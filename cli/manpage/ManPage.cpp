#include "manpage/ManPage.h"

#include <CLI/CLI.hpp>

#include <sstream>
#include <vector>

namespace cli {

namespace {

// Text as roff reads it: backslashes and hyphens escaped, and no line that starts with a
// control character.
std::string Roff(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        if (c == '\n')
            out += "\\&";
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string Bold(std::string_view text)
{
    return "\\fB" + Roff(text) + "\\fR";
}

// An option's name, never broken at its hyphens.
std::string BoldName(std::string_view name)
{
    return "\\fB\\%" + Roff(name) + "\\fR";
}

std::string Italic(std::string_view text)
{
    return "\\fI" + Roff(text) + "\\fR";
}

// Help texts are phrases; the page makes sentences of them.
std::string Sentence(std::string_view text)
{
    return Roff(text) + (text.empty() || text.back() == '.' ? "" : ".");
}

bool IsHelp(const CLI::Option& option)
{
    for (const std::string& name : option.get_lnames())
        if (name == "help" || name == "help-all")
            return true;
    return false;
}

// " INT INT" for --origin: the value's type once per value the option takes, unless the type
// already names them all ("OLD.json [NEW.json]").
std::string Values(const CLI::Option& option, std::string_view space = " ")
{
    std::string type = option.get_type_name();
    type = type.substr(0, type.find(':')); // the choices are in the help text
    const int count = type.find(' ') == std::string::npos ? option.get_expected_max() : 1;
    std::string values;
    for (int i = 0; i < count && !type.empty(); ++i) {
        std::string italic;
        for (const char c : Italic(type))
            italic += c == ' ' ? std::string(space) : std::string(1, c);
        values += std::string(space) + italic;
    }
    return values;
}

// Every name of the option, then its values.
std::string OptionForm(const CLI::Option& option)
{
    std::string names;
    for (const std::string& s : option.get_snames())
        names += (names.empty() ? "" : ", ") + BoldName("-" + s);
    for (const std::string& l : option.get_lnames())
        names += (names.empty() ? "" : ", ") + BoldName("--" + l);
    return names + Values(option);
}

// The first long name and the values, bracketed unless the option is required: one word for
// the typesetter, joined by unbreakable spaces, so that a line never breaks inside it.
std::string SynopsisForm(const CLI::Option& option)
{
    const std::string name =
        option.get_lnames().empty() ? "-" + option.get_snames().front() : "--" + option.get_lnames().front();
    const std::string form = Bold(name) + Values(option, "\\~");
    return "\\%" + (option.get_required() ? form : "[" + form + "]");
}

} // namespace

std::string ManSection(const CLI::App& command)
{
    const std::string prefix = command.get_parent() ? command.get_parent()->get_name() + " " : "";
    std::vector<const CLI::Option*> positionals, options;
    for (const CLI::Option* option : command.get_options()) {
        if (IsHelp(*option))
            continue;
        (option->get_positional() ? positionals : options).push_back(option);
    }

    std::ostringstream out;
    out << ".SS " << Roff(command.get_name()) << "\n";
    // The synopsis breaks only between options, unhyphenated and unjustified, and the lines
    // after the first hang under the command's name.
    out << ".PP\n.nh\n.na\n.in +4n\n.ti -4n\n" << Bold(prefix + command.get_name());
    for (const CLI::Option* option : options)
        out << " " << SynopsisForm(*option);
    for (const CLI::Option* option : positionals)
        out << " " << Italic(option->get_name(true));
    out << "\n.in\n.ad\n.hy\n.PP\n" << Sentence(command.get_description()) << "\n";

    for (const CLI::Option* option : positionals)
        out << ".TP\n"
            << Italic(option->get_name(true)) << "\n"
            << Sentence(option->get_description()) << "\n";
    for (const CLI::Option* option : options) {
        out << ".TP\n" << OptionForm(*option) << "\n" << Roff(option->get_description());
        for (const CLI::Option* excluded : option->get_excludes())
            out << "; not with " << BoldName(excluded->get_name());
        out << ".\n";
    }
    if (const std::string footer = command.get_footer(); !footer.empty())
        out << ".PP\n" << Roff(footer) << "\n";
    for (const ManExample& example : kManExamples)
        if (example.command == command.get_name())
            out << ".PP\nExample:\n.RS\n.nf\n"
                << Roff(example.line) << "\n.fi\n"
                << Roff(example.result) << "\n.RE\n";
    return out.str();
}

std::string ManPage(const CLI::App& app, std::string_view page, std::string_view version)
{
    std::string out;
    std::istringstream lines{std::string(page)};
    for (std::string line; std::getline(lines, line);) {
        if (line == "@COMMANDS@") {
            for (const CLI::App* command : app.get_subcommands(nullptr))
                out += ManSection(*command);
            continue;
        }
        for (std::size_t at; (at = line.find("@VERSION@")) != std::string::npos;)
            line.replace(at, 9, version);
        out += line + "\n";
    }
    return out;
}

} // namespace cli

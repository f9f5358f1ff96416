/*
 * Turns the command-line parser's own commands and options into a bash script, so that completion
 * follows the parser without a second list. The script finds the command among the words typed,
 * then looks up that command with the previous word to learn what kind of value is due. With no
 * kind set, it offers the option names, or the commands too while none has been typed. The kinds
 * that ValueKind returns are matched by the script's second case statement, so the two must change
 * together.
 */
#include "manpage/Completion.h"

#include "analysis/InputClasses.h"
#include "analysis/Methods.h"

#include <CLI/CLI.hpp>

#include <sstream>
#include <string_view>

namespace cli {

namespace {

// Every name of every option but help's, long names first, as one word list.
std::string OptionWords(const CLI::App& app)
{
    std::string words;
    for (const CLI::Option* option : app.get_options()) {
        // A positional is typed as a bare value, so it has no name to offer.
        if (option->get_positional())
            continue;
        for (const std::string& l : option->get_lnames())
            words += (words.empty() ? "--" : " --") + l;
        for (const std::string& s : option->get_snames())
            words += (words.empty() ? "-" : " -") + s;
    }
    return words;
}

// The case pattern that matches every name of the option: "-o|--output".
std::string Pattern(const CLI::Option& option)
{
    std::string pattern;
    for (const std::string& s : option.get_snames())
        pattern += (pattern.empty() ? "-" : "|-") + s;
    for (const std::string& l : option.get_lnames())
        pattern += (pattern.empty() ? "--" : "|--") + l;
    // BashCompletion splits this text at each "|", so the separator must stay as it is.
    return pattern;
}

// What follows the option: "choices WORDS", "list WORDS", "file", or "value" (a number or a
// text the user types).
std::string ValueKind(const CLI::Option& option)
{
    const std::string type = option.get_type_name();
    // CLI11 appends a set validator's choices to the type name: "FORMAT:{table,csv}" has ":{" at 6
    // and "}" at 17, so 9 characters from 8 are taken, "table,csv", and become "table csv" for
    // compgen.
    if (const std::size_t open = type.find(":{"); open != std::string::npos) {
        std::string choices = type.substr(open + 2, type.find('}', open) - open - 2);
        for (char& c : choices)
            if (c == ',')
                c = ' ';
        return "choices " + choices;
    }
    const auto names = [](const auto& rows) {
        std::string words = "all";
        for (const auto& row : rows)
            words += " " + std::string(row.name);
        return words;
    };
    // These options take several names separated by commas, so they get a kind of their own, which
    // completes the last name of the list.
    if (option.check_lname("methods"))
        return "list " + names(analysis::AllMethods());
    if (option.check_lname("classes"))
        return "list " + names(analysis::InputClasses());
    if (type.find("FILE") != std::string::npos || type.find(".json") != std::string::npos)
        return "file";
    return "value";
}

} // namespace

std::string BashCompletion(const CLI::App& app)
{
    std::ostringstream out;
    std::string commands;
    // A null filter returns every subcommand defined; the call without an argument would return
    // those parsed from a command line.
    for (const CLI::App* command : app.get_subcommands(nullptr))
        commands += (commands.empty() ? "" : " ") + command->get_name();
    std::string commandPattern = commands;
    for (char& c : commandPattern)
        if (c == ' ')
            c = '|';

    // The loop stops before the word being completed, so a half-typed word is not taken for the
    // command. The first match wins.
    out << "# bash completion for trilab-cli, written from its own parser when it was built.\n"
           "_trilab_cli()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "        "
        << commandPattern
        << ") command=${COMP_WORDS[i]}; break ;;\n"
           "        esac\n"
           "    done\n"
           "    local kind=\n"
           "    case \"$command $prev\" in\n";
    for (const CLI::App* command : app.get_subcommands(nullptr))
        for (const CLI::Option* option : command->get_options()) {
            // An option that takes no value, a flag, gets no entry, so the word after it completes
            // as a fresh option.
            if (option->get_positional() || option->get_expected_max() == 0)
                continue;
            std::string pattern;
            // Each name is quoted together with its command, since a bare space would break the
            // case pattern: "-o|--output" of map becomes "map -o"|"map --output".
            std::istringstream names(Pattern(*option));
            for (std::string name; std::getline(names, name, '|');)
                pattern += (pattern.empty() ? "" : "|") + ("\"" + command->get_name() + " " + name + "\"");
            out << "    " << pattern << ") kind='" << ValueKind(*option) << "' ;;\n";
        }
    // For the list "a,b" `done` is "a,", and compgen completes "b" with that put back in front.
    // nospace lets the user go on with a comma. The value arm returns nothing, so that option
    // names are not offered where a number or text is due.
    out << "    esac\n"
           "    case $kind in\n"
           "    file)\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "        return ;;\n"
           "    choices\\ *)\n"
           "        COMPREPLY=($(compgen -W \"${kind#choices }\" -- \"$cur\"))\n"
           "        return ;;\n"
           "    list\\ *)\n"
           "        # A list separated by commas: complete its last name, keeping those before it.\n"
           "        local done=\n"
           "        [[ $cur == *,* ]] && done=${cur%,*},\n"
           "        COMPREPLY=($(compgen -P \"$done\" -W \"${kind#list }\" -- \"${cur##*,}\"))\n"
           "        compopt -o nospace 2>/dev/null\n"
           "        return ;;\n"
           "    value)\n"
           "        COMPREPLY=()\n"
           "        return ;;\n"
           "    esac\n"
           "    local words\n"
           "    case $command in\n"
           "    '') words='"
        << commands << " " << OptionWords(app) << "' ;;\n";
    // Reached when no kind matched: one arm for each command, with that command's own options.
    for (const CLI::App* command : app.get_subcommands(nullptr))
        out << "    " << command->get_name() << ") words='" << OptionWords(*command) << "' ;;\n";
    out << "    esac\n"
           "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "}\n"
           "complete -F _trilab_cli trilab-cli\n";
    return out.str();
}

} // namespace cli

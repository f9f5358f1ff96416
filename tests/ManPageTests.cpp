// trilab-cli(1) against the program's own parser: every command has its section, with each of
// its options, and every example is a command line the program accepts.

#include "Command.h"
#include "manpage/ManPage.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace cli {
// Declared in namespace cli so that GoogleTest finds it by argument-dependent lookup and prints
// the example's command line in place of its bytes.
inline void PrintTo(const ManExample& example, std::ostream* os)
{
    *os << example.line;
}
} // namespace cli

namespace {

// Reads the page's frame from the path that the build supplies as a macro. A file that cannot be
// opened gives an empty string, and the failure shows later in the tests that look for headings.
std::string Frame()
{
    std::ifstream file(TRILAB_MAN_FRAME);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Builds the page from the real command definitions. The made-up version is the one FillsTheFrame
// looks for, so the two change together. The result of BuildApp can be dropped here because
// nothing is parsed and no option writes its value.
std::string Page()
{
    CLI::App app;
    cli::BuildApp(app);
    return cli::ManPage(app, Frame(), "9.8.7");
}

std::vector<std::string> CommandNames()
{
    CLI::App app;
    cli::BuildApp(app);
    std::vector<std::string> names;
    // Passing nullptr as the filter lists every defined subcommand; get_subcommands() without an
    // argument would list only those parsed, which is none here.
    for (const CLI::App* command : app.get_subcommands(nullptr))
        names.push_back(command->get_name());
    return names;
}

/// The lines from ".SS name" to the next heading; empty when there is no such line.
std::string Section(const std::string& page, const std::string& name)
{
    // The newlines on both sides make the match a whole line, so a command whose name begins with
    // another's is not taken for it.
    const std::string heading = "\n.SS " + name + "\n";
    const std::size_t start = page.find(heading);
    if (start == std::string::npos)
        return "";
    // npos is the largest size_t, so min picks whichever heading exists. When neither does, the
    // length is larger than the text and substr stops at its end.
    const std::size_t end = std::min(page.find("\n.SS ", start + 1), page.find("\n.SH ", start + 1));
    return page.substr(start + 1, end - start);
}

// Writes hyphens the way the page does: "--path" becomes "\-\-path". Advancing by 2 steps over the
// inserted pair; a smaller advance would find the same hyphen again and never end.
std::string Escaped(std::string text)
{
    for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2)
        text.replace(at, 1, "\\-");
    return text;
}

class ManPageCommand : public testing::TestWithParam<std::string> {};

TEST_P(ManPageCommand, HasOneSectionWithItsSynopsisAndEveryOption)
{
    const std::string page = Page();
    const std::string& name = GetParam();
    const std::string section = Section(page, name);
    ASSERT_FALSE(section.empty()) << "no section for " << name;
    // Searches again from just past the first heading, which the assertion above has shown to
    // exist.
    EXPECT_EQ(page.find("\n.SS " + name + "\n", page.find("\n.SS " + name + "\n") + 1), std::string::npos)
        << "two sections for " << name;
    EXPECT_NE(section.find("\n\\fBtrilab\\-cli " + name + "\\fR"), std::string::npos) << section;

    CLI::App app;
    cli::BuildApp(app);
    for (const CLI::Option* option : app.get_subcommand(name)->get_options()) {
        // A positional argument is looked up by its positional name and has no "--" form to check.
        if (option->get_positional()) {
            EXPECT_NE(section.find(Escaped(option->get_name(true))), std::string::npos)
                << option->get_name(true);
            continue;
        }
        for (const std::string& l : option->get_lnames()) {
            if (l != "help" && l != "help-all") {
                // The "\%" before the name tells roff not to hyphenate the word, so the page must
                // carry it as well as the escaped hyphens.
                EXPECT_NE(section.find("\\%" + Escaped("--" + l)), std::string::npos) << name << " --" << l;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ManPageCommand, testing::ValuesIn(CommandNames()),
                         [](const testing::TestParamInfo<std::string>& row) { return row.param; });

class ManPageExample : public testing::TestWithParam<cli::ManExample> {};

TEST_P(ManPageExample, IsACommandLineTheProgramAccepts)
{
    const cli::ManExample& example = GetParam();
    std::vector<std::string> words;
    std::istringstream line{std::string(example.line)};
    // Words are split at whitespace only, with no shell quoting, so an example cannot contain a
    // quoted argument with spaces.
    for (std::string word; line >> word;)
        words.push_back(word);
    // The pointers refer into words, which must not change while argv is in use. The first word is
    // the program's name, which the parser does not treat as an argument.
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());

    CLI::App app;
    const auto runs = cli::BuildApp(app); // the options write into the runs' state
    EXPECT_NO_THROW(app.parse(static_cast<int>(argv.size()), argv.data())) << example.line;
    // Called without a filter, get_subcommands() gives the subcommands the parse selected, so
    // exactly one command must have been recognised.
    ASSERT_EQ(app.get_subcommands().size(), 1U) << example.line;
    EXPECT_EQ(app.get_subcommands().front()->get_name(), example.command);
    EXPECT_NE(Section(Page(), std::string(example.command)).find("Example:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, ManPageExample, testing::ValuesIn(cli::kManExamples),
                         [](const testing::TestParamInfo<cli::ManExample>& row) {
                             // The command serves as the test's name, and GoogleTest refuses
                             // duplicates, so kManExamples can hold one example per command.
                             return std::string(row.param.command);
                         });

// The page as a reader sees it at `columns`: groff's rendering, without bold or underline.
std::string Rendered(int columns)
{
    // The width is part of the file name, so tests for different widths do not overwrite each
    // other's page.
    const std::string path = testing::TempDir() + "trilab-cli-" + std::to_string(columns) + ".1";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before groff reads it.
    std::ofstream(path) << Page();
    const std::string command =
        "groff -man -Tutf8 -P-cbou -rLL=" + std::to_string(columns) + "n " + path + " 2>&1";
    std::string text;
    // The pipe is closed with pclose on every way out; a null pipe is not closed and gives an
    // empty text.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    return text;
}

// Counts occurrences that do not overlap. The part must not be empty, or the search would never
// advance.
std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

class ManPageWidth : public testing::TestWithParam<int> {};

// Each command's synopsis as rendered: every option once, whole on one line (a line never
// breaks inside its brackets or at a hyphen), no line wider than the page.
TEST_P(ManPageWidth, EverySynopsisIsWholeAndOnce)
{
    const int columns = GetParam();
    const std::string page = Rendered(columns);
    ASSERT_NE(page.find("\nCOMMANDS\n"), std::string::npos) << "groff (groff-base) did not render the page:\n"
                                                            << page;
    CLI::App app;
    cli::BuildApp(app);
    for (const CLI::App* command : app.get_subcommands(nullptr)) {
        const std::string start = "       trilab-cli " + command->get_name();
        // The search starts at COMMANDS so that an earlier mention of the command is not taken for
        // its synopsis.
        const std::size_t at = page.find("\n" + start, page.find("\nCOMMANDS\n"));
        ASSERT_NE(at, std::string::npos) << command->get_name() << "'s synopsis at " << columns << " columns";
        // The synopsis runs to the first blank line, without the newline in front of it.
        const std::string synopsis = page.substr(at + 1, page.find("\n\n", at + 1) - at - 1);
        std::istringstream lines(synopsis);
        for (std::string line; std::getline(lines, line);) {
            // An option broken across lines would leave a "[" on one line and its "]" on the next,
            // so the counts would differ on both.
            EXPECT_EQ(Count(line, "["), Count(line, "]")) << "broken inside an option: " << line;
            EXPECT_FALSE(line.ends_with("-") || line.ends_with("\u2010")) << "broken at a hyphen: " << line;
            std::size_t width = 0; // in characters, not bytes
            for (const char c : line)
                width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
            EXPECT_LE(width, static_cast<std::size_t>(columns)) << line;
        }
        std::vector<std::string> words;
        std::string word;
        // The added space ends the last word, which would otherwise never be stored. Brackets
        // separate words too, so "[--path" yields "--path".
        for (const char c : synopsis + " ") {
            if (c == ' ' || c == '\n' || c == '[' || c == ']') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        for (const CLI::Option* option : command->get_options())
            for (const std::string& name : option->get_lnames())
                if (name != "help" && name != "help-all" && !option->get_positional()) {
                    // Whole words are compared, so an option whose name begins with another's does
                    // not raise that one's count.
                    EXPECT_EQ(std::count(words.begin(), words.end(), "--" + name), 1)
                        << "--" << name << " in\n"
                        << synopsis;
                }
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, ManPageWidth, testing::Values(60, 80, 100),
                         [](const testing::TestParamInfo<int>& row) {
                             return "at_" + std::to_string(row.param);
                         });

// A reader learns every default from the page: each option that takes a value and is not
// required says what it is without one. --compare is an action, not a setting.
TEST(ManPage, EveryOptionStatesItsDefault)
{
    // Flags take no value and have an expected maximum of 0, which leaves them out, as do
    // positional and required options.
    CLI::App app;
    cli::BuildApp(app);
    for (const CLI::App* command : app.get_subcommands(nullptr))
        for (const CLI::Option* option : command->get_options())
            if (!option->get_positional() && !option->get_required() && option->get_expected_max() > 0 &&
                !option->get_type_name().empty() && option->get_name() != "--compare") {
                EXPECT_NE(option->get_description().find("default"), std::string::npos)
                    << command->get_name() << " " << option->get_name() << ": " << option->get_description();
            }
}

TEST(ManPage, NameAndDescriptionNameTheLibrariesAndEveryCommand)
{
    const std::string page = Page();
    const std::size_t name = page.find("\n.SH NAME\n"), description = page.find("\n.SH DESCRIPTION\n");
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(description, std::string::npos);
    // Cut at the next section heading, so a library named elsewhere on the page does not count for
    // NAME.
    const std::string nameText = page.substr(name, page.find("\n.SH ", name + 1) - name);
    const std::string descriptionText =
        page.substr(description, page.find("\n.SH ", description + 1) - description);
    for (const char* library : {"CGAL", "GEOS", "Boost.Geometry", "double"}) {
        EXPECT_NE(nameText.find(library), std::string::npos) << library << " in NAME";
        EXPECT_NE(descriptionText.find(library), std::string::npos) << library << " in DESCRIPTION";
    }
    for (const std::string& command : CommandNames())
        EXPECT_NE(descriptionText.find(".B " + command + "\n"), std::string::npos)
            << command << " in DESCRIPTION";
}

TEST(ManPage, FillsTheFrame)
{
    const std::string page = Page();
    // An "@" left on the page counts as an unfilled place in the frame, so the page's own text
    // cannot use that character.
    EXPECT_EQ(page.find('@'), std::string::npos);
    EXPECT_NE(page.find("\"trilab 9.8.7\""), std::string::npos);
    // The first command's heading must follow COMMANDS directly, with no line between them.
    EXPECT_NE(page.find("\n.SH COMMANDS\n.SS "), std::string::npos);
    EXPECT_NE(page.find("\n.SH EXIT STATUS\n"), std::string::npos);
}

// Help texts are plain text: a leading full stop or a backslash must not become a roff request.
TEST(ManPage, HelpTextCannotBecomeARoffRequest)
{
    CLI::App app{"", "tool"};
    // Roff reads a line that starts with "." or "'" as a request, so the two help texts try one
    // each, and the second also carries a backslash.
    CLI::App* command = app.add_subcommand("cmd", ".SH INJECTED");
    std::string value;
    command->add_option("--path", value, "'ti C:\\temp")->type_name("DIR");
    const std::string section = cli::ManSection(*command);
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 matches only at the start of the line, so the same text further
        // along is allowed.
        EXPECT_NE(line.rfind(".SH", 0), 0U) << line;
        EXPECT_NE(line.rfind("'ti", 0), 0U) << line;
    }
    // "\e" is roff's way to print a backslash; left as it was, "\t" in the path would be read as
    // an escape.
    EXPECT_NE(section.find("C:\\etemp"), std::string::npos) << section;
    EXPECT_NE(section.find("\\fB\\%\\-\\-path\\fR \\fIDIR\\fR"), std::string::npos) << section;
}

} // namespace

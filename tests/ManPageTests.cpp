// trilab-cli(1) against the program's own parser: every command has its section, with each of
// its options, and every example is a command line the program accepts.

#include "Command.h"
#include "ManPage.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <fstream>
#include <sstream>

namespace cli {
inline void PrintTo(const ManExample& example, std::ostream* os)
{
    *os << example.line;
}
} // namespace cli

namespace {

std::string Frame()
{
    std::ifstream file(TRILAB_MAN_FRAME);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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
    for (const CLI::App* command : app.get_subcommands(nullptr))
        names.push_back(command->get_name());
    return names;
}

/// The lines from ".SS name" to the next heading; empty when there is no such line.
std::string Section(const std::string& page, const std::string& name)
{
    const std::string heading = "\n.SS " + name + "\n";
    const std::size_t start = page.find(heading);
    if (start == std::string::npos)
        return "";
    const std::size_t end = std::min(page.find("\n.SS ", start + 1), page.find("\n.SH ", start + 1));
    return page.substr(start + 1, end - start);
}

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
    EXPECT_EQ(page.find("\n.SS " + name + "\n", page.find("\n.SS " + name + "\n") + 1), std::string::npos)
        << "two sections for " << name;
    EXPECT_NE(section.find("\n\\fBtrilab\\-cli " + name + "\\fR"), std::string::npos) << section;

    CLI::App app;
    cli::BuildApp(app);
    for (const CLI::Option* option : app.get_subcommand(name)->get_options()) {
        if (option->get_positional()) {
            EXPECT_NE(section.find(Escaped(option->get_name(true))), std::string::npos)
                << option->get_name(true);
            continue;
        }
        for (const std::string& l : option->get_lnames()) {
            if (l != "help" && l != "help-all") {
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
    for (std::string word; line >> word;)
        words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());

    CLI::App app;
    const auto runs = cli::BuildApp(app); // the options write into the runs' state
    EXPECT_NO_THROW(app.parse(static_cast<int>(argv.size()), argv.data())) << example.line;
    ASSERT_EQ(app.get_subcommands().size(), 1U) << example.line;
    EXPECT_EQ(app.get_subcommands().front()->get_name(), example.command);
    EXPECT_NE(Section(Page(), std::string(example.command)).find("Example:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Examples, ManPageExample, testing::ValuesIn(cli::kManExamples),
                         [](const testing::TestParamInfo<cli::ManExample>& row) {
                             return std::string(row.param.command);
                         });

TEST(ManPage, FillsTheFrame)
{
    const std::string page = Page();
    EXPECT_EQ(page.find('@'), std::string::npos);
    EXPECT_NE(page.find("\"trilab 9.8.7\""), std::string::npos);
    EXPECT_NE(page.find("\n.SH COMMANDS\n.SS "), std::string::npos);
    EXPECT_NE(page.find("\n.SH EXIT STATUS\n"), std::string::npos);
}

// Help texts are plain text: a leading full stop or a backslash must not become a roff request.
TEST(ManPage, HelpTextCannotBecomeARoffRequest)
{
    CLI::App app{"", "tool"};
    CLI::App* command = app.add_subcommand("cmd", ".SH INJECTED");
    std::string value;
    command->add_option("--path", value, "'ti C:\\temp")->type_name("DIR");
    const std::string section = cli::ManSection(*command);
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind(".SH", 0), 0U) << line;
        EXPECT_NE(line.rfind("'ti", 0), 0U) << line;
    }
    EXPECT_NE(section.find("C:\\etemp"), std::string::npos) << section;
    EXPECT_NE(section.find("\\fB\\%\\-\\-path\\fR \\fIDIR\\fR"), std::string::npos) << section;
}

} // namespace

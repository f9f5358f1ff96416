// --format markdown, rule by rule: the writer of a result's columns (headings, the separator's
// colons, escaping, the lines around a table), the writer of streamed records, and every
// command's Markdown against its own CSV and table; every command with a table offers it.

#include "CliRun.h"
#include "Command.h"
#include "formats/Columns.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using cli::Align;
using cli::Cell;
using cli::Column;
using cli::OutputFormat;
using testing_support::Cli;
using testing_support::Lines;

// A Markdown table's row split into its cells: on the pipes that are not escaped, each cell
// trimmed and its "\|" read back as "|".
std::vector<std::string> MarkdownCells(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            const std::size_t start = cell.find_first_not_of(' ');
            cells.push_back(
                start == std::string::npos ? "" : cell.substr(start, cell.find_last_not_of(' ') + 1 - start));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The Markdown tables of an output: each its heading cells, its separator's cells and its rows'.
struct MarkdownTable {
    std::vector<std::string> headings, separator;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> lines; // as written
};

std::vector<MarkdownTable> Tables(const std::string& text)
{
    std::vector<MarkdownTable> tables;
    bool inTable = false;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line[0] != '|') {
            inTable = false;
            continue;
        }
        if (!inTable)
            tables.emplace_back();
        MarkdownTable& table = tables.back();
        table.lines.push_back(line);
        if (!inTable)
            table.headings = MarkdownCells(line);
        else if (table.separator.empty())
            table.separator = MarkdownCells(line);
        else
            table.rows.push_back(MarkdownCells(line));
        inTable = true;
    }
    return tables;
}

// The shape every Markdown table has: a row of headings, a separator of dashes each with a colon
// on one side, then rows, each of as many cells, each line between pipes.
void ExpectWellFormed(const MarkdownTable& table, const std::string& where)
{
    ASSERT_FALSE(table.headings.empty()) << where;
    ASSERT_EQ(table.separator.size(), table.headings.size()) << where << ": " << table.lines.at(0);
    for (const std::string& cell : table.separator)
        EXPECT_TRUE(cell == ":---" || cell == "---:") << where << ": separator cell " << cell;
    for (const std::string& line : table.lines) {
        EXPECT_TRUE(line.starts_with("| ") && line.ends_with(" |")) << where << ": " << line;
    }
    for (const std::vector<std::string>& row : table.rows)
        EXPECT_EQ(row.size(), table.headings.size()) << where;
}

// Text with no spaces at all: a table's line and a Markdown row hold the same text, padded apart.
std::string Unspaced(std::string text)
{
    std::erase(text, ' ');
    return text;
}

// --- The writer of a result's columns -----------------------------------------------------------

struct Sample {
    std::string name;
    long count;
    std::string note;
};

std::vector<Column<Sample>> SampleColumns()
{
    return {
        {"name", "name",
         [](const Sample& s) {
             return Cell{s.name, s.name};
         },
         cli::kLeft},
        {"count", "count",
         [](const Sample& s) {
             return Cell{s.count, std::to_string(s.count)};
         }},
        {"", "hidden",
         [](const Sample& s) {
             return Cell{s.count * 2, ""};
         }},
        {"note", "note",
         [](const Sample& s) {
             return Cell{s.note, s.note};
         },
         cli::kLeft},
    };
}

const std::vector<Sample> kSamples = {{"area", 12, "closed"}, {"a|b", 3, "x | y"}, {"boost-within*", 0, ""}};

std::string Markdown(const std::vector<Column<Sample>>& columns, const std::vector<Sample>& rows)
{
    std::ostringstream out;
    cli::WriteTableRows<Sample>(columns, rows, out, OutputFormat::Markdown);
    return out.str();
}

TEST(MarkdownTable, HasAHeadingRowASeparatorAndARowEach)
{
    const std::vector<MarkdownTable> tables = Tables(Markdown(SampleColumns(), kSamples));
    ASSERT_EQ(tables.size(), 1u);
    ExpectWellFormed(tables[0], "sample");
    EXPECT_EQ(tables[0].headings, (std::vector<std::string>{"name", "count", "note"}));
    EXPECT_EQ(tables[0].rows.size(), kSamples.size());
}

TEST(MarkdownTable, SeparatorColonsFollowTheTablesAlignment)
{
    std::vector<Column<Sample>> columns = SampleColumns();
    columns[1].layout = cli::Fixed(Align::Left, 9);
    columns[3].layout = cli::Fixed(Align::Right, 4);
    const MarkdownTable table = Tables(Markdown(columns, kSamples)).at(0);
    EXPECT_EQ(table.separator, (std::vector<std::string>{":---", ":---", "---:"}));
    EXPECT_EQ(Tables(Markdown(SampleColumns(), kSamples)).at(0).separator,
              (std::vector<std::string>{":---", "---:", ":---"}));
}

TEST(MarkdownTable, EscapesPipesInCells)
{
    const std::string markdown = Markdown(SampleColumns(), kSamples);
    EXPECT_NE(markdown.find("| a\\|b | 3 | x \\| y |"), std::string::npos) << markdown;
    const MarkdownTable table = Tables(markdown).at(0);
    EXPECT_EQ(table.rows.at(1), (std::vector<std::string>{"a|b", "3", "x | y"}));
}

TEST(MarkdownTable, HoldsTheTablesTextAndEndsWithAnEmptyLine)
{
    std::ostringstream plain;
    cli::WriteTableRows<Sample>(SampleColumns(), kSamples, plain);
    const std::string markdown = Markdown(SampleColumns(), kSamples);
    EXPECT_TRUE(markdown.ends_with(" |\n\n")) << markdown;
    const std::vector<std::string> lines = Lines(plain.str());
    const MarkdownTable table = Tables(markdown).at(0);
    ASSERT_EQ(lines.size(), table.rows.size() + 1);
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        std::string joined;
        for (const std::string& cell : table.rows[r])
            joined += cell;
        EXPECT_EQ(Unspaced(joined), Unspaced(lines[r + 1]));
    }
}

// A row that ends early (its text in place of the rest) leaves the rest of its Markdown row empty,
// and a column with no heading is left out where no row has anything in it.
TEST(MarkdownTable, ARowThatEndsEarlyKeepsItsCellsAndAnEmptyUntitledColumnIsLeftOut)
{
    std::vector<Column<Sample>> columns = SampleColumns();
    columns[0].cell = [](const Sample& s) { return Cell{s.name, s.name, s.count == 0}; };
    columns.push_back({"",
                       "",
                       [](const Sample&) {
                           return Cell{nullptr, ""};
                       },
                       {Align::Left, 0, false, 0, 0, true}});
    const MarkdownTable table = Tables(Markdown(columns, kSamples)).at(0);
    ExpectWellFormed(table, "early");
    EXPECT_EQ(table.headings.size(), 3u);
    EXPECT_EQ(table.rows.at(2), (std::vector<std::string>{"boost-within*", "", ""}));
    columns.back().cell = [](const Sample& s) { return Cell{nullptr, s.count == 3 ? "(a note)" : ""}; };
    EXPECT_EQ(Tables(Markdown(columns, kSamples)).at(0).headings.size(), 4u);
}

// The table's own layout: a fixed field pads to its width, a fitted one to its widest text and
// its margin, and a line ends at its last character.
TEST(TableLayout, FieldsPadAsTheirLayoutSaysAndALineEndsAtItsLastCharacter)
{
    std::vector<Column<Sample>> columns = SampleColumns();
    columns[0].layout = cli::Fitted(Align::Left, 6, 2);
    columns[1].layout = cli::Fixed(Align::Right, 7);
    columns[3].layout = {Align::Left, 10, false, 0, 1, false};
    const std::vector<Sample> rows = {{"area", 12, "closed"}, {"boost-within*", 0, "open"}};
    std::ostringstream out;
    cli::WriteTableRows<Sample>(columns, rows, out);
    EXPECT_EQ(out.str(), "name             count note\n"
                         "area                12 closed\n"
                         "boost-within*        0 open\n");
}

struct TextCase {
    const char* name;
    const char* line;
    const char* markdown;
};

const TextCase kTexts[] = {
    {"plain", "ratio: new over old", "ratio: new over old"},
    {"a_mark_that_would_be_a_bullet", "* open boundary: outside", "\\* open boundary: outside"},
    {"emphasis_marks", "a_b and c*", "a\\_b and c\\*"},
    {"code_and_links", "`x` [y] <z>", "\\`x\\` \\[y\\] \\<z>"},
    {"a_heading", "# cases", "\\# cases"},
    {"a_quote", "> x", "\\> x"},
    {"a_dash_item", "- x", "\\- x"},
    {"a_rule", "---", "\\---"},
    {"a_negative_number", "-1 is read", "-1 is read"},
    {"a_numbered_item", "12. cases", "12\\. cases"},
    {"a_decimal", "0.1 is read as 0.1000000000000000055511151231257827021181583404541015625",
     "0.1 is read as 0.1000000000000000055511151231257827021181583404541015625"},
    {"a_backslash_and_a_pipe", "a\\b | c", "a\\\\b \\| c"},
    {"a_tilde", "~ input rounding", "\\~ input rounding"},
};

class MarkdownTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(MarkdownTextTest, EscapesWhatWouldBeMarkup)
{
    EXPECT_EQ(cli::MarkdownText(GetParam().line), GetParam().markdown);
}

INSTANTIATE_TEST_SUITE_P(Lines, MarkdownTextTest, testing::ValuesIn(kTexts),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(MarkdownText, LinesMakeParagraphsWithHardBreaksAndTheTableIsLeftAsItIs)
{
    std::ostringstream markdown, table;
    const std::string text = "old: a\nnew: b\n\n  judged: c\n";
    cli::WriteTextLines(text, OutputFormat::Markdown, markdown);
    cli::WriteTextLines(text, OutputFormat::Table, table);
    EXPECT_EQ(markdown.str(), "old: a\\\nnew: b\n\njudged: c\n\n");
    EXPECT_EQ(table.str(), text);
}

// --- The writer of streamed records -------------------------------------------------------------

using Record = std::vector<std::string>; // a record's values, a column each

// Columns at the given JSON paths, each record's value at column i its text i.
std::vector<cli::StreamColumn<Record>> StreamColumns(const std::vector<std::string>& paths)
{
    std::vector<cli::StreamColumn<Record>> columns;
    const auto value = [](std::string& out, const Record& r, std::size_t i) { out += r[i]; };
    for (std::size_t i = 0; i < paths.size(); ++i)
        columns.push_back({"h" + std::to_string(i), "k" + std::to_string(i), paths[i],
                           cli::Fixed(i == 0 ? Align::Right : Align::Left, 6), value, value, i});
    return columns;
}

struct PathsCase {
    const char* name;
    std::vector<std::string> paths;
};

const PathsCase kPaths[] = {
    {"flat", {"line", "exact", "shape"}},
    {"one_object", {"line", "methods.area.answer", "methods.area.verdict"}},
    {"neighbouring_objects",
     {"line", "methods.area.answer", "methods.area.verdict", "methods.sides.answer",
      "methods.sides.verdict"}},
    {"back_out_to_the_record", {"a.b", "a.c", "d", "e.f.g", "h"}},
    {"names_that_share_a_prefix", {"ab.c", "a.c", "a.b.c", "a.bc", "abc"}},
    {"deep_then_shallow", {"a.b.c.d", "a.e", "f"}},
};

class StreamJsonTest : public testing::TestWithParam<PathsCase> {};

// Each record's line is JSON, and the object that the rows' JSON writer makes of the same paths.
TEST_P(StreamJsonTest, RecordsAreTheObjectsOfTheirPaths)
{
    const std::vector<std::string>& paths = GetParam().paths;
    const cli::StreamWriter<Record> writer(StreamColumns(paths), OutputFormat::Jsonl);
    std::vector<Column<Record>> columns;
    for (std::size_t i = 0; i < paths.size(); ++i)
        columns.push_back({"", "", [i](const Record& r) { return Cell{r[i], ""}; }, cli::kRight, paths[i]});
    for (const Record& record : {Record(paths.size(), "x"), Record(paths.size(), "\"quoted\"\n")}) {
        std::string line;
        writer.Append(record, line);
        ASSERT_TRUE(line.ends_with("}\n")) << line;
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        EXPECT_EQ(nlohmann::json::parse(line), cli::JsonRow<Record>(columns, record)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, StreamJsonTest, testing::ValuesIn(kPaths),
                         [](const auto& row) { return std::string(row.param.name); });

// Columns that write their plain values in place give the very lines that appending them gives,
// for every path plan and for CSV as for JSON, a number's column beside words'.
TEST_P(StreamJsonTest, LinesBuiltInPlaceAreTheLinesAppended)
{
    const std::vector<std::string>& paths = GetParam().paths;
    // Written in place; and, one column not plain, appended column by column, the others by
    // their `write` alone.
    std::vector<cli::StreamColumn<Record>> appended = StreamColumns(paths), inPlace = StreamColumns(paths),
                                           byWrite = StreamColumns(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        appended[i].plain = inPlace[i].plain = byWrite[i].plain = true;
        appended[i].quoted = inPlace[i].quoted = byWrite[i].quoted = i != 0; // the first a number
        inPlace[i].write =
            byWrite[i].write = [](char* at, const Record& r, std::size_t k) { return cli::Put(at, r[k]); };
        if (i > 0)
            byWrite[i].value = nullptr;
    }
    byWrite[0].plain = false;
    Record record;
    for (std::size_t i = 0; i < paths.size(); ++i)
        record.push_back(i == 0 ? "42" : std::string(i, 'w'));
    for (const OutputFormat format : {OutputFormat::Csv, OutputFormat::Jsonl}) {
        std::string slow, fast, written;
        cli::StreamWriter<Record>(appended, format).Append(record, slow);
        cli::StreamWriter<Record>(inPlace, format).Append(record, fast);
        cli::StreamWriter<Record>(byWrite, format).Append(record, written);
        EXPECT_EQ(fast, slow);
        EXPECT_EQ(written, slow);
        EXPECT_FALSE(fast.empty());
    }
}

TEST(StreamMarkdown, HeadingsSeparatorAndRowsAsTheTablesWriterMakesThem)
{
    const cli::StreamWriter<Record> writer(StreamColumns({"a", "b", "c"}), OutputFormat::Markdown);
    std::string text = writer.Header();
    writer.Append({"1", "x|y", "z"}, text);
    writer.Append({"22", "", "w"}, text);
    const std::vector<MarkdownTable> tables = Tables(text);
    ASSERT_EQ(tables.size(), 1u);
    ExpectWellFormed(tables[0], "stream");
    EXPECT_EQ(tables[0].separator, (std::vector<std::string>{"---:", ":---", ":---"}));
    EXPECT_EQ(tables[0].rows.at(0), (std::vector<std::string>{"1", "x|y", "z"}));
}

// --- Every command --------------------------------------------------------------------------------

// The choices of each command's --format, as the parser lists them (and completion offers them).
std::map<std::string, std::set<std::string>> FormatChoices()
{
    CLI::App app;
    const auto runs = cli::BuildApp(app);
    std::map<std::string, std::set<std::string>> choices;
    for (const CLI::App* command : app.get_subcommands({})) {
        const CLI::Option* format = command->get_option_no_throw("--format");
        if (!format)
            continue;
        const std::string type = format->get_type_name();
        const std::size_t open = type.find('{');
        std::istringstream names(type.substr(open + 1, type.find('}') - open - 1));
        for (std::string name; std::getline(names, name, ',');)
            choices[command->get_name()].insert(name);
    }
    return choices;
}

TEST(EveryCommand, ThatOffersTheTableOffersMarkdown)
{
    const auto choices = FormatChoices();
    ASSERT_FALSE(choices.empty());
    for (const auto& [command, names] : choices) {
        if (names.contains("table")) {
            EXPECT_TRUE(names.contains("markdown")) << command;
        }
    }
}

// A command's output in each format, from one run or from runs that must agree: where `timed`,
// each run times anew and only the shape and the rows' number are compared.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    bool csv = true;
    bool timed = false;
};

std::string TestFile(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("trilab-markdown-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// Files the cases read: a few cases for check --input, a mesh, and two saved runs of bench.
void WriteInputs()
{
    static bool written = false;
    if (written)
        return;
    written = true;
    std::ofstream(TestFile("cases.txt")) << "0 0 10 0 0 10 3 3\n0 0 1 0 0 1 0.1 0.9\n0 0 0 0 0 0 0 0\n"
                                            "0 0 10 0 0 10 10 0\n";
    std::ofstream(TestFile("mesh.obj")) << "v 0 0\nv 10 0\nv 10 10\nv 0 10\nf 1 2 3\nf 1 3 4\n";
    for (const char* name : {"old.json", "new.json"})
        std::ofstream(TestFile(name))
            << Cli({"bench", "--triangle", "0", "0", "10", "0", "0", "10", "--point", "3", "3", "--checks",
                    "200", "--repetitions", "3", "--methods", "area,exact", "--format", "json"})
                   .out;
}

std::vector<CommandCase> CommandCases()
{
    return {
        {"agree", {"agree", "--triangles", "20", "--points", "10"}},
        {"bench",
         {"bench", "--triangle", "0", "0", "10", "0", "0", "10", "--point", "0.1", "0.9", "--checks", "200",
          "--repetitions", "3"},
         true,
         true},
        {"bench_compare", {"bench", "--compare", TestFile("old.json"), TestFile("new.json")}},
        {"study",
         {"study", "--classes", "pixel,seam", "--cases", "10", "--timed-cases", "2", "--repetitions", "2",
          "--methods", "area,exact,boost-within"},
         true,
         true},
        {"study_compare",
         {"study", "--compare", TRILAB_TEST_DATA "/study-before.json", TRILAB_TEST_DATA "/study-after.json"}},
        {"check", {"check", "0", "0", "1", "0", "0", "1", "0.1", "0.9"}, false},
        {"check_input", {"check", "--input", TestFile("cases.txt"), "--methods", "area,exact,boost-within"}},
        {"map", {"map", "0", "0", "6", "0", "0", "6", "-o", TestFile("map.png")}},
        {"map_mesh", {"map", "--mesh", TestFile("mesh.obj"), "-o", TestFile("mesh.png")}},
        {"seams", {"seams", TestFile("mesh.obj"), "--points", "60"}},
    };
}

class CommandMarkdownTest : public testing::TestWithParam<CommandCase> {};

std::string Output(const CommandCase& c, const std::string& format)
{
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--format", format});
    const testing_support::CliRun run = Cli(args);
    EXPECT_EQ(run.status, 0) << format << ": " << run.err;
    return run.out;
}

// Markdown's tables are well formed; the first table's rows (and those of the tables that repeat
// its headings) are CSV's rows, the integers they show among each row's fields; and every row
// holds the text of the table's line, padded apart.
TEST_P(CommandMarkdownTest, HoldsTheRowsAndValuesOfCsvAndTheTablesText)
{
    WriteInputs();
    const CommandCase& c = GetParam();
    const std::string markdown = Output(c, "markdown");
    const std::vector<MarkdownTable> tables = Tables(markdown);
    ASSERT_FALSE(tables.empty()) << markdown;
    for (const MarkdownTable& table : tables)
        ExpectWellFormed(table, c.name);
    std::vector<std::vector<std::string>> rows;
    for (const MarkdownTable& table : tables)
        if (table.headings == tables[0].headings)
            rows.insert(rows.end(), table.rows.begin(), table.rows.end());
    if (c.csv) {
        std::vector<std::string> csv = Lines(Output(c, "csv"));
        ASSERT_FALSE(csv.empty());
        csv.erase(csv.begin()); // the keys
        ASSERT_EQ(rows.size(), csv.size()) << markdown;
        for (std::size_t r = 0; r < rows.size() && !c.timed; ++r) {
            std::vector<std::string> fields;
            std::istringstream line(csv[r]);
            for (std::string field; std::getline(line, field, ',');)
                fields.push_back(field);
            for (const std::string& cell : rows[r])
                if (!cell.empty() && cell.find_first_not_of("0123456789") == std::string::npos) {
                    EXPECT_NE(std::find(fields.begin(), fields.end(), cell), fields.end())
                        << c.name << ": " << cell << " is not in " << csv[r];
                }
        }
    }
    if (c.timed)
        return;
    const std::vector<std::string> table = Lines(Output(c, "table"));
    std::size_t at = 0;
    for (const MarkdownTable& markdownTable : tables)
        for (const std::vector<std::string>& row : markdownTable.rows) {
            std::string joined;
            for (const std::string& cell : row)
                joined += cell;
            while (at < table.size() && Unspaced(table[at]) != Unspaced(joined))
                ++at;
            EXPECT_LT(at, table.size()) << c.name << ": no line of the table holds " << joined;
            at = std::min(at + 1, table.size());
        }
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandMarkdownTest, testing::ValuesIn(CommandCases()),
                         [](const auto& row) { return std::string(row.param.name); });

// The cases above reach every command whose --format offers Markdown.
TEST(EveryCommand, WithMarkdownHasACaseAbove)
{
    std::set<std::string> covered;
    for (const CommandCase& c : CommandCases())
        covered.insert(c.args.at(0));
    for (const auto& [command, names] : FormatChoices()) {
        if (names.contains("markdown")) {
            EXPECT_TRUE(covered.contains(command)) << command;
        }
    }
}

} // namespace

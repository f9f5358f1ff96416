// check --input: a file's cases give what check gives each on its command line, in the order
// read whatever the number of threads; a regular file's bad record stops the run before it
// starts; --skip-invalid counts such records.

#include "CliRun.h"
#include "analysis/CaseRun.h"
#include "cases/CaseReader.h"
#include "commands/CheckInput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;
using testing_support::Lines;

// Binary mode keeps each "\n" a single byte on every platform. The stream is a temporary, closed
// at the end of its statement, so the text is on disk before the path is returned. A second call
// with the same name overwrites the first file, hence a name of its own for each use.
std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Splits at runs of white space; a blank line gives an empty vector.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// check --format json's answer in the words --format jsonl uses.
std::string AnswerKey(const nlohmann::json& method)
{
    const std::string answer = method["answer"];
    if (answer == "inside" || answer == "outside")
        return answer;
    if (answer == "library error")
        return "library_error";
    // Only the phrase "division by zero" is looked for, so whatever words surround it do not
    // matter. Any other text that reaches this line counts as an invalid operation.
    return answer.find("division by zero") != std::string::npos ? "division_by_zero" : "invalid_operation";
}

// Every hard case of the tests' data, read through --input, gets from every method the answer
// and the verdict that check gives the same eight numbers on its command line.
TEST(CheckInput, HardCasesGiveWhatCheckGivesEachOnItsCommandLine)
{
    const std::string path = std::string(TRILAB_TEST_DATA) + "/hard-cases.txt";
    const CliRun run = Cli({"check", "--input", path, "--format", "jsonl"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::ifstream file(path);
    std::vector<std::pair<int, std::vector<std::string>>> rows; // line number, numbers
    int number = 0;
    // The comma operator counts the line before testing it, so comments and blank lines are
    // numbered as well. A row after two comment lines gets 3, which is what the record's "line"
    // must say.
    for (std::string line; std::getline(file, line);)
        if (++number, !line.empty() && line[0] != '#')
            rows.emplace_back(number, Words(line));
    const std::vector<std::string> records = Lines(run.out);
    // An assertion and not an expectation, because the loop below indexes records by row.
    ASSERT_EQ(records.size(), rows.size() + 1) << "a record a row, and the summary";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const nlohmann::json record = nlohmann::json::parse(records[i]);
        EXPECT_EQ(record["line"], rows[i].first);
        std::vector<std::string> args = {"check", "--format", "json"};
        args.insert(args.end(), rows[i].second.begin(), rows[i].second.end());
        const CliRun one = Cli(args);
        ASSERT_EQ(one.status, 0) << one.err;
        const nlohmann::json single = nlohmann::json::parse(one.out);
        // The two formats differ in shape: jsonl gives the region directly as "exact", while json
        // nests it in an object. Likewise the methods are an object keyed by name in jsonl and a
        // list in json, so the loop walks the list and looks each name up.
        EXPECT_EQ(record["exact"], single["exact"]["region"]) << records[i];
        for (const nlohmann::json& m : single["methods"]) {
            const nlohmann::json& mine = record["methods"][m["name"].get<std::string>()];
            std::string verdict = m["verdict"];
            // json writes a verdict's words with spaces and jsonl with underscores, so the text is
            // converted before it is compared.
            std::replace(verdict.begin(), verdict.end(), ' ', '_');
            EXPECT_EQ(mine["answer"], AnswerKey(m)) << "line " << rows[i].first << ", " << m["name"];
            EXPECT_EQ(mine["verdict"], verdict) << "line " << rows[i].first << ", " << m["name"];
        }
    }
}

// A file of many cases, decimals, integers and one triangle's points, and the last line
// without its newline.
std::string ManyCases()
{
    // The seed is fixed, so within one build every call returns the same text and the tests that
    // use it see the same cases.
    std::mt19937_64 random(34);
    std::string text = "x1,y1,x2,y2,x3,y3,px,py\n";
    for (int i = 0; i < 30000; ++i) {
        // A whole number from -1000 to 1000.
        const auto n = [&] { return std::to_string(static_cast<int>(random() % 2001) - 1000); };
        // A decimal from -100 to 100 in steps of 0.01, written with an exponent: a draw of 11234
        // becomes 1234 and then "1234e-2", that is 12.34.
        const auto d = [&] { return std::to_string(static_cast<int>(random() % 20001) - 10000) + "e-2"; };
        // At i = 99 the point is (0.1, 0.9) against the edge x + y = 1: as doubles the two add up
        // to slightly more than 1, as floats to slightly less. At i = 199 the point (5, 5) is
        // exactly on x + y = 10. In the last branch the six empty fields keep the triangle of the
        // record before, which exists because i = 0 takes the branch that writes all eight
        // numbers.
        if (i % 100 == 99) // a decimal beyond an edge that float moves inside, and a point on an edge
            text += i % 200 == 99 ? "0,0,1,0,0,1,0.1,0.9\n" : "0,0,10,0,0,10,5,5\n";
        else if (i % 3 == 0)
            text += n() + "," + n() + "," + n() + "," + n() + "," + n() + "," + n() + "," + n() + "," + n() +
                    "\n";
        else if (i % 3 == 1)
            text += d() + "," + d() + "," + d() + "," + d() + "," + d() + "," + d() + "," + d() + "," + d() +
                    "\n";
        else
            text += ",,,,,," + d() + "," + n() + "\n";
    }
    // This closing record makes 30001 cases in all, one more than the loop writes.
    return text + "0,0,4,0,0,4,1,1";
}

TEST(CheckInput, SameOutputWhateverTheNumberOfThreads)
{
    const std::string path = WriteFile("many-cases.csv", ManyCases());
    // The run on one thread is the reference for its format, and the others must match it byte for
    // byte.
    for (const char* format : {"jsonl", "table", "csv"}) {
        const CliRun one = Cli({"check", "--input", path, "--format", format, "--threads", "1"});
        ASSERT_EQ(one.status, 0) << one.err;
        // 30001 cases and one header or summary line make 30002. The table is not held to this
        // count.
        if (std::string(format) != "table") {
            EXPECT_EQ(Lines(one.out).size(), 30002u)
                << format << ": a record a case, and a header or the summary";
        }
        for (const char* threads : {"2", "7", "16"}) {
            const CliRun many = Cli({"check", "--input", path, "--format", format, "--threads", threads});
            EXPECT_EQ(many.status, 0);
            // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both
            // outputs, tens of thousands of lines each.
            EXPECT_TRUE(many.out == one.out) << format << " on " << threads << " threads";
        }
    }
}

// The summary's counts are the records' own: each method's verdicts summed, in study's names.
TEST(CheckInput, SummaryCountsTheRecords)
{
    const std::string path = WriteFile("counted.csv", ManyCases());
    const CliRun run =
        Cli({"check", "--input", path, "--format", "jsonl", "--methods", "area,sides,lines,exact,double"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> records = Lines(run.out);
    const nlohmann::json summary = nlohmann::json::parse(records.back())["summary"];
    // The summary is the last line. It is parsed first and then removed, so that records holds
    // cases only and its size can be compared with the summary's counts.
    records.pop_back();
    EXPECT_EQ(summary["cases"], records.size());
    std::map<std::string, std::map<std::string, int>> counted;
    // Starts below any line number. The comparison is strict, which also rules out two records
    // with the same line: this file has one case a line.
    std::uint64_t lastLine = 0;
    for (const std::string& text : records) {
        const nlohmann::json record = nlohmann::json::parse(text);
        EXPECT_GT(record["line"].get<std::uint64_t>(), lastLine) << "in input order";
        lastLine = record["line"];
        for (const auto& [name, m] : record["methods"].items()) {
            const std::string verdict = m["verdict"];
            // An error is counted under its answer, such as "division_by_zero", because the
            // summary has a separate count for each kind of error and none for "error" as a whole.
            counted[name][verdict == "error" ? m["answer"].get<std::string>() : verdict]++;
        }
    }
    for (const nlohmann::json& m : summary["methods"]) {
        const auto& c = counted[m["name"].get<std::string>()];
        // A verdict that never occurred has no entry in the map and counts as 0.
        const auto count = [&](const char* key) { return c.contains(key) ? c.at(key) : 0; };
        EXPECT_EQ(m["right"], count("agrees")) << m["name"];
        // The records know only "disagrees", while the summary splits those cases into rounding
        // and boundary misses, so just the sum of the two can be compared.
        EXPECT_EQ(m["rounding"].get<int>() + m["boundary_misses"].get<int>(), count("disagrees"))
            << m["name"];
        EXPECT_EQ(m["division_by_zero"], count("division_by_zero")) << m["name"];
        EXPECT_EQ(m["input_rounding"], count("input_rounding")) << m["name"];
        EXPECT_EQ(m["points"], records.size());
    }
    // Without these three the comparisons above could all pass as 0 against 0.
    EXPECT_GT(counted["lines"]["division_by_zero"], 0) << "the file reaches an error";
    EXPECT_GT(counted["area"]["input_rounding"], 0) << "input rounding";
    EXPECT_GT(counted["sides"]["disagrees"], 0) << "and a wrong answer";
}

// A regular file is read through before any case runs: a bad record is a usage error naming
// the file, the line and the column, and nothing is written.
TEST(CheckInput, BadRecordInAFileExitsTwoBeforeAnyCase)
{
    const std::string path = WriteFile("cases.csv", "0,0,4,0,0,4,1,1\n0,0,4,0,0,4,1,1\n0,0,4,0,0,4,1,O.5\n");
    for (const char* format : {"table", "csv", "jsonl"}) {
        const CliRun run = Cli({"check", "--input", path, "--format", format});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "") << format;
        EXPECT_EQ(run.err, "trilab-cli: " + path + ":3:15: 'O.5' is not a number\n");
    }
}

// A regular file whose cases would take more memory than is held is checked through before any
// case runs and then read again: the same records and the same first problem, wherever the
// bound falls.
TEST(CheckInput, AFileBeyondTheHeldCasesReadsTheSame)
{
    std::string text = "X1,Y1,X2,Y2,X3,Y3,PX,PY\n";
    // Every ninth record, from i = 0, brings a new triangle and the others keep it. A second
    // reading must therefore carry the triangle along just as the first does, wherever the bound
    // falls.
    for (int i = 0; i < 40; ++i)
        text += i % 9 == 0 ? "0.5,0.25,10.75,3.5,2.125,9.5," + std::to_string(i % 11) + ".5,3\n"
                           : ",,,,,,0." + std::to_string(i) + "," + std::to_string(i % 7) + "\n";
    const std::string good = WriteFile("held.csv", text);
    const std::string bad = WriteFile("held-bad.csv", text + ",,,,,,1,2,3\n" + text);
    // Calls the command's function directly so that heldBytes can be set, and packs the result as
    // a CliRun to be compared like any other run.
    const auto run = [](const std::string& path, std::size_t heldBytes) {
        cli::CheckInputArgs args;
        args.input = path;
        args.threads = "2";
        args.heldBytes = heldBytes;
        std::ostringstream out, err;
        const int status = cli::CheckInputRun(args, "area,lines,exact", cli::OutputFormat::Csv, {out, err});
        return CliRun{status, out.str(), err.str()};
    };
    // With a bound of 1 GiB this small file is well within what may be held, so this run is the
    // reference for the smaller bounds.
    const CliRun whole = run(good, std::size_t{1} << 30);
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_EQ(Lines(whole.out).size(), 41u);
    const CliRun wholeBad = run(bad, std::size_t{1} << 30);
    EXPECT_EQ(wholeBad.status, 2);
    EXPECT_EQ(wholeBad.out, "");
    EXPECT_EQ(wholeBad.err,
              "trilab-cli: " + bad + ":42:11: expected 8 numbers (X1 Y1 X2 Y2 X3 Y3 PX PY), found 9\n");
    // The bounds run from nothing held to 5000 bytes and include neighbours such as 80 and 81,
    // since one byte more or less must not show in the output, the status or the error.
    for (const std::size_t bytes : {0u, 80u, 81u, 100u, 500u, 1000u, 2000u, 3239u, 3240u, 5000u}) {
        const CliRun a = run(good, bytes);
        EXPECT_EQ(a.status, 0) << bytes << " bytes held: " << a.err;
        EXPECT_EQ(a.out, whole.out) << bytes << " bytes held";
        EXPECT_EQ(a.err, "");
        const CliRun b = run(bad, bytes);
        EXPECT_EQ(b.status, 2) << bytes << " bytes held";
        EXPECT_EQ(b.out, "") << bytes << " bytes held";
        EXPECT_EQ(b.err, wholeBad.err) << bytes << " bytes held";
    }
}

// Runs of one triangle are checked together; every case must get what it gets checked alone:
// the exact answer, each method's answer and whether float(x) moved it, for triangles of doubles
// and of integers, degenerate ones too, at points on and about their edges.
TEST(CheckInput, RunsOfOneTriangleGetWhatEachCaseGetsAlone)
{
    // Each row is x1, y1, x2, y2, x3, y3. The third triangle has its vertices on the line y = x
    // and the last is a single point. 16777217 is 2^24 + 1, the first positive integer that a
    // float cannot hold; it rounds to 16777216.
    const std::vector<std::array<double, 6>> triangles = {{0.1, 0.2, 10.3, 0.7, 3.3, 9.9},
                                                          {-0.0, 0.0, 1e30, 1, 2, 1e-30},
                                                          {0.1, 0.1, 0.3, 0.3, 0.2, 0.2},
                                                          {16777217, 0, 0, 16777217, -16777217, -3},
                                                          {0, 0, 4, 0, 0, 4},
                                                          {5, 5, 5, 5, 5, 5}};
    std::mt19937_64 random(20270103);
    std::string text;
    // to_chars without a format writes the shortest text that reads back as the same double, so
    // passing the values through text changes none of them. 64 characters are more than that form
    // ever needs.
    const auto shortest = [](double value) {
        char digits[64];
        return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    for (const std::array<double, 6>& t : triangles) {
        // The triangle is written out once, with the point (0, 0). The 300 records after it leave
        // it blank, which makes a run of 301 cases.
        for (std::size_t k = 0; k < 6; ++k)
            text += shortest(t[k]) + ",";
        text += "0,0\n";
        for (int i = 0; i < 300; ++i) {
            // b is one or two places after a, modulo 3, so it is never a itself: for a = 2 it is 0
            // or 1.
            const std::size_t a = random() % 3, b = (a + 1 + random() % 2) % 3;
            // s = 0 puts the point on vertex a. Otherwise s goes from 0 to 1 in steps of 1/999,
            // both ends included, and the point falls on the edge from a to b, up to rounding.
            const double s = i % 3 == 0 ? 0 : static_cast<double>(random() % 1000) / 999;
            double x = t[2 * a] + s * (t[2 * b] - t[2 * a]),
                   y = t[2 * a + 1] + s * (t[2 * b + 1] - t[2 * a + 1]);
            // Each coordinate moves by a whole number from -3 to 3, which may be 0.
            if (i % 5 == 0) { // off the edge, by a little
                x += static_cast<double>(random() % 7) - 3;
                y -= static_cast<double>(random() % 7) - 3;
            }
            if (i % 2 == 0) { // an integer point: in the integer triangle, check's integer run
                x = std::round(x);
                y = std::round(y);
            }
            text += ",,,,,," + shortest(x) + "," + shortest(y) + "\n";
        }
    }
    cases::CaseReader reader(cases::TextSource(text), std::nullopt);
    analysis::CaseRunOptions options;
    for (const analysis::Method& m : analysis::AllMethods())
        options.methods.push_back(&m);
    options.threads = 2;
    // Smaller than the 301 cases of one triangle, so a run of one triangle cannot fit in a single
    // batch and has to be continued in the next.
    options.batchCases = 256;
    // These are plain integers changed inside the callback, so the callback must not run on two
    // threads at once.
    std::size_t checked = 0, integers = 0, moved = 0;
    const analysis::CaseRunResult result = analysis::RunCases(
        reader, options, [](analysis::CaseBatch&) {},
        [&](const analysis::CaseBatch& batch) {
            const std::size_t k = options.methods.size();
            // A batch keeps its answers in one flat list, k for each case in the order of
            // options.methods: with k = 3, method 1 of case 2 is at 2 * 3 + 1 = 7.
            for (std::size_t i = 0; i < batch.cases.size(); ++i) {
                geometry::ExactAnswer exact;
                std::vector<analysis::Answer> answers(k);
                bool alone = false;
                // The same case checked by itself. CheckCase fills exact, answers and alone, which
                // are fresh for every case so that nothing carries over from the one before.
                analysis::CheckCase(batch.cases[i], options.methods, exact, answers, alone);
                const std::string line = "line " + std::to_string(batch.cases[i].line);
                EXPECT_EQ(batch.exact[i].region, exact.region) << line;
                EXPECT_EQ(batch.exact[i].shape, exact.shape) << line;
                EXPECT_EQ(batch.moved[i] != 0, alone) << line;
                for (std::size_t m = 0; m < k; ++m)
                    EXPECT_EQ(batch.answers[i * k + m], answers[m])
                        << line << ", " << options.methods[m]->name;
                ++checked;
                integers += batch.cases[i].integers;
                moved += alone;
            }
            return true;
        });
    EXPECT_EQ(result.cases, 6 * 301);
    // The run's own count and the number of cases the callback saw must both be 6 * 301 = 1806;
    // otherwise cases could be dropped without any comparison failing.
    EXPECT_EQ(checked, 6u * 301);
    // Of 1806 cases, more than 300 must be integer cases and at least 307 must not, so the
    // comparisons cover both kinds.
    EXPECT_GT(integers, 300u) << "integer runs";
    EXPECT_LT(integers, 1500u) << "and runs of doubles";
    EXPECT_GT(moved, 0u) << "points that float(x) moves";
}

TEST(CheckInput, SkipInvalidCountsTheBadRecordsAndNamesTheFirst)
{
    const std::string path = WriteFile(
        "skipped.txt", "0 0 4 0 0 4 1 1\n0 0 4 0 0 4 1 nan\n0 0 4 0 0 4 2 1\n0 0 4\n0 0 4 0 0 4 3 0\n");
    const CliRun run =
        Cli({"check", "--input", path, "--skip-invalid", "--format", "jsonl", "--methods", "exact"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> records = Lines(run.out);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(nlohmann::json::parse(records[2])["line"], 5);
    const nlohmann::json summary = nlohmann::json::parse(records[3])["summary"];
    EXPECT_EQ(summary["cases"], 3);
    EXPECT_EQ(summary["invalid"], 2);
    EXPECT_EQ(summary["first_invalid_line"], 2);
    const CliRun table = Cli({"check", "--input", path, "--skip-invalid", "--methods", "exact"});
    EXPECT_NE(table.out.find(": 3 cases; 2 invalid records skipped, the first at line 2\n"),
              std::string::npos)
        << table.out;
}

TEST(CheckInput, WktAndRowsGiveTheSameRecords)
{
    const std::string rows =
        WriteFile("same.txt", "0 0 8 0 0 8 1 1\n,,,,,,4,4\n,,,,,,0.1,9\n0 0 -4 0 0 4 -1 1\n");
    const std::string wkt =
        WriteFile("same.wkt", "POLYGON ((0 0, 8 0, 0 8, 0 0)) POINT (1 1)\nMULTIPOINT ((4 4), (0.1 9))\n"
                              "GEOMETRYCOLLECTION (POLYGON ((0 0, -4 0, 0 4, 0 0)), POINT (-1 1))\n");
    const CliRun a = Cli({"check", "--input", rows, "--format", "csv"});
    const CliRun b = Cli({"check", "--input", wkt, "--format", "csv", "--input-format", "wkt"});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // The lines differ (two points share one WKT line); the rest of every record is the same.
    const auto rest = [](const std::string& text) {
        std::vector<std::string> out;
        // Cuts everything before the first comma, which is the line number, from the header and
        // from each record.
        for (const std::string& line : Lines(text))
            out.push_back(line.substr(line.find(',')));
        return out;
    };
    EXPECT_EQ(rest(a.out), rest(b.out));
    EXPECT_EQ(Lines(b.out)[3].substr(0, 2), "2,");
}

// Here args is the whole command line, "check" included, and message leaves out the "trilab-cli: "
// that the test adds.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

// The input "x" stands beside a second mistake in the options, and the message expected is about
// the options, so that conflict must be reported ahead of any trouble with opening x. MissingFile
// also contains the system's own text for a file that does not exist.
const UsageCase kUsageCases[] = {
    {"InputAndCoordinates",
     {"check", "--input", "x", "0", "0", "1", "0", "0", "1", "0", "0"},
     "check: --input or 8 coordinates, not both"},
    {"CsvWithoutInput",
     {"check", "0", "0", "1", "0", "0", "1", "0", "0", "--format", "csv"},
     "check: --format csv is for --input"},
    {"JsonWithInput",
     {"check", "--input", "x", "--format", "json"},
     "check: --input writes table, csv, jsonl or markdown, without --explain"},
    {"ExplainWithMarkdown",
     {"check", "0", "0", "1", "0", "0", "1", "0", "0", "--explain", "--format", "markdown"},
     "check: --explain is for the table, not --format markdown"},
    {"ExplainWithJson",
     {"check", "0", "0", "1", "0", "0", "1", "0", "0", "--explain", "--format", "json"},
     "check: --explain is for the table, not --format json"},
    {"InputFormatWithoutInput",
     {"check", "0", "0", "1", "0", "0", "1", "0", "0", "--input-format", "wkt"},
     "--input-format requires --input"},
    {"MissingFile",
     {"check", "--input", "/nonexistent/cases.csv"},
     "check: --input: cannot open /nonexistent/cases.csv: No such file or directory"},
    {"Directory", {"check", "--input", "/"}, "check: --input: / is a directory"},
    {"NoCoordinates", {"check"}, "check: expected 8 coordinates, or --input FILE"},
};

class CheckInputUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CheckInputUsage, ExitTwoWithOneLine)
{
    const CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Only the first line of the error output is compared. If it has no newline, find gives npos
    // and substr takes the whole text.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "trilab-cli: " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckInputUsage, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

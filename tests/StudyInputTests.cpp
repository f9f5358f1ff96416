// study --input and report --input: a user's cases are a class of their own, counted by the
// same rules as check --input counts them, placed first, and their examples reproduce.

#include "CliRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

// Binary mode keeps each newline as one byte on every platform. The stream is a temporary, closed
// at the end of its statement, so the file is complete before the path is returned. A second call
// with the same name replaces the file.
std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Triangles with several points each and some with one; integers alone, or decimals too, with
// points on edges and at vertices, where the tests go wrong.
std::string Cases(bool integers)
{
    std::mt19937_64 random(4);
    // The remainder is 0 to 200, so the result is -100 to 100. The cast comes before the
    // subtraction because the generator's numbers are unsigned and would wrap below zero.
    const auto n = [&] { return std::to_string(static_cast<int>(random() % 201) - 100); };
    // Tenths from -100 to 100: a draw of 1137 gives "137e-1", which is 13.7 and has no exact
    // double.
    const auto d = [&] { return std::to_string(static_cast<int>(random() % 2001) - 1000) + "e-1"; };
    const auto x = [&] { return integers ? n() : d(); };
    std::string text = "# a user's cases\n";
    for (int t = 0; t < 300; ++t) {
        text +=
            x() + "," + x() + "," + x() + "," + x() + "," + x() + "," + x() + "," + x() + "," + x() + "\n";
        // Six empty fields keep the triangle of the line before and give another point for it. The
        // bound is drawn anew on each pass and is at most 11, so no triangle gets more than eleven
        // such lines.
        for (int p = 0; p < static_cast<int>(random() % 12); ++p)
            text += ",,,,,," + x() + "," + x() + "\n";
        // With integers, (5,5) is on the hypotenuse x + y = 10 and (0,10) is a vertex. With
        // decimals, (0.1,0.9) and (1,0.1) are on an edge as written, but 0.1, 0.3 and 0.9 are not
        // exact as doubles, so the values read may lie slightly off it.
        text += integers ? "0,0,10,0,0,10,5,5\n0,0,10,0,0,10,0,10\n"
                         : "0,0,1,0,0,1,0.1,0.9\n0,0,3,0.3,0,1,1,0.1\n";
    }
    return text;
}

nlohmann::json Json(const CliRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

// The last record of JSON Lines: check --input's summary.
nlohmann::json LastRecord(const CliRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    // The search starts before the final newline, so it finds the one that ends the record before:
    // in "{a}\n{b}\n" it starts at 6, finds 3 and takes the text from 4. With a single record it
    // finds nothing, and npos + 1 wraps to 0, which takes the whole output.
    return nlohmann::json::parse(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1));
}

// The parameter is true for a file of integers and false for one with decimals.
class StudyInput : public testing::TestWithParam<bool> {};

// Each method's counts on the user's class are the ones check --input gives the same file.
TEST_P(StudyInput, CountsAsCheckInputCountsTheSameFile)
{
    // Each instance has its own file name, so the two can run at once without overwriting each
    // other's cases.
    const std::string path =
        WriteFile(GetParam() ? "user-integers.csv" : "user-doubles.csv", Cases(GetParam()));
    // With the drawn classes turned off, the user's class is the one block of the result.
    const CliRun studied = Cli({"study", "--input", path, "--input-name", "mine", "--classes", "none",
                                "--timed-cases", "4", "--repetitions", "1", "--format", "json"});
    ASSERT_EQ(studied.status, 0) << studied.err;
    const nlohmann::json study = nlohmann::json::parse(studied.out);
    ASSERT_EQ(study["classes"].size(), 1u);
    const nlohmann::json& block = study["classes"][0];
    EXPECT_EQ(block["class"], "mine");
    EXPECT_NE(block["description"].get<std::string>().find(GetParam() ? "32-bit integers" : "doubles"),
              std::string::npos);
    const nlohmann::json summary =
        LastRecord(Cli({"check", "--input", path, "--format", "jsonl"}))["summary"];
    EXPECT_EQ(block["input"]["points"], summary["cases"]);
    // Counts the rows that found their namesake in check's summary. Compared with the summary's
    // size at the end, it makes a method absent from the study fail instead of being passed over.
    std::size_t compared = 0;
    for (const nlohmann::json& row : block["methods"]) {
        if (row["method"] == "loop")
            continue;
        for (const nlohmann::json& m : summary["methods"]) {
            if (m["name"] != row["method"])
                continue;
            ++compared;
            for (const char* key : {"points", "right", "rounding", "boundary_misses", "division_by_zero",
                                    "invalid_operation", "library_error", "input_rounding"})
                EXPECT_EQ(row[key], m[key]) << row["method"] << " " << key;
        }
        for (const nlohmann::json& e : row["examples"]) {
            std::istringstream words(e["check"].get<std::string>());
            std::vector<std::string> args;
            for (std::string w; words >> w;)
                args.push_back(w);
            // The program's name goes, and the format is put before the "--" that opens the
            // numbers.
            args.erase(args.begin());
            args.insert(args.begin() + 1, {"--format", "json"});
            const nlohmann::json check = Json(Cli(args));
            EXPECT_EQ(check["methods"][0]["answer"], e["answer"]) << e["check"];
            EXPECT_EQ(check["exact"]["region"], e["exact"]) << e["check"];
        }
    }
    EXPECT_EQ(compared, summary["methods"].size());
}

INSTANTIATE_TEST_SUITE_P(Files, StudyInput, testing::Bool(), [](const testing::TestParamInfo<bool>& row) {
    return std::string(row.param ? "Integers" : "Doubles");
});

TEST(StudyInput, ComesFirstBesideTheDrawnClasses)
{
    const std::string path = WriteFile("first.txt", "0 0 4 0 0 4 1 1\n");
    const nlohmann::json study =
        Json(Cli({"study", "--input", path, "--classes", "pixel,decimal", "--cases", "20", "--timed-cases",
                  "2", "--repetitions", "1", "--format", "json", "--methods", "area,exact"}));
    ASSERT_EQ(study["classes"].size(), 3u);
    EXPECT_EQ(study["classes"][0]["class"], "first.txt") << "named after the file";
    EXPECT_EQ(study["classes"][1]["class"], "pixel");
    EXPECT_FALSE(study["classes"][1].contains("input"));
    // The recorded command line puts --classes before --input, although the call above gives them
    // the other way round.
    EXPECT_NE(study["command_line"].get<std::string>().find(" --classes pixel,decimal --input "),
              std::string::npos)
        << study["command_line"];
}

TEST(ReportInput, TheSummaryNamesTheUsersClassFirst)
{
    // The directory and the report in it are deleted when this object goes out of scope, so the
    // page is read while it is still alive.
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("report.html")).toStdString();
    const std::string path = WriteFile("report-cases.txt", "0 0 4 0 0 4 1 1\n,,,,,,2,2\n");
    const CliRun run =
        Cli({"report", "--input", path, "--input-name", "survey", "--classes", "pixel", "--cases", "20",
             "--timed-cases", "2", "--repetitions", "1", "--methods", "area,exact", "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(file);
    std::stringstream page;
    page << in.rdbuf();
    const std::string html = page.str();
    const std::size_t summary = html.find("<section id=\"summary\">");
    ASSERT_NE(summary, std::string::npos);
    // Both searches start at the summary, so a mention earlier in the page does not count. If
    // "survey" is missing its position is npos, the largest value, and the comparison fails.
    const std::size_t survey = html.find("survey", summary), pixel = html.find("pixel", summary);
    EXPECT_LT(survey, pixel);
    EXPECT_NE(html.find("id=\"class-survey\""), std::string::npos);
    // The opening counts the user's points as they are, not as a drawn class's cases.
    EXPECT_NE(html.find(": 2 points of survey, 20 cases of 8 points in each class drawn, seed 1,"),
              std::string::npos);
}

struct BadStudyInput {
    const char* name;
    std::string text; // the file's
    std::vector<std::string> args;
    std::string message;
};

class StudyInputUsage : public testing::TestWithParam<BadStudyInput> {};

TEST_P(StudyInputUsage, ExitTwoBeforeAnyWork)
{
    const std::string path = WriteFile(std::string(GetParam().name) + ".txt", GetParam().text);
    std::vector<std::string> args = {"study", "--input", path};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    std::string message = GetParam().message;
    // The path depends on the machine's temporary directory, so the table writes FILE and the
    // first one in the message is replaced here.
    if (const std::size_t at = message.find("FILE"); at != std::string::npos)
        message.replace(at, 4, path);
    // Only the first line of the error output is compared; lines after it may change freely.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "trilab-cli: " + message);
}

const BadStudyInput kBadStudyInputs[] = {
    {"BadRecord", "0 0 4 0 0 4 1 1\n0 0 4 0 0 4 1 O.5\n", {}, "FILE:2:15: 'O.5' is not a number"},
    {"NoCase", "# nothing\n", {}, "--input: FILE holds no case"},
    {"NameOfADrawnClass",
     "0 0 4 0 0 4 1 1\n",
     {"--input-name", "pixel"},
     "--input-name: pixel is the name of a class already: give another"},
    {"NameWithAComma",
     "0 0 4 0 0 4 1 1\n",
     {"--input-name", "a,b"},
     "--input-name: a,b cannot name a class: no commas, blanks, all or none"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StudyInputUsage, testing::ValuesIn(kBadStudyInputs),
                         [](const testing::TestParamInfo<BadStudyInput>& row) {
                             return std::string(row.param.name);
                         });

TEST(StudyInput, NoClassesNeedsAnInput)
{
    // "none" is accepted beside --input, as the tests above use it; alone it leaves nothing to
    // study.
    const CliRun run = Cli({"study", "--classes", "none"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "trilab-cli: --classes none leaves no class: give --input FILE");
}

} // namespace

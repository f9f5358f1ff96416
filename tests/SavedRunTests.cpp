// Saved runs given to bench --compare and study --compare by someone who means harm: each is
// refused at once, in one line naming the file, before anything is timed.

#include "CliRun.h"
#include "analysis/InputClasses.h"
#include "analysis/Methods.h"
#include "saved/CompareRuns.h"
#include "saved/SavedRuns.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

// Reserving the full size first keeps the inputs of many megabytes from being copied again and
// again as they grow.
std::string Repeat(std::string_view text, std::size_t times)
{
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// The depth counts arrays only: Nested(3) is [[[1]]], and the number inside adds no level.
std::string Nested(std::size_t depth)
{
    return Repeat("[", depth) + "1" + Repeat("]", depth);
}

// A bench run's rows as its JSON holds them.
std::string BenchRun(const std::string& rows, const std::string& extra = "")
{
    // `extra` goes in as raw JSON text, so it must bring its own trailing comma. It may also
    // repeat a key written before it, which is how the table below puts a deeply nested value
    // under "triangle".
    return R"({"triangle": [10, 10, 200, 50, 60, 180], "checks": 1000, )" + extra + R"("methods": [)" + rows +
           "]}";
}

// The method name is escaped by the JSON library, so a test can pass commas, line breaks or
// control characters and still get well-formed JSON. `samples` is pasted in unchanged and must
// already be a JSON array.
std::string BenchRow(const std::string& method, const std::string& samples = "[10, 11, 12]")
{
    return R"({"method": )" + nlohmann::json(method).dump() + R"(, "samples_ns": )" + samples + "}";
}

std::string StudyRun(const std::string& classes, const std::string& extra = "")
{
    return R"({"seed": 1, "timed_cases": 256, )" + extra + R"("classes": [)" + classes + "]}";
}

// Unlike the method in BenchRow, the class name is not escaped here, so it must hold no quotes,
// backslashes or control characters.
std::string StudyClass(const std::string& name, const std::string& rows)
{
    return R"({"class": ")" + name + R"(", "methods": [)" + rows + "]}";
}

// Joins row(0) to row(count - 1) with commas between them and none at the end, so the result fits
// between brackets even for a count of zero, where it is empty.
std::string Rows(std::size_t count, const std::function<std::string(std::size_t)>& row)
{
    std::string rows;
    for (std::size_t i = 0; i < count; ++i)
        rows += (i ? ", " : "") + row(i);
    return rows;
}

struct HostileRun {
    const char* name;
    const char* command; // "bench" or "study"
    // A function instead of the text itself, so that a file of up to fifty megabytes is built when
    // its own test runs and does not stay in memory with the table.
    std::function<std::string()> file;
    const char* message; // in the one line of the error, after the file's name
};

// The rows reach different bounds and rules, and the message tells which one stopped the file. A
// million points of two numbers are three million values; 50u << 20 is 52,428,800 spaces, which
// JSON allows after the object, so size is all that is wrong there. The name with an escape
// sequence must come out in written form, \x1B and \n, since a raw line break would split the
// one-line error.
const HostileRun kHostileRuns[] = {
    {"bench_triangle_nested_200000_deep", "bench",
     [] { return BenchRun(BenchRow("area"), R"("triangle": )" + Nested(200'000) + ", "); },
     "nests values deeper than a saved run does"},
    {"study_seed_nested_200000_deep", "study",
     [] { return StudyRun(StudyClass("pixel", BenchRow("area")), R"("seed": )" + Nested(200'000) + ", "); },
     "nests values deeper than a saved run does"},
    {"millions_of_empty_objects", "bench", [] { return BenchRun(Repeat("{}, ", 2'000'000) + "{}"); },
     "holds more values than a saved run can"},
    {"thousands_of_rows", "bench",
     [] {
         // All 5000 names are unknown and different, and the expected message quotes the first,
         // m0.
         return BenchRun(
             Rows(5000, [](std::size_t i) { return BenchRow(std::string("m").append(std::to_string(i))); }));
     },
     "unknown method 'm0'"},
    {"bench_method_twice", "bench", [] { return BenchRun(BenchRow("area") + ", " + BenchRow("area")); },
     "area is timed twice"},
    {"bench_method_twice_apart", "bench",
     [] { return BenchRun(BenchRow("area") + ", " + BenchRow("loop") + ", " + BenchRow("area")); },
     "area is timed twice"},
    {"study_method_twice_apart", "study",
     [] {
         // The second pixel class stands apart from the first, so comparing neighbours would not
         // find the repeat. The area row under random is no repeat, because a study row is known
         // by class and method together.
         return StudyRun(StudyClass("pixel", BenchRow("area")) + ", " +
                         StudyClass("random", BenchRow("area")) + ", " +
                         StudyClass("pixel", BenchRow("area")));
     },
     "pixel/area is timed twice"},
    {"study_class_twice", "study",
     [] {
         // Each class object taken alone is in order; the repeat shows only when rows are compared
         // across class objects.
         return StudyRun(StudyClass("pixel", BenchRow("area")) + ", " +
                         StudyClass("pixel", BenchRow("area")));
     },
     "pixel/area is timed twice"},
    {"name_with_a_comma", "bench", [] { return BenchRun(BenchRow("x,y")); }, "unknown method 'x,y'"},
    {"name_with_an_escape_sequence", "bench", [] { return BenchRun(BenchRow("\x1b[2J\nsides")); },
     "unknown method '\\x1B[2J\\nsides'"},
    {"unknown_class", "study", [] { return StudyRun(StudyClass("edge", BenchRow("area"))); },
     "unknown class 'edge'"},
    {"every_row_without_samples", "bench",
     [] { return BenchRun(BenchRow("area", "[]") + ", " + BenchRow("loop", "[]")); },
     "area's samples_ns is empty"},
    {"study_row_without_samples", "study",
     [] { return StudyRun(StudyClass("pixel", BenchRow("area", "[]"))); },
     "pixel/area's samples_ns is empty"},
    {"1001_samples", "bench",
     [] {
         // A thousand times "10, " and a last "10]" make 1001 samples, one past the most.
         std::string samples = "[";
         samples += Repeat("10, ", 1000);
         return BenchRun(BenchRow("area", samples + "10]"));
     },
     "area has more than 1000 samples, a run's most"},
    {"a_condition_of_the_wrong_shape", "bench",
     [] { return BenchRun(BenchRow("area"), R"("checks": {"a": 1}, )"); }, "its checks is malformed"},
    {"a_megabyte_cpu_model", "bench",
     [] {
         // 1 << 20 is 1,048,576 characters in a single string. It counts as one value, so a bound
         // on the number of values would let it through.
         return BenchRun(BenchRow("area"),
                         R"("environment": {"cpu": {"model": ")" + Repeat("x", 1 << 20) + "\"}}, ");
     },
     "holds a text longer than a saved run does"},
    {"a_million_points", "bench",
     [] { return BenchRun(BenchRow("area"), R"("points": [)" + Repeat("[1, 2], ", 999'999) + "[1, 2]], "); },
     "holds more values than a saved run can"},
    {"fifty_megabytes_of_spaces", "bench",
     [] { return BenchRun(BenchRow("area")) + std::string(50u << 20, ' '); },
     "is larger than a saved run can be"},
    {"thousands_of_warnings", "study",
     [] {
         // These 100,001 strings are fewer values than BenchsLargestRunReadsBack has accepted, so
         // it is the separate bound on warnings that must refuse them.
         return StudyRun(StudyClass("pixel", BenchRow("area")),
                         R"("warnings": [)" + Repeat("\"w\", ", 100'000) + "\"w\"], ");
     },
     "holds more warnings than a run gives"},
};

// A folder of saved runs for one test.
class SavedRunFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's folder.
        // Within one process the tests run one after another, and TearDown removes the folder
        // before the next SetUp makes it again.
        dir = std::filesystem::temp_directory_path() / ("trilab-saved-runs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = (dir / name).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the path is handed to a command. Binary mode writes the bytes
        // as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in testing::Test a second
// time, beside the one SavedRunFiles already derives from.
class HostileSavedRun : public SavedRunFiles, public testing::WithParamInterface<HostileRun> {};

// As the old run with nothing else asked, the command would time: the file must stop it first.
TEST_P(HostileSavedRun, IsAUsageErrorNamingTheFileBeforeAnyTiming)
{
    const HostileRun& row = GetParam();
    const std::string path = Write("hostile.json", row.file());
    const std::string command = row.command;
    const CliRun run = Cli({command, "--compare", path});
    EXPECT_EQ(run.status, 2);
    // Nothing on standard output shows that no part of a report was printed before the file was
    // refused.
    EXPECT_EQ(run.out, "");
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    // rfind with position 0 tests only the start of the line, so the error must open with the
    // program, the option and the path. At most 300 characters are shown on a failure, since the
    // error could echo a huge input.
    EXPECT_EQ(firstLine.rfind("trilab-cli: --compare: " + path, 0), 0u) << run.err.substr(0, 300);
    EXPECT_NE(firstLine.find(row.message), std::string::npos) << run.err.substr(0, 300);
    // What follows the first line must be exactly the usage hint, so a message that spilled over
    // into a second line fails here.
    EXPECT_EQ(run.err.substr(firstLine.size() + 1), "Run 'trilab-cli " + command + " --help' for usage.\n");
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSavedRun, testing::ValuesIn(kHostileRuns),
                         [](const testing::TestParamInfo<HostileRun>& row) {
                             return std::string(row.param.name);
                         });

// A file name that is not UTF-8 is the user's to choose: the run it compares with still prints,
// as valid JSON.
TEST_F(SavedRunFiles, AFileNameThatIsNotUtf8StillGivesValidJson)
{
    // In UTF-8 the byte E9 opens a sequence of three bytes, and the full stop after it cannot
    // continue one, so the name is invalid.
    const std::string path = Write("old\xe9.json", BenchRun(BenchRow("area") + ", " + BenchRow("loop")));
    // With a single saved file, bench times a new run to set against it. The triangle and the
    // number of checks are those BenchRun writes, and three repetitions of one method keep the
    // timing short.
    const CliRun run =
        Cli({"bench", "--compare",     path,      "--format",   "json", "--methods", "area", "--checks",
             "1000",  "--repetitions", "3",       "--triangle", "10",   "10",        "200",  "50",
             "60",    "180",           "--point", "80",         "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Parsing with exceptions off returns a discarded value for invalid JSON, so the next line can
    // fail the test and show the output.
    const nlohmann::json j = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << run.out;
    EXPECT_EQ(j["old"]["source"], (dir / "old\xef\xbf\xbd.json").string()); // the byte as U+FFFD
    EXPECT_EQ(j["methods"][0]["method"], "area");
}

// A run saved before bench drew random points anew at every check says nothing of it: it
// repeated each point, and a new run over random points, which by default does not, is said to
// have timed something else; one that repeats them too is not.
struct PointOrderComparison {
    const char* name;
    std::vector<std::string> options; // of the new run, beside the saved run's triangle
    // Whether the warning about point orders is due; other warnings are not covered by it.
    bool warned;
};

// Random points are drawn anew at each check unless --repeat-points is given, so only the first
// row differs from the saved run. With a single point, repeating it and moving on come to the same
// thing, and no warning is due.
const PointOrderComparison kPointOrderComparisons[] = {
    {"random_points", {"--random-points", "3"}, true},
    {"random_points_repeated", {"--random-points", "3", "--repeat-points"}, false},
    {"one_point", {"--point", "80", "80"}, false},
};

class SavedBeforeMovingPoints : public SavedRunFiles,
                                public testing::WithParamInterface<PointOrderComparison> {};

TEST_P(SavedBeforeMovingPoints, AreComparedAsRepeatedPoints)
{
    const PointOrderComparison& c = GetParam();
    // BenchRun writes no field about the order of points, which is just what a run saved before
    // that choice existed looks like.
    const std::string path = Write("old.json", BenchRun(BenchRow("area") + ", " + BenchRow("loop")));
    // The triangle and checks match the saved run, and the fixed seed gives the same random points
    // each time. The row's own options are appended at the end.
    std::vector<std::string> args{"bench",     "--compare",  path,       "--format", "json",
                                  "--methods", "area",       "--checks", "1000",     "--repetitions",
                                  "3",         "--triangle", "10",       "10",       "200",
                                  "50",        "60",         "180",      "--seed",   "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string warning =
        "the runs timed different point orders: the old repeated each point --checks times in a row, which a "
        "branch predictor learns, the new took a new point at every check: time both with --repeat-points or "
        "both without";
    // Standard error and the JSON must agree: the sentence is in both or in neither. It is
    // searched for rather than compared with the full output, because the runs may differ in other
    // ways that bring warnings of their own.
    EXPECT_EQ(run.err.find(warning) != std::string::npos, c.warned) << run.err;
    const nlohmann::json warnings = nlohmann::json::parse(run.out)["warnings"];
    EXPECT_EQ(std::find(warnings.begin(), warnings.end(), warning) != warnings.end(), c.warned) << warnings;
}

INSTANTIATE_TEST_SUITE_P(NewRuns, SavedBeforeMovingPoints, testing::ValuesIn(kPointOrderComparisons),
                         [](const testing::TestParamInfo<PointOrderComparison>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

namespace {

// Every value of a JSON text as the reader counts them: each number, string, flag, null, array
// and object.
std::size_t Values(const nlohmann::json& j)
{
    // Starts at one for the value itself, then adds its children. Keys are not counted: {"x": [0,
    // 0]} has 4 values, the object, the array and two zeros.
    std::size_t n = 1;
    if (j.is_structured())
        for (const nlohmann::json& v : j)
            n += Values(v);
    return n;
}

// Each of the reader's bounds: a run at the bound is read, one past it refused, naming the file.
class SavedRunBound : public SavedRunFiles {
protected:
    // `at` should lie exactly on a bound and `past` one step beyond it, so that the pair fixes the
    // bound from both sides. `message` is the rest of the error line after the path and is
    // compared in full, not searched for as in the table of hostile runs.
    void ExpectReadAtAndRefusedPast(const std::string& at, const std::string& past,
                                    const std::string& message)
    {
        // Beside a small run, so that each large file is read once.
        const std::string small = Write("small.json", BenchRun(BenchRow("area")));
        const std::string atPath = Write("at.json", at), pastPath = Write("past.json", past);
        // Two saved files are compared with each other and nothing is timed. The large file stands
        // second here and first in the refused call, so the reader is tried in both places.
        const CliRun read = Cli({"bench", "--compare", small, atPath, "--format", "json"});
        EXPECT_EQ(read.status, 0) << read.err.substr(0, 300);
        const CliRun refused = Cli({"bench", "--compare", pastPath, small, "--format", "json"});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')),
                  "trilab-cli: --compare: " + pastPath + " " + message)
            << refused.err.substr(0, 300);
    }

    // The bounds come from the reader itself, so these tests follow when a bound is changed.
    // Numbers written out here would have to be changed along with it.
    const cli::SavedRunLimits most = cli::SavedRunMost();
};

TEST_F(SavedRunBound, Nesting)
{
    // The run's own object is the first level.
    const auto nested = [](int depth) {
        // One level is the object, so depth - 1 arrays are added: for a depth of 3 the extra field
        // is "x": [[1]]. The run's ordinary rows already reach four levels, through methods, a row
        // and its samples_ns, so the bound must be at least four for "x" to be the deepest part.
        return BenchRun(BenchRow("area"), R"("x": )" + Nested(static_cast<std::size_t>(depth - 1)) + ", ");
    };
    ExpectReadAtAndRefusedPast(nested(most.depth), nested(most.depth + 1),
                               "nests values deeper than a saved run does");
}

TEST_F(SavedRunBound, Values)
{
    const auto padded = [](std::size_t zeros) {
        return BenchRun(BenchRow("area"), R"("x": [)" + Rows(zeros, [](std::size_t) { return "0"; }) + "], ");
    };
    // Counted with an empty "x", whose array is itself a value. The small run comes to 17: the
    // object, 7 for the triangle and its numbers, 1 for checks, 1 for "x", 1 for methods, and 6
    // for the row with its name and three samples. Each zero then adds exactly one.
    const std::size_t others = Values(nlohmann::json::parse(padded(0)));
    // Guards the subtraction below, which is unsigned and would wrap to a huge count if the frame
    // alone were over the bound.
    ASSERT_LT(others, most.values);
    const std::size_t zeros = most.values - others;
    // Checks the test's own arithmetic first, so that a failure afterwards points to the reader's
    // count.
    ASSERT_EQ(Values(nlohmann::json::parse(padded(zeros))), most.values);
    ExpectReadAtAndRefusedPast(padded(zeros), padded(zeros + 1), "holds more values than a saved run can");
}

TEST_F(SavedRunBound, Bytes)
{
    const std::string run = BenchRun(BenchRow("area"));
    ASSERT_LT(run.size(), most.bytes);
    // Spaces after the object change the size and nothing else: no value, level or text is added,
    // so only the bound on bytes can tell the two files apart.
    const std::string at = run + std::string(most.bytes - run.size(), ' ');
    ExpectReadAtAndRefusedPast(at, at + " ", "is larger than a saved run can be");
}

TEST_F(SavedRunBound, Warnings)
{
    const auto warned = [](std::size_t count) {
        // One string more or less moves both the warnings and the values by one, so the expected
        // message makes sure that the bound on warnings is the one that answers.
        return BenchRun(BenchRow("area"),
                        R"("warnings": [)" + Rows(count, [](std::size_t) { return "\"w\""; }) + "], ");
    };
    ExpectReadAtAndRefusedPast(warned(most.warnings), warned(most.warnings + 1),
                               "holds more warnings than a run gives");
}

// A run's most, 1000 samples a row (bench's and study's bound on --repetitions), is read; one
// more is refused (the table above).
TEST_F(SavedRunFiles, AThousandSamplesARowAreARunsMost)
{
    std::string samples = "[";
    // Since 7 and 1000 share no factor, i * 7 % 1000 takes each number from 0 to 999 once. The
    // samples are therefore all different, from 10 to 10.999, and out of order: 10, 10.007, 10.014
    // and so on.
    for (int i = 0; i < 1000; ++i)
        samples += std::to_string(10 + (i * 7) % 1000 * 0.001) + (i < 999 ? ", " : "]");
    const std::string path = Write("most.json", BenchRun(BenchRow("area", samples)));
    // The file is compared with itself, so the counts must match and no change may be found.
    const CliRun run = Cli({"bench", "--compare", path, path, "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["methods"][0]["old_samples"], 1000);
    EXPECT_EQ(j["methods"][0]["verdict"], "no significant change");
}

// bench's largest run: its most points, of doubles whose every decimal and hex float is as long
// as they come, and a run's most samples for each method and the loop. The points are bench's
// own; the samples are repeated from its row, since timing every method a thousand times over
// 100 000 points would take minutes.
TEST_F(SavedRunFiles, BenchsLargestRunReadsBack)
{
    // Only area is timed, with one check and one repetition, which keeps this quick while the
    // 100,000 points are still written out in full.
    const CliRun saved =
        Cli({"bench", "--format", "json", "--triangle", "-1.2345678901234567e-300", "-1.1e-300", "-1.9e-300",
             "-1.3e-300", "-1.4e-300", "-1.95e-300", "--random-points", "100000", "--checks", "1",
             "--repetitions", "1", "--methods", "area"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    nlohmann::json run = nlohmann::json::parse(saved.out);
    ASSERT_EQ(run["points"].size(), 100'000u);
    ASSERT_EQ(run["points_hex"].size(), 100'000u);
    // Rows without samples_ns are passed over. The timed one is copied as the pattern for all the
    // rows built below, so they have the fields that bench itself writes.
    const nlohmann::json timed =
        *std::find_if(run["methods"].begin(), run["methods"].end(),
                      [](const nlohmann::json& row) { return row.contains("samples_ns"); });
    // The loop comes first and then each known method once; a name given twice would be refused as
    // timed twice.
    std::vector<std::string> names{"loop"};
    for (const analysis::Method& m : analysis::AllMethods())
        names.emplace_back(m.name);
    run["methods"] = nlohmann::json::array();
    for (const std::string& name : names) {
        nlohmann::json row = timed;
        row["method"] = name;
        row["samples_ns"] = nlohmann::json::array();
        // The step of about 1e-9 is far above the spacing of doubles near 476, so the thousand
        // samples stay distinct and most of them need many digits when written, which is what
        // fills the file.
        for (int i = 0; i < 1000; ++i)
            row["samples_ns"].push_back(476.25496000014545 + i * 1.0000000000000002e-9);
        run["methods"].push_back(row);
    }
    // The indent puts each sample on its own line, and those line breaks and spaces count towards
    // the bound on bytes.
    const std::string path = Write("largest.json", run.dump(2));
    const CliRun compared = Cli({"bench", "--compare", path, path, "--format", "json"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const nlohmann::json j = nlohmann::json::parse(compared.out);
    EXPECT_EQ(j["methods"].size(), names.size());
    EXPECT_EQ(j["methods"][0]["old_samples"], 1000);
}

// study's largest: a run's most samples in every row of every class. The rows are study's own;
// the samples are a thousand of the longest a row can hold, since timing every class and method
// a thousand times takes minutes on a small machine.
TEST_F(SavedRunFiles, StudysLargestRunReadsBack)
{
    const CliRun saved =
        Cli({"study", "--format", "json", "--cases", "1", "--timed-cases", "1", "--repetitions", "1"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    nlohmann::json run = nlohmann::json::parse(saved.out);
    // Brought into line with the thousand samples put into the rows below; the run itself was
    // timed with one repetition.
    run["repetitions"] = 1000;
    std::size_t rows = 0;
    for (nlohmann::json& inputClass : run["classes"])
        for (nlohmann::json& row : inputClass["methods"]) {
            // Rows that carry no samples are left as study wrote them and are not counted.
            if (!row.contains("samples_ns"))
                continue;
            row["samples_ns"] = nlohmann::json::array();
            for (int i = 0; i < 1000; ++i)
                row["samples_ns"].push_back(71.37512345678901 + i * 1.0000000000000002e-9);
            ++rows;
        }
    // Each class must have a timed row for every method and one more. With 4 classes and 10
    // methods, for instance, that is 44 rows. Checking it before the comparison shows that the
    // file really is full.
    ASSERT_EQ(rows, analysis::InputClasses().size() * (analysis::AllMethods().size() + 1));
    const std::string path = Write("largest.json", run.dump(2));
    const CliRun compared = Cli({"study", "--compare", path, path, "--format", "json"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    const nlohmann::json j = nlohmann::json::parse(compared.out);
    // No timed row may be dropped: the comparison has as many rows as were filled above.
    EXPECT_EQ(j["methods"].size(), rows);
    EXPECT_EQ(j["methods"][0]["old_samples"], 1000);
}

} // namespace

namespace {

// bench and study compare their runs through one flow: each command, given saved runs with chosen
// samples, says the same of them in each format.
struct CompareFlow {
    const char* command;
    // Serves as the key of the row's name in JSON and as the first column heading in CSV.
    const char* rowKind;
    const char* row; // the row that slowed down, as the output names it
    // Builds the text of a saved run from the samples of two rows. The lambdas in the table
    // capture nothing, so they convert to this plain function pointer.
    std::string (*run)(const std::vector<double>& area, const std::vector<double>& loop, const char* cpu);
};

std::vector<double> Spread(double first)
{
    std::vector<double> v;
    // 7 and 20 share no factor, so the steps 0 to 19 each come once. The middle two are 9 and 10,
    // and 9.5 * 0.02 is the 0.19 in the median.
    for (int i = 0; i < 20; ++i)
        v.push_back(first + 0.02 * ((i * 7) % 20)); // not in order, as rounds come; median first + 0.19
    return v;
}

// Takes its samples by value, so the caller's are untouched. The median grows by the same factor
// as the samples.
std::vector<double> Scaled(std::vector<double> v, double factor)
{
    for (double& s : v)
        s *= factor;
    return v;
}

std::string Environment(const char* cpu)
{
    // Ends with a comma, as the `extra` argument of BenchRun and StudyRun needs. The model name is
    // pasted in without escaping.
    return std::string(R"("environment": {"cpu": {"model": ")") + cpu + R"("}}, )";
}

const CompareFlow kFlows[] = {
    {"bench", "method", "area",
     [](const std::vector<double>& area, const std::vector<double>& loop, const char* cpu) {
         // Area comes before loop in both commands' runs, and the tests below read the compared
         // rows by that position.
         return BenchRun(BenchRow("area", nlohmann::json(area).dump()) + ", " +
                             BenchRow("loop", nlohmann::json(loop).dump()),
                         Environment(cpu));
     }},
    {"study", "class/method", "pixel/area",
     [](const std::vector<double>& area, const std::vector<double>& loop, const char* cpu) {
         return StudyRun(StudyClass("pixel", BenchRow("area", nlohmann::json(area).dump()) + ", " +
                                                 BenchRow("loop", nlohmann::json(loop).dump())),
                         Environment(cpu));
     }},
};

class CompareFlowTest : public SavedRunFiles, public testing::WithParamInterface<CompareFlow> {};

TEST_P(CompareFlowTest, AKnownSlowdownIsSlowerInEveryFormatAndTheSameSamplesAreNoChange)
{
    const CompareFlow& flow = GetParam();
    // Only the area samples move, from a median of 10.19 to 12.19. The loop's are the same in both
    // files and serve as the control row.
    const std::string before = Write("old.json", flow.run(Spread(10), Spread(2), "Test CPU"));
    const std::string after = Write("new.json", flow.run(Spread(12), Spread(2), "Test CPU"));

    const CliRun json = Cli({flow.command, "--compare", before, after, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const nlohmann::json j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["methods"].size(), 2u) << j;
    const nlohmann::json& slower = j["methods"][0];
    EXPECT_EQ(slower[flow.rowKind], flow.row);
    EXPECT_EQ(slower["verdict"], "slower");
    EXPECT_GT(slower["ci95_low"].get<double>(), 1.05); // beyond the noise band too
    // The ratio is that of the rows' own medians, about 1.196. Taking the loop's 2.19 off both
    // first would give 10 / 8 = 1.25, well outside the tolerance.
    EXPECT_NEAR(slower["ratio"].get<double>(), 12.19 / 10.19, 0.002);
    EXPECT_EQ(j["methods"][1]["verdict"], "no significant change");
    EXPECT_DOUBLE_EQ(j["methods"][1]["ratio"].get<double>(), 1.0);
    EXPECT_TRUE(j["warnings"].empty()) << j["warnings"];

    const CliRun table = Cli({flow.command, "--compare", before, after});
    ASSERT_EQ(table.status, 0) << table.err;
    // The line break in front and the space behind tie the match to a whole name at the start of a
    // line, so the name is not found inside a longer one or in the explanation's text.
    const std::size_t at = table.out.find("\n" + std::string(flow.row) + " ");
    ASSERT_NE(at, std::string::npos) << table.out;
    const std::string row = table.out.substr(at + 1, table.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(row.ends_with(" slower")) << row;

    const CliRun csv = Cli({flow.command, "--compare", before, after, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // The heading is compared in full, since scripts that read the CSV depend on the names and
    // order of its columns.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              std::string(flow.rowKind) +
                  ",old_median_ns,new_median_ns,old_samples,new_samples,ratio,ci95_low,ci95_high,confidence,"
                  "p_value,exact,verdict");
    EXPECT_NE(csv.out.find("\n" + std::string(flow.row) + ","), std::string::npos) << csv.out;
}

TEST_P(CompareFlowTest, WarnsWhenTheEnvironmentsDiffer)
{
    const CompareFlow& flow = GetParam();
    // The samples are the same in both files, so the CPU model is the only difference there is to
    // report.
    const std::string before = Write("old.json", flow.run(Spread(10), Spread(2), "Test CPU"));
    const std::string after = Write("new.json", flow.run(Spread(10), Spread(2), "Other CPU"));
    const CliRun run = Cli({flow.command, "--compare", before, after, "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string warning = "the runs differ in the CPU model: 'Test CPU' in the old, 'Other CPU' in the "
                                "new: the ratios mix that "
                                "change with the code's";
    // The command still succeeds, and standard error holds this one line and nothing else.
    EXPECT_EQ(run.err, "trilab-cli: warning: " + warning + "\n");
    EXPECT_EQ(nlohmann::json::parse(run.out)["warnings"], std::vector<std::string>{warning});
}

// Two machines of one model name, told apart by what a run records beside the name; a run saved
// before those were recorded reads back and is compared without a warning on them.
TEST_P(CompareFlowTest, WarnsWhenMachinesOfOneModelNameDifferAndNotWhenOneRunLacksTheFields)
{
    const CompareFlow& flow = GetParam();
    const auto machine = [&](const char* name, const std::string& cpu) {
        std::string run = flow.run(Spread(10), Spread(2), "Test CPU");
        // Must match the text that Environment writes, down to the space after the colon, because
        // the new fields are spliced in right behind it. With an empty `cpu` the run stays as it
        // was.
        const std::string model = R"("model": "Test CPU")";
        run.replace(run.find(model), model.size(), model + cpu);
        return Write(name, run);
    };
    // This run and the next agree in family, model number and stepping and differ in cores alone,
    // so exactly one warning is due.
    const std::string fifteen =
        machine("fifteen.json", R"(, "family": 26, "model_number": 2, "stepping": 1, "cores": 15)");
    const std::string two =
        machine("two.json", R"(, "family": 26, "model_number": 2, "stepping": 1, "cores": 2)");
    const std::string older = machine("older.json", "");

    const CliRun differ = Cli({flow.command, "--compare", fifteen, two, "--format", "json"});
    ASSERT_EQ(differ.status, 0) << differ.err;
    const std::string warning = "the runs differ in the physical cores: '15' in the old, '2' in the new: the "
                                "ratios mix that change with the code's";
    EXPECT_EQ(differ.err, "trilab-cli: warning: " + warning + "\n");

    // The older run has the model name and none of the finer fields. A field missing on one side
    // is unknown, not different, so it brings no warning.
    const CliRun unrecorded = Cli({flow.command, "--compare", older, fifteen, "--format", "json"});
    ASSERT_EQ(unrecorded.status, 0) << unrecorded.err;
    EXPECT_EQ(unrecorded.err, "");
    EXPECT_TRUE(nlohmann::json::parse(unrecorded.out)["warnings"].empty()) << unrecorded.out;
}

// The last field of the CSV row that starts with `row`.
std::string CsvVerdict(const std::string& csv, const std::string& row)
{
    const std::size_t at = csv.find("\n" + row + ",");
    // Returned as text so that the caller's comparison fails and shows which row was missing.
    if (at == std::string::npos)
        return "(no row " + row + ")";
    // If the row is the last line and has no line break after it, find gives npos and substr
    // simply runs to the end of the text.
    const std::size_t end = csv.find('\n', at + 1);
    const std::string line = csv.substr(at + 1, end - at - 1);
    return line.substr(line.rfind(',') + 1);
}

// The table's row for `row`, spaces and all.
std::string TableRow(const std::string& table, const std::string& row)
{
    const std::size_t at = table.find("\n" + row + " ");
    if (at == std::string::npos)
        return "(no row " + row + ")";
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// CSV and JSON carry the verdict's words alone; the table adds a note where too few samples
// cannot reach 95 %, and only there.
TEST_P(CompareFlowTest, TheVerdictsWordsInCsvAndJsonAndTheTablesNoteOfTooFewSamples)
{
    const CompareFlow& flow = GetParam();
    // The two groups do not overlap at all, and yet three samples a side are too few for 95 %
    // confidence, so the verdict must stay at no significant change.
    const std::vector<double> few{10, 10.1, 10.2}, fewLater{12, 12.1, 12.2};
    const std::string before = Write("old.json", flow.run(few, Spread(10), "Test CPU"));
    // Twenty samples are enough to show the loop's 3 % rise, but it lies inside the default noise
    // band. The two rows thus reach their verdicts for different reasons.
    const std::string after = Write("new.json", flow.run(fewLater, Scaled(Spread(10), 1.03), "Test CPU"));
    // Turns "area" into "loop" and "pixel/area" into "pixel/loop", so one test serves both
    // commands.
    const std::string loopRow = std::string(flow.row).replace(std::string(flow.row).find("area"), 4, "loop");

    const CliRun json = Cli({flow.command, "--compare", before, after, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["methods"].size(), 2u) << j;
    EXPECT_EQ(j["methods"][0]["verdict"], "no significant change");
    // Below 0.95 is the condition that earns the table its note; JSON gives the figure and leaves
    // the verdict bare.
    EXPECT_LT(j["methods"][0]["confidence"].get<double>(), 0.95);
    EXPECT_EQ(j["methods"][1]["verdict"], "within noise");

    const CliRun csv = Cli({flow.command, "--compare", before, after, "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(CsvVerdict(csv.out, flow.row), "no significant change") << csv.out;
    EXPECT_EQ(CsvVerdict(csv.out, loopRow), "within noise") << csv.out;

    const CliRun table = Cli({flow.command, "--compare", before, after});
    ASSERT_EQ(table.status, 0) << table.err;
    const std::string fewRow = TableRow(table.out, flow.row);
    const std::string note = " no significant change (too few samples: the interval holds ";
    EXPECT_NE(fewRow.find(note), std::string::npos) << fewRow;
    // The note closes with the confidence as a percentage, so the figure itself is not pinned
    // here.
    EXPECT_TRUE(fewRow.ends_with(" %)")) << fewRow;
    EXPECT_TRUE(TableRow(table.out, loopRow).ends_with(" within noise")) << table.out;
}

// --noise-band is in percent: 12.5 leaves a 20 % slowdown slower, 25 takes it into the band.
TEST_P(CompareFlowTest, TheNoiseBandIsInPercent)
{
    const CompareFlow& flow = GetParam();
    const std::string before = Write("old.json", flow.run(Spread(10), Spread(2), "Test CPU"));
    const std::string after = Write("new.json", flow.run(Spread(12), Spread(2), "Test CPU"));
    struct Band {
        const char* given;
        // The JSON gives the band as a fraction: 12.5 percent is 0.125.
        double share;
        const char* shown; // in the table's explanation
        const char* verdict;
    };
    // The slowdown is about 1.196. A band of 12.5 % ends at 1.125, and the whole interval lies
    // beyond it; a band of 25 % ends at 1.25 and takes the interval in.
    for (const Band& band :
         {Band{"12.5", 0.125, "12.5", "slower"}, Band{"25", 0.25, "25.0", "within noise"}}) {
        const CliRun json =
            Cli({flow.command, "--compare", before, after, "--format", "json", "--noise-band", band.given});
        ASSERT_EQ(json.status, 0) << json.err;
        const nlohmann::json j = nlohmann::json::parse(json.out);
        // Exact equality works because 0.125 and 0.25 are both held exactly in binary.
        EXPECT_EQ(j["noise_band"].get<double>(), band.share) << band.given;
        EXPECT_EQ(j["methods"][0]["verdict"], band.verdict) << band.given;
        const CliRun table = Cli({flow.command, "--compare", before, after, "--noise-band", band.given});
        ASSERT_EQ(table.status, 0) << table.err;
        EXPECT_NE(
            table.out.find("the whole interval beyond " + std::string(band.shown) + " % of 1 (--noise-band)"),
            std::string::npos)
            << table.out;
        EXPECT_TRUE(TableRow(table.out, flow.row).ends_with(std::string(" ") + band.verdict)) << table.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CompareFlowTest, testing::ValuesIn(kFlows),
                         [](const testing::TestParamInfo<CompareFlow>& row) {
                             return std::string(row.param.command);
                         });

// A comparison's warnings are worded by the commands: different inputs with the options that
// make them the same.
struct WarningWording {
    const char* name;
    // Filled by position in the table below, so a change in the order of the struct's fields must
    // be followed there.
    analysis::ComparisonWarning warning;
    const char* text;
};

using WarningKind = analysis::ComparisonWarning::Kind;

// The kind decides which fields count: Stated uses the second, DifferentCondition the third, and
// DifferentPointOrders the two flags, first for the old run and then for the new. A flag is true
// when that run took a new point at every check, so false and true read as the old repeated, the
// new moved.
const WarningWording kWarningWordings[] = {
    {"stated_as_is",
     {WarningKind::Stated, "no method was timed in both runs", {}, false, false},
     "no method was timed in both runs"},
    {"seed",
     {WarningKind::DifferentCondition, {}, "seed", false, false},
     "the runs timed different seed: give both the same --seed and --timed-cases"},
    {"timed_cases",
     {WarningKind::DifferentCondition, {}, "timed_cases", false, false},
     "the runs timed different timed_cases: give both the same --seed and --timed-cases"},
    {"threads",
     {WarningKind::DifferentCondition, {}, "threads", false, false},
     "the runs timed different threads: give both the same --threads"},
    {"checks",
     {WarningKind::DifferentCondition, {}, "checks", false, false},
     "the runs timed different checks: give both the same --triangle and --point (or --seed)"},
    {"triangle",
     {WarningKind::DifferentCondition, {}, "triangle", false, false},
     "the runs timed different triangle: give both the same --triangle and --point (or --seed)"},
    {"points_repeated_then_moving",
     {WarningKind::DifferentPointOrders, {}, {}, false, true},
     "the runs timed different point orders: the old repeated each point --checks times in a row, which a "
     "branch predictor learns, the new took a new point at every check: time both with --repeat-points or "
     "both without"},
    {"points_moving_then_repeated",
     {WarningKind::DifferentPointOrders, {}, {}, true, false},
     "the runs timed different point orders: the old took a new point at every check, the new repeated each "
     "point --checks times in a row, which a branch predictor learns: time both with --repeat-points or "
     "both without"},
};

class ComparisonWarningText : public testing::TestWithParam<WarningWording> {};

TEST_P(ComparisonWarningText, SaysWhatToGiveBothRuns)
{
    // Calls the wording function directly, with no file or command between, so a failure here lies
    // in the text and not in the comparison.
    EXPECT_EQ(cli::WarningText(GetParam().warning), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, ComparisonWarningText, testing::ValuesIn(kWarningWordings),
                         [](const testing::TestParamInfo<WarningWording>& row) {
                             return std::string(row.param.name);
                         });

} // namespace

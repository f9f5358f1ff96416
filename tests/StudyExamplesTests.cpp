// study's examples: every one that a study of the default classes keeps, run as the check line
// it records, gives the answer recorded, for the exact region recorded; and they are the same
// for any number of threads.

#include "CliRun.h"
#include "analysis/Methods.h"
#include "analysis/StudyFigures.h"

#include "geometry/RealNumbers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

// The caller's options go after the fixed ones. The failure check is EXPECT because ASSERT cannot
// be used in a function that returns a value; after a failed run the parse still goes ahead, and
// throws if the output is not JSON.
nlohmann::json Study(std::vector<std::string> options)
{
    // Only the timing, which keeps no example, is cut short.
    std::vector<std::string> args = {"study", "--timed-cases", "1", "--repetitions", "1", "--format", "json"};
    args.insert(args.end(), options.begin(), options.end());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

// Splits at white space, any run of it counting as one gap. There is no quoting: an argument with
// a blank inside would come apart, so this suits check lines made of plain words and numbers.
std::vector<std::string> Arguments(const std::string& line)
{
    std::vector<std::string> args;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        args.push_back(word);
    return args;
}

TEST(StudyExamples, EachCheckLineGivesTheRecordedAnswer)
{
    // The default seed, methods and classes; a fifth of the default cases, which reach every kind
    // of example and keep the test quick on a small machine.
    const nlohmann::json study = Study({"--cases", "20000"});
    // Collected over the whole study, so that the end of the test can tell a run that found
    // nothing from one whose examples all agreed.
    std::set<std::string> kinds;
    int examples = 0;
    for (const nlohmann::json& block : study["classes"]) {
        for (const nlohmann::json& row : block["methods"]) {
            // The row is const, and reading a missing key of a const json object with [] is
            // undefined, so the key must be tested first.
            if (!row.contains("examples"))
                continue;
            // Counted afresh for each row: the limit of 3 holds for one kind, of one method, on
            // one class. A fourth rounding example in a row would raise its count to 4 and fail.
            std::map<std::string, int> perKind;
            for (const nlohmann::json& e : row["examples"]) {
                ++examples;
                kinds.insert(e["kind"].get<std::string>());
                EXPECT_LE(++perKind[e["kind"].get<std::string>()], 3) << "--examples defaults to 3";
                std::vector<std::string> args = Arguments(e["check"]);
                ASSERT_EQ(args.front(), "trilab-cli");
                // "trilab-cli check --methods M -- ..." becomes "check --format json --methods M
                // -- ...". The option has to go in before the "--", after which the line holds the
                // example's numbers.
                args.erase(args.begin());
                args.insert(args.begin() + 1, {"--format", "json"});
                const CliRun run = Cli(args);
                ASSERT_EQ(run.status, 0) << e["check"] << ": " << run.err;
                const nlohmann::json check = nlohmann::json::parse(run.out);
                ASSERT_EQ(check["methods"].size(), 1u);
                const nlohmann::json& m = check["methods"][0];
                const std::string where =
                    block["class"].get<std::string>() + ": " + e["check"].get<std::string>();
                EXPECT_EQ(m["name"], row["method"]) << where;
                EXPECT_EQ(m["answer"], e["answer"]) << where;
                EXPECT_EQ(check["exact"]["region"], e["exact"]) << where;
                // In these two kinds the method answered, but wrongly, which check calls
                // "disagrees"; in the other kinds it gave no usable answer, which check calls
                // "error".
                const bool error = e["kind"] != "rounding" && e["kind"] != "boundary_misses";
                EXPECT_EQ(m["verdict"], error ? "error" : "disagrees") << where;
            }
        }
    }
    // Without this floor the loops above would pass on a study that kept no examples.
    EXPECT_GT(examples, 100);
    EXPECT_TRUE(kinds.contains("rounding") && kinds.contains("boundary_misses") &&
                kinds.contains("division_by_zero") && kinds.contains("invalid_operation"))
        << "the default study reaches every kind but the libraries' errors";
}

TEST(StudyExamples, SameForAnyNumberOfThreads)
{
    // One entry for each row, in the study's order, with an empty array where a row has no
    // examples. Equality therefore also covers which row holds which example and in what order.
    const auto examples = [](const nlohmann::json& study) {
        std::vector<nlohmann::json> all;
        for (const nlohmann::json& block : study["classes"])
            for (const nlohmann::json& row : block["methods"])
                all.push_back(row.value("examples", nlohmann::json::array()));
        return all;
    };
    // The single thread's run is the reference. 5000 cases do not divide evenly by 7, and the last
    // run leaves the number of threads to the command.
    const auto one = examples(Study({"--cases", "5000", "--threads", "1"}));
    EXPECT_EQ(examples(Study({"--cases", "5000", "--threads", "7"})), one);
    EXPECT_EQ(examples(Study({"--cases", "5000"})), one);
}

TEST(StudyExamples, TableShowsThemOnlyWhenAsked)
{
    const std::vector<std::string> study = {"study",     "--cases",       "200",  "--timed-cases",
                                            "1",         "--repetitions", "1",    "--classes",
                                            "near-edge", "--methods",     "sides"};
    // The two runs differ in --examples alone, so the check lines found in the second come from
    // that option.
    const CliRun plain = Cli(study);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("trilab-cli check"), std::string::npos);
    std::vector<std::string> asked = study;
    asked.insert(asked.end(), {"--examples", "2"});
    const CliRun shown = Cli(asked);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("near-edge: examples, each as the check that shows it\nsides\n  "),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find(": trilab-cli check --methods sides -- "), std::string::npos) << shown.out;
}

// How an example's numbers are written: each read back by check as the same value, a decimal
// only where it is exact, and a double never as the digits check would read as an integer.
struct Written {
    const char* name;
    double value;
    // Selects the form of a whole number: -7 is written "-7" for integers and "-7.0" for doubles.
    bool integers;
    std::string text;
};

const Written kWritten[] = {
    {"Integer", -7, true, "-7"},
    {"WholeDouble", -7, false, "-7.0"},
    {"ExactDecimal", 0.5, false, "0.5"},
    {"InexactDecimal", 0.1, false, "0x1.999999999999ap-4"},
    {"LargeWholeDouble", 0x1p60, false, "1152921504606846976.0"},
    {"BeyondTheDecimalsDigits", 1e300, false, "0x1.7e43c8800759cp+996"},
    {"Subnormal", 0x1p-1074, false, "0x1p-1074"},
    {"NegativeZero", -0.0, false, "-0.0"},
};

class ExampleNumber : public testing::TestWithParam<Written> {};

TEST_P(ExampleNumber, IsWrittenAsCheckReadsItBack)
{
    analysis::StudyExample e;
    // All eight numbers, the triangle's six and the point's two, are the same. The triangle
    // shrinks to one point, which does no harm, as the test looks at how numbers are written and
    // read and not at the answer.
    e.coordinates.fill(GetParam().value);
    e.integers = GetParam().integers;
    const std::string line = analysis::ExampleCheckLine(e, *analysis::FindMethod("area"));
    std::string expected = "trilab-cli check --methods area --";
    for (int i = 0; i < 8; ++i)
        expected += " " + GetParam().text;
    EXPECT_EQ(line, expected);
    std::vector<std::string> args = Arguments(line);
    args.erase(args.begin());
    args.insert(args.begin() + 1, {"--format", "json"});
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json check = nlohmann::json::parse(run.out);
    // check tells the kind of input from the text alone, so this fails if a double is written
    // without its point or exponent.
    EXPECT_EQ(check["input"], GetParam().integers ? "32-bit integers" : "doubles");
    if (!GetParam().integers) {
        EXPECT_EQ(check["point"]["x"]["hex"], geometry::HexFloat(GetParam().value));
        EXPECT_EQ(check["point"]["x"]["read_exactly"], true);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ExampleNumber, testing::ValuesIn(kWritten),
                         [](const testing::TestParamInfo<Written>& row) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // and they must differ from each other.
                             return std::string(row.param.name);
                         });

} // namespace

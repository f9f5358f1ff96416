// agree: every point of every triangle counted once, the same for any seed's rerun and any
// number of threads.

#include "CliRun.h"
#include "analysis/Methods.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

// The command runs twice with one seed and the outputs are compared as whole strings, so even a
// change in row order or number formatting fails. The JSON is then checked for its counts.
TEST(AgreeCommand, ReproducibleAndEveryPointCountedOnce)
{
    const std::vector<std::string> args{"agree",  "--triangles", "60",       "--points", "25",
                                        "--seed", "11",          "--format", "json"};
    const CliRun first = Cli(args), second = Cli(args);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, second.out);

    const nlohmann::json j = nlohmann::json::parse(first.out);
    // A method's points are spread over several rows, one for each class of point, so the totals
    // have to be summed by method before they can be compared with the size of the run.
    std::map<std::string, std::int64_t> perTest;
    for (const auto& row : j["results"]) {
        const std::int64_t points = row["points"];
        // The four outcomes exclude each other: a point counted twice, or ending in none of them,
        // breaks this sum.
        EXPECT_EQ(points, row["agree"].get<std::int64_t>() + row["disagree"].get<std::int64_t>() +
                              row["division_by_zero"].get<std::int64_t>() +
                              row["invalid_operation"].get<std::int64_t>());
        perTest[row["method"]] += points;
    }
    // The loop below sees only methods that have rows, so one that is missing altogether is caught
    // here.
    ASSERT_EQ(perTest.size(), analysis::AllMethods().size());
    for (const auto& [test, total] : perTest)
        EXPECT_EQ(total, 60 * 25) << test;

    // Without this run, a command that ignored its seed would still pass the equality check above.
    const CliRun otherSeed =
        Cli({"agree", "--triangles", "60", "--points", "25", "--seed", "12", "--format", "json"});
    EXPECT_NE(otherSeed.out, first.out);
}

TEST(AgreeCommand, TheSameOutputForAnyNumberOfThreads)
{
    // The list ends in a bare "--threads", so each copy below must append its count as the very
    // next argument.
    const std::vector<std::string> args{"agree",      "--triangles", "700", "--points", "30",  "--range",
                                        "2147483648", "--seed",      "5",   "--format", "csv", "--threads"};
    std::vector<std::string> one = args, two = args, five = args;
    one.push_back("1");
    two.push_back("2");
    five.push_back("5"); // more than this machine's cores
    const CliRun serial = Cli(one);
    ASSERT_EQ(serial.status, 0) << serial.err;
    EXPECT_EQ(Cli(two).out, serial.out);
    EXPECT_EQ(Cli(five).out, serial.out);
    EXPECT_EQ(Cli(five).err, "");
}

// A seeded run is fixed: this is the README's example, line for line.
TEST(AgreeCommand, SeededRunIsPinned)
{
    const CliRun run = Cli({"agree", "--triangles", "1000", "--points", "100", "--range", "2147483648",
                            "--seed", "1", "--format", "csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each line is searched for anywhere in the output, so rows not listed may change unnoticed.
    // The closing newline stops a last count of 0 from matching the start of a longer field.
    for (const char* line :
         {"method,boundary,class,points,agree,disagree,division_by_zero,invalid_operation,library_error\n",
          "area,closed,interior,20000,16151,3849,0,0,0\n", "area,closed,exterior,35275,35275,0,0,0,0\n",
          "area,closed,edge,19462,10667,8795,0,0,0\n", "area,closed,vertex,25263,25263,0,0,0,0\n",
          "sides,closed,interior,20000,20000,0,0,0,0\n", "lines,closed,vertex,25263,0,20903,1365,2995,0\n",
          "exact,closed,edge,19462,19462,0,0,0,0\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
}

TEST(AgreeCommand, EveryProperTriangleYieldsInteriorPoints)
{
    // Two triangles in ten are degenerate and have no interior; the other eight are drawn an
    // interior point every fourth point, even when they are large and thin.
    for (const char* range : {"1000", "2147483648"}) {
        const CliRun run = Cli({"agree", "--triangles", "200", "--points", "40", "--range", range, "--seed",
                                "3", "--format", "json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const nlohmann::json j = nlohmann::json::parse(run.out);
        for (const auto& row : j["results"])
            if (row["method"] == "sides" && row["class"] == "interior") {
                // The arithmetic is integer and runs left to right: 200 * 8 / 10 = 160 proper
                // triangles, * 40 / 4 = 1600 interior points, * 95 / 100 = 1520. The 5% of slack
                // allows for draws that yield no interior point.
                EXPECT_GE(row["points"].get<std::int64_t>(), 200 * 8 / 10 * 40 / 4 * 95 / 100) << range;
            }
    }
}

TEST(AgreeCommand, LargeCoordinatesShowTheAreaTestsRounding)
{
    const CliRun run =
        Cli({"agree", "--triangles", "50", "--points", "40", "--range", "2147483648", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Both starting values fail the final checks, 0 because more than 0 is required and -1 because
    // exactly 0 is, so a missing row cannot pass as a good result.
    std::int64_t areaInteriorDisagree = 0, sidesInteriorDisagree = -1;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    for (const auto& row : j["results"]) {
        if (row["class"] != "interior")
            continue;
        if (row["method"] == "area")
            areaInteriorDisagree = row["disagree"];
        if (row["method"] == "sides")
            sidesInteriorDisagree = row["disagree"];
    }
    EXPECT_GT(areaInteriorDisagree, 0);
    EXPECT_EQ(sidesInteriorDisagree, 0);
}

} // namespace

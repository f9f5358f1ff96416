// check, one point at a time: each method beside the exact answer, and --explain.

#include "CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;
using testing_support::SingleSpaced;

// The args leave out the word "check", which the test puts in front. Each of the lines is searched
// for on its own, so two entries say nothing about their order in the output.
struct CheckCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> lines; // each must appear in the output, its runs of spaces as one
};

// In edge_AB the point is exactly on the edge: x = 105 is halfway from 10 to 200, and y = 30 is
// halfway from 10 to 50. A closing "\n" pins the end of the output line, so "exact outside\n"
// would not match the degenerate row's longer text. The last row is one string, which also fixes
// the order of its lines.
const CheckCase kChecks[] = {
    {"interior",
     {"10", "10", "200", "50", "60", "180", "80", "80"},
     {"exact inside\n", "lines inside agrees\n"}},
    {"edge_AB",
     {"10", "10", "200", "50", "60", "180", "105", "30"},
     {"exact on edge A-B\n", "sides outside disagrees\n"}},
    {"vertex_C",
     {"10", "10", "200", "50", "60", "180", "60", "180"},
     {"exact at vertex C\n", "lines outside disagrees\n"}},
    {"outside",
     {"10", "10", "200", "50", "60", "180", "300", "300"},
     {"exact outside\n", "area outside agrees\n"}},
    {"degenerate",
     {"0", "0", "100", "100", "200", "200", "10", "50"},
     {"exact outside (the triangle is degenerate: collinear vertices)\n",
      "vector Floating point division by zero error\n"}},
    {"hex_and_negative", {"$A", "x0A", "200", "50", "60", "180", "-5", "-5"}, {"A(10,10)", "exact outside"}},
    {"chosen_methods",
     {"--methods", "lines,area", "10", "10", "200", "50", "60", "180", "60", "180"},
     {"exact at vertex C\n\nlines outside disagrees\narea inside agrees\n"}},
};

class CheckCommand : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckCommand, ShowsEachTestBesideTheExactAnswer)
{
    const CliRun run = Cli([&] {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
        return args;
    }());
    ASSERT_EQ(run.status, 0) << run.err;
    // Newlines have to survive SingleSpaced, because the expected texts contain them.
    for (const std::string& line : GetParam().lines)
        EXPECT_NE(SingleSpaced(run.out).find(line), std::string::npos) << "missing: " << line << "\nin:\n"
                                                                       << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckCommand, testing::ValuesIn(kChecks),
                         [](const testing::TestParamInfo<CheckCase>& row) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

// The point is vertex A itself, so "inside" agrees with the exact answer. Floats between 2^27 and
// 2^28 are 16 apart, which is why X1 = -191008055 is shown rounded to -191008048.
TEST(CheckExplain, ShowsTheValueThatDecidedTheSideTest)
{
    // Inside in extended precision only: d1 and d3 cancel to exactly 0 at vertex A.
    const CliRun run = Cli({"check", "--explain", "--hex", "--methods", "sides", "-191008055", "-11736639",
                            "-226886385", "170757250", "-29039486", "-232365365", "-191008055", "-11736639"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // These are searched for in the raw output, so the column padding counts too.
    for (const char* line : {"sides   inside                            agrees\n",
                             "  X1  -191008048  -0x1.6c51a6p+27  rounded from -191008055\n",
                             "  => d1 >= 0  true   0, exactly 0\n",
                             "  answer   inside, decided by d1 >= 0 (true), as the exact answer\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
    EXPECT_EQ(run.out.find("\narea "), std::string::npos) << "only the tests of --methods";
    EXPECT_EQ(Cli({"check", "--hex", "1", "2", "3", "4", "5", "6", "7", "8"}).status, 2)
        << "--hex needs --explain";
}

TEST(CheckExplain, PixelCaseReadsAsPinned)
{
    // Line for line, so that any change to what the explanation says is seen and reviewed.
    std::ifstream expected(TRILAB_TEST_DATA "/check-explain-pixel.txt");
    // Without this stop an unreadable file would skip the loop and be reported as output that goes
    // on too long.
    ASSERT_TRUE(expected) << "cannot read the pinned explanation";
    const CliRun run = Cli({"check", "--explain", "10", "10", "200", "50", "60", "180", "80", "80"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream actual(run.out);
    std::string want, got;
    for (int line = 1; std::getline(expected, want); ++line) {
        ASSERT_TRUE(std::getline(actual, got)) << "output ends before line " << line << ": " << want;
        // Stops at the first difference, since one added line would shift all those after it.
        ASSERT_EQ(got, want) << "line " << line;
    }
    // The loop ends with the pinned text, so extra output can only be noticed here.
    EXPECT_FALSE(std::getline(actual, got)) << "output goes on: " << got;
}

} // namespace

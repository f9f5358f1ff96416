// check with real coordinates: the double each number became, the exact answer for the
// doubles, the four tests given float(x), and integer input exactly as before.

#include "CliRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;
using testing_support::SingleSpaced;

// Puts the subcommand in front of the coordinates, which the tests give in the order X1 Y1 X2 Y2
// X3 Y3 PX PY.
std::vector<std::string> Check(std::vector<std::string> coordinates)
{
    coordinates.insert(coordinates.begin(), "check");
    return coordinates;
}

// The triangle's vertices A, B, C and the point; each case runs in this order and with B and C
// swapped, where the edges A-B and C-A trade names and B-C stays B-C.
struct RealCase {
    const char* name;
    // Kept as text because the spelling itself is tested: 1 and 0X1P0 are the same double.
    std::vector<std::string> triangle; // six numbers
    std::vector<std::string> point;    // two
    std::string exact;                 // the exact line's text, in the order given
    // Among the rows below it differs from exact only in decimal_on_a_horizontal_edge, where A-B
    // becomes C-A.
    std::string swappedExact;          // with B and C swapped
    // Each entry is searched for on its own, so a long line can be checked in pieces, as
    // subnormal_inside does with the start of the 4e-320 line and its hex ending. Both orders use
    // the same list, so an entry must not name A-B or C-A; those starting with triangle are
    // skipped in the swapped run.
    std::vector<std::string> lines;    // each in the output (single-spaced), either order
};

// Worked out with exact rationals:
// 0.1 + 0.9 = 1 + 2^-55 as doubles (beyond the edge x + y = 1), 1 - 3 * 2^-27 as floats;
// 0.3 + 0.7 = 1 - 2^-54 as doubles (inside), exactly 1 as floats;
// 4e-320, 2e-320 and 1e-320 are 8096, 4048 and 2024 times 2^-1074, so (2e-320, 2e-320) lies on
// the edge from (4e-320, 0) to (0, 4e-320), and every one of them is 0 as a float;
// x + y = 0 holds exactly for (1e307, -1e307) whatever double 1e307 is.
const RealCase kRealCases[] = {
    {"decimal_on_the_edge_is_beyond_it",
     {"0", "0", "1", "0", "0", "1"},
     {"0.1", "0.9"},
     "outside",
     "outside",
     {"0.1 is read as 0.1000000000000000055511151231257827021181583404541015625 (0x1.999999999999ap-4)\n",
      "0.9 is read as 0.90000000000000002220446049250313080847263336181640625 (0x1.ccccccccccccdp-1)\n",
      "area inside input rounding: float moves the point from outside to inside\n",
      "lines Floating point division by zero error\n", "cgal outside agrees\n", "geos outside agrees\n"}},
    {"decimal_on_the_edge_is_inside",
     {"0", "0", "1", "0", "0", "1"},
     {"0.3", "0.7"},
     "inside",
     "inside",
     {"0.3 is read as 0.299999999999999988897769753748434595763683319091796875 (0x1.3333333333333p-2)\n",
      "input rounding: float moves the point from inside to on edge B-C\n", "cgal inside agrees\n"}},
    {"decimal_on_a_horizontal_edge",
     {"0", "0", "1", "0", "0", "1"},
     {"0.1", "0"},
     "on edge A-B",
     "on edge C-A",
     {"cgal inside agrees\n", "boost-within outside agrees (its boundary is outside)\n"}},
    {"hex_floats_read_exactly",
     {"0x0p+0", "0", "0x1p+0", "0", "0", "0X1P0"},
     {"0x1p-1", "0x1.0p-1"},
     "on edge B-C",
     "on edge B-C",
     {"triangle A(0,0) B(1,0) C(0,1), point (0.5,0.5)\n", "cgal inside agrees\n",
      "boost-within outside agrees (its boundary is outside)\n"}},
    {"subnormal_inside",
     {"0", "0", "4e-320", "0", "0", "4e-320"},
     {"1e-320", "1e-320"},
     "inside",
     "inside",
     {"4e-320 is read as ", " (0x1.fap-1062)\n", "1e-320 is read as ",
      "area inside input rounding: float moves the point from inside to at vertex A\n",
      "cgal inside agrees\n"}},
    {"subnormal_on_the_edge",
     {"0", "0", "4e-320", "0", "0", "4e-320"},
     {"2e-320", "2e-320"},
     "on edge B-C",
     "on edge B-C",
     {"2e-320 is read as ", "cgal inside agrees\n"}},
    {"near_overflow_on_the_edge",
     {"-1e308", "-1e308", "1e308", "-1e308", "-1e308", "1e308"},
     {"1e307", "-1e307"},
     "on edge B-C",
     "on edge B-C",
     {"1e308 is read as "
      "100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494688899"
      "061249669721172515611590283743140088328307009198146046031271664502933027185697489699588559043338384466"
      "165001178426897626212945177628091195786707458122783970171784415105291802893207873272974885715430223118"
      "336 (0x1.1ccf385ebc8ap+1023)\n",
      "area", "input rounding: float overflows X1, Y1, X2, Y2, X3, Y3, PX, PY to infinity\n",
      "cgal inside agrees\n"}},
    {"near_overflow_inside",
     {"-1e308", "-1e308", "1e308", "-1e308", "-1e308", "1e308"},
     {"-1", "-1"},
     "inside",
     "inside",
     {"input rounding: float overflows X1, Y1, X2, Y2, X3, Y3 to infinity\n", "cgal inside agrees\n"}},
    {"beyond_32_bits_is_a_double",
     {"0", "0", "4294967296", "0", "0", "4294967296"},
     {"2147483648", "2147483648"},
     "on edge B-C",
     "on edge B-C",
     {"triangle A(0,0) B(4294967296,0) C(0,4294967296), point (2147483648,2147483648)\n",
      "cgal inside agrees\n"}},
};

class CheckReal : public testing::TestWithParam<RealCase> {};

// Swapping B and C reverses the triangle's direction, from counter-clockwise to clockwise for
// (0,0) (1,0) (0,1), so a sign convention that suits just one direction shows up as a wrong
// answer.
TEST_P(CheckReal, EachOrderShowsTheDoublesAndTheExactAnswerForThem)
{
    const RealCase& c = GetParam();
    const std::vector<std::string>& t = c.triangle;
    const std::vector<std::vector<std::string>> orders = {{t[0], t[1], t[2], t[3], t[4], t[5]},
                                                          {t[0], t[1], t[4], t[5], t[2], t[3]}};
    for (std::size_t order = 0; order < 2; ++order) {
        std::vector<std::string> args = orders[order];
        args.insert(args.end(), c.point.begin(), c.point.end());
        const CliRun run = Cli(Check(args));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::string out = SingleSpaced(run.out);
        // The newline in front and the blank line behind make this match the whole line, so a
        // longer text that merely begins with the expected answer does not pass.
        const std::string exact = "\nexact " + (order == 0 ? c.exact : c.swappedExact) + "\n\n";
        EXPECT_NE(out.find(exact), std::string::npos)
            << "order " << order << ", missing: " << exact << "in:\n"
            << run.out;
        for (const std::string& line : c.lines) {
            if (order == 1 && line.starts_with("triangle"))
                continue; // the vertices are listed in the other order
            EXPECT_NE(out.find(line), std::string::npos)
                << "order " << order << ", missing: " << line << "\nin:\n"
                << run.out;
        }
        EXPECT_EQ(run.out.find("nan"), std::string::npos) << "no method crashed into a NaN text:\n"
                                                          << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckReal, testing::ValuesIn(kRealCases),
                         [](const testing::TestParamInfo<RealCase>& row) {
                             return std::string(row.param.name);
                         });

// 0.1 is given four times, as Y2, X3, PX and PY, but may be reported only once; 0.5 and 0.25 are
// powers of two, which a double holds exactly, so they get no line.
TEST(CheckReal, NumbersReadExactlyGetNoLineAndEachInexactTextOneLine)
{
    const CliRun run = Cli(Check({"0", "0", "0.5", "0.1", "0.1", "0.25", "0.1", "0.1"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find(" is read as "), run.out.rfind(" is read as ")) << "0.1 once:\n" << run.out;
    EXPECT_EQ(run.out.find("0.5 is read"), std::string::npos);
    EXPECT_EQ(run.out.find("0.25 is read"), std::string::npos);
}

TEST(CheckReal, IntegerInputIsByteIdenticalToThePinnedOutput)
{
    const CliRun run = Cli(Check({"10", "10", "200", "50", "60", "180", "105", "30"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        "triangle A(10,10) B(200,50) C(60,180), point (105,30)\n"
        "exact             on edge A-B\n"
        "\n"
        "area              inside                            agrees\n"
        "sides             outside                           disagrees\n"
        "vector            inside                            agrees\n"
        "lines             inside                            agrees\n"
        "topleft           outside                           agrees (inside on its top and left edges)\n"
        "cgal              inside                            agrees\n"
        "geos              inside                            agrees\n"
        "boost-covered-by  inside                            agrees\n"
        "boost-within      outside                           agrees (its boundary is outside)\n"
        "double            inside                            agrees\n");
    // The window's hex spellings are the same integers, read the same way.
    EXPECT_EQ(Cli(Check({"$A", "x0A", "0xC8", "50", "60", "180", "105", "30"})).out, run.out);
}

// Were 0xFFFFFFFF read as 4294967295, A would lie far to the right of B instead of at x = -1. The
// point's 0.25 makes this real input, and the hex conversion has to come out the same there.
TEST(CheckReal, WindowHexKeepsItsThirtyTwoBitMeaningBesideDecimals)
{
    // 0xFFFFFFFF is -1 to the window's conversion, with decimals beside it or not.
    const CliRun run = Cli(Check({"0xFFFFFFFF", "0", "1", "0", "0", "1", "0.25", "0.25"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("triangle A(-1,0) B(1,0) C(0,1), point (0.25,0.25)\n"), std::string::npos)
        << run.out;
}

// The signs follow (P - U) x (V - U) for an edge from U to V. For A-B that is 0.1 * 0 - 0.9 * 1,
// so -1; for B-C it comes to x + y - 1, which is 2^-55 for these doubles, so +1; for C-A it is
// -0.1, so -1.
TEST(CheckReal, ExplainShowsEachDoubleItsFloatAndTheExactSigns)
{
    const CliRun run = Cli({"check", "--explain", "0", "0", "1", "0", "0", "1", "0.1", "0.9"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Searched in the raw output, so indentation is part of what is checked. PX changes when
    // narrowed to float while X2, being 1, does not, which covers both wordings.
    for (const char* line :
         {"  PX  0.1000000000000000055511151231257827021181583404541015625  0x1.999999999999ap-4\n"
          "      float 0.100000001490116119384765625  0x1.99999ap-4  (rounded)\n",
          "  X2  1  0x1p+0\n      float the same\n", "  A-B  -1\n  B-C  +1\n  C-A  -1\n",
          "The orientation of A, B, C: 1 "})
        EXPECT_NE(run.out.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << run.out;
    // --explain cannot be combined with JSON output: the numbers that worked above now end in
    // status 2.
    EXPECT_EQ(
        Cli({"check", "--explain", "--format", "json", "0", "0", "1", "0", "0", "1", "0.1", "0.9"}).status,
        2);
}

// With doubles --explain goes on, as for integers, to each test step by step on the floats it
// gets: its values, the comparison that decided, and why its answer is not the exact one.
TEST(CheckReal, ExplainGoesOnToEachTestStepByStep)
{
    const CliRun run = Cli({"check", "--explain", "0", "0", "1", "0", "0", "1", "0.1", "0.9"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t tests = run.out.find("explain  each test on the floats above\n");
    ASSERT_NE(tests, std::string::npos) << run.out;
    EXPECT_GT(tests, run.out.find("The orientation of A, B, C")) << "the floats are shown first";
    const std::string steps = run.out.substr(tests);
    for (const char* line :
         {"\narea     PointInTriArea: ", "\nsides    PointInTriSides: ", "\nvector   PointInTriVector: ",
          "\nlines    PointInTriLines: ",
          "    d2                           float  -0.000000022351741790771484375  -0x1.8p-26\n",
          "  => |whole - sum| <= 0.01  true   0, far from 0.01\n",
          "  why      rounded to float, the inputs put P inside where the doubles put it outside: "
          "the conversion moved it, not the test's arithmetic\n",
          "  fails    edge A->B: k = (py - uy) / (vy - uy): vy - uy = 0 and py - uy != 0: "})
        EXPECT_NE(steps.find(line), std::string::npos) << "missing: " << line << "\nin:\n" << steps;
    // Four tests, each with its answer.
    std::size_t answers = 0;
    for (std::size_t at = steps.find("\n  answer   "); at != std::string::npos;
         at = steps.find("\n  answer   ", at + 1))
        ++answers;
    EXPECT_EQ(answers, 4u) << steps;
}

// Where float overflows a coordinate, the steps would follow an infinity: one line says so.
TEST(CheckReal, ExplainSaysWhyAnOverflowedTestHasNoSteps)
{
    const CliRun run =
        Cli({"check", "--explain", "--methods", "area", "0", "0", "1e39", "0", "0", "1e39", "1", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find("\n  steps    not shown: float overflows X2 and Y3 to infinity; the steps follow finite "
                     "arithmetic only, and the test answers "),
        std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("\nsides "), std::string::npos) << "only the tests of --methods";
}

// One text the command must refuse. The message is matched after the trilab-cli: prefix and need
// not be the whole line, so a row may give just its beginning, as line_break does.
struct BadNumber {
    const char* name;
    std::string text;    // given as PY
    std::string message; // in the error line
};

const BadNumber kBadNumbers[] = {
    {"nan", "nan", "check: PY: 'nan' is not finite"},
    {"infinity", "inf", "check: PY: 'inf' is not finite"},
    {"negative_infinity", "-Infinity", "check: PY: '-Infinity' is not finite"},
    {"negative_nan", "-nan", "check: PY: '-nan' is not finite"},
    {"beyond_the_largest_double", "1e999", "check: PY: '1e999' is out of range (beyond the largest double)"},
    {"hex_prefix_alone", "0x", "check: PY: '0x' is not a valid integer value, decimal number or hex float"},
    {"two_points", "1.2.3", "check: PY: '1.2.3' is not a valid integer value, decimal number or hex float"},
    {"comma_decimal", "0,5", "check: PY: '0,5' is not a valid integer value, decimal number or hex float"},
    {"window_hex_beyond_32_bits", "$100000000",
     "check: PY: '$100000000' is not a valid integer value; a coordinate is from -2147483648 to 2147483647"},
    {"line_break", "8\n9", "check: PY: '8\\n9' is not a valid integer value"},
    {"negative_point_first", "-.5", "check: '-.5' would be read as an option: write it -0.5"},
};

class CheckRealBadNumbers : public testing::TestWithParam<BadNumber> {};

// The seven numbers before PY are valid, so the error can come from the last one only.
TEST_P(CheckRealBadNumbers, ExitTwoWithOneLineNamingTheArgument)
{
    const CliRun run = Cli(Check({"0", "0", "1", "0", "0", "1", "0.5", GetParam().text}));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_NE(firstLine.find("trilab-cli: " + GetParam().message), std::string::npos) << run.err;
    // What follows the first line must be the usage hint and nothing else, so a raw line break
    // copied from the argument would fail here.
    EXPECT_EQ(run.err.substr(firstLine.size() + 1), "Run 'trilab-cli check --help' for usage.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckRealBadNumbers, testing::ValuesIn(kBadNumbers),
                         [](const testing::TestParamInfo<BadNumber>& row) {
                             return std::string(row.param.name);
                         });

// The error names the argument that is wrong, wherever it is among the eight.
const char* const kCoordinateNames[] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};

class CheckRealBadArgument : public testing::TestWithParam<int> {};

TEST_P(CheckRealBadArgument, NamesTheCoordinateThatIsWrong)
{
    std::vector<std::string> coordinates{"0", "0", "1", "0", "0", "1", "0.5", "0.25"};
    coordinates[static_cast<std::size_t>(GetParam())] = "1.2.3";
    const CliRun run = Cli(Check(coordinates));
    EXPECT_EQ(run.status, 2);
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(firstLine, std::string("trilab-cli: check: ") + kCoordinateNames[GetParam()] +
                             ": '1.2.3' is not a valid integer value, decimal number or hex float");
}

INSTANTIATE_TEST_SUITE_P(Arguments, CheckRealBadArgument, testing::Range(0, 8),
                         [](const testing::TestParamInfo<int>& row) {
                             return std::string(kCoordinateNames[row.param]);
                         });

TEST(CheckRealJson, RealInputParsesBackWithTheDoublesAndTheExactSigns)
{
    const CliRun run = Cli({"check", "--format", "json", "0", "0", "1", "0", "0", "1", "0.1", "0.9"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["input"], "doubles");
    EXPECT_EQ(j["point"]["x"]["hex"], "0x1.999999999999ap-4");
    EXPECT_EQ(j["point"]["x"]["decimal"], "0.1");
    EXPECT_EQ(j["point"]["x"]["exact_decimal"], "0.1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(j["point"]["x"]["read_exactly"], false);
    EXPECT_EQ(j["triangle"]["B"]["x"]["hex"], "0x1p+0");
    EXPECT_EQ(j["triangle"]["B"]["x"]["read_exactly"], true);
    EXPECT_EQ(j["exact"]["region"], "outside");
    EXPECT_EQ(j["exact"]["shape"], "proper");
    // Counter-clockwise, so inside is negative on every edge; the point is beyond B-C only.
    EXPECT_EQ(j["exact"]["edge_sides"]["AB"], -1);
    EXPECT_EQ(j["exact"]["edge_sides"]["BC"], 1);
    EXPECT_EQ(j["exact"]["edge_sides"]["CA"], -1);
    ASSERT_EQ(j["methods"].size(), 11u);
    for (const auto& m : j["methods"]) {
        if (m["name"] == "area") {
            EXPECT_EQ(m["input"], "float");
            EXPECT_EQ(m["answer"], "inside");
            EXPECT_EQ(m["input_rounding"], "input rounding: float moves the point from outside to inside");
            EXPECT_EQ(m["verdict"], "input rounding");
        }
        if (m["name"] == "cgal") {
            EXPECT_EQ(m["input"], "double");
            EXPECT_EQ(m["answer"], "outside");
            EXPECT_EQ(m["agrees"], true);
            EXPECT_TRUE(m["input_rounding"].is_null());
            EXPECT_EQ(m["verdict"], "agrees");
        }
        if (m["name"] == "lines") { // it divides by the horizontal edge A-B: its own error
            EXPECT_EQ(m["error"], true);
            EXPECT_EQ(m["verdict"], "error");
        }
        if (m["name"] == "exact") {
            EXPECT_EQ(m["answer"], "outside");
        }
    }
}

// Input rounding is a move between inside, boundary and outside (analysis::IsInputRounding), on
// each side of that line: float(1e-50) is 0, which takes a point on edge A-B to vertex A, still
// on the boundary, where each test's answer is judged as its own; float(0.3) + float(0.7) is 1,
// which takes an inside point onto edge B-C, where the tests answer for another point.
struct RoundingCase {
    const char* name;
    std::vector<std::string> point;
    bool inputRounding;
};

const RoundingCase kRoundingCases[] = {
    {"edge_to_its_vertex_is_judged", {"1e-50", "0"}, false},
    {"inside_to_an_edge_is_input_rounding", {"0.3", "0.7"}, true},
};

void PrintTo(const RoundingCase& c, std::ostream* out)
{
    *out << c.name;
}

class CheckInputRounding : public testing::TestWithParam<RoundingCase> {};

TEST_P(CheckInputRounding, OnlyAMoveBetweenInsideBoundaryAndOutside)
{
    const RoundingCase& c = GetParam();
    std::vector<std::string> args{"check", "--format", "json", "0", "0", "1", "0", "0", "1"};
    args.insert(args.end(), c.point.begin(), c.point.end());
    const CliRun run = Cli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    for (const auto& m : j["methods"]) {
        if (m["input"] != "float" || m["error"] == true)
            continue;
        EXPECT_EQ(m["verdict"] == "input rounding", c.inputRounding) << m.dump();
        EXPECT_EQ(!m["input_rounding"].is_null(), c.inputRounding) << m.dump();
    }
    // The table says the same.
    args.erase(args.begin() + 1, args.begin() + 3);
    const CliRun table = Cli(args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out.find("input rounding") != std::string::npos, c.inputRounding) << table.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckInputRounding, testing::ValuesIn(kRoundingCases),
                         [](const testing::TestParamInfo<RoundingCase>& row) {
                             return std::string(row.param.name);
                         });

// Judged as its own, the side test's answer at a point of an edge is wrong: it is the test's rule.
TEST(CheckReal, AWrongAnswerOnTheBoundaryStaysTheTestsOwnAfterAMoveAlongIt)
{
    const CliRun run = Cli(Check({"0", "0", "1", "0", "0", "1", "1e-50", "0"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string out = SingleSpaced(run.out);
    EXPECT_NE(out.find("exact on edge A-B\n"), std::string::npos) << run.out;
    EXPECT_NE(out.find("\nsides outside disagrees\n"), std::string::npos) << run.out;
    EXPECT_NE(out.find("\narea inside agrees\n"), std::string::npos) << run.out;
}

// The same input as the pinned table, so the two formats must tell the same story: edge_AB here is
// on edge A-B there, and sides again says outside and disagrees.
TEST(CheckRealJson, IntegerInputGivesTheTableAnswers)
{
    const CliRun run = Cli({"check", "--format", "json", "10", "10", "200", "50", "60", "180", "105", "30"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["input"], "32-bit integers");
    EXPECT_EQ(j["exact"]["region"], "edge_AB");
    // The cross product is 95 * 40 - 20 * 190 = 3800 - 3800 = 0, so P is exactly on the line.
    EXPECT_EQ(j["exact"]["edge_sides"]["AB"], 0);
    // 105 is 1.640625 * 64, and hex 1.a4 is 1 + 10/16 + 4/256 = 1.640625.
    EXPECT_EQ(j["point"]["x"]["hex"], "0x1.a4p+6");
    for (const auto& m : j["methods"]) {
        if (m["name"] == "sides") {
            EXPECT_EQ(m["answer"], "outside");
            EXPECT_EQ(m["agrees"], false);
        }
    }
}

} // namespace

// What the manual pages and the reference tell a reader about coordinates, exit statuses and the
// exact answer's signs, run against the program. Each row quotes its sentence, so that a
// sentence changed without its behaviour, or a behaviour without its sentence, fails here.

#include "CliRun.h"
#include "analysis/Environment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::Cli;
using testing_support::CliRun;

// A file that cannot be opened yields an empty string rather than an error, so a wrong path shows
// up in the callers as a sentence that is not found.
std::string FileText(const char* path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A page's words as a reader sees them: roff's and Markdown's markup gone, every run of white
// space one space.
std::string Words(std::string text)
{
    // Each search starts again from the front and ends because every erase shortens the text.
    // Markup goes before white space is folded, since removing a mark that stood between two
    // spaces leaves both of them behind.
    for (const char* markup : {"\\fB", "\\fR", "\\fI", "\\%", "\\&", "`", "**"})
        for (std::size_t at; (at = text.find(markup)) != std::string::npos;)
            text.erase(at, std::string(markup).size());
    // The reader sees a hyphen here, so only the backslash is dropped: \-0x10 becomes -0x10.
    // Erasing both characters, as the loop above does, would lose the minus sign of the quoted
    // numbers.
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;)
        text.erase(at, 1);
    std::string words;
    // A sentence broken over two source lines comes out with one space at the break, so claims can
    // quote it on one line. White space at the very start is dropped; a run at the end leaves one
    // space.
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    return words;
}

// PageWords takes any value but CliManual for the reference, so a further page needs its own
// branch there.
enum class Page { CliManual, Reference };

const std::string& PageWords(Page page)
{
    // Both pages are read once, on the first call, and kept until the program ends, so the
    // returned reference stays valid and the rows don't read the files again.
    static const std::string manual = Words(FileText(TRILAB_MAN_FRAME));
    static const std::string reference = Words(FileText(TRILAB_REFERENCE));
    return page == Page::CliManual ? manual : reference;
}

struct Claim {
    const char* name;
    Page page;
    const char* sentence; // as the page words it, markup left out
    std::vector<std::string> args;
    int status;
    const char* shows; // on standard output where the status is 0, else on standard error
};

// Coordinates go in the order X1, Y1, X2, Y2, X3, Y3, PX, PY. In the first row $FF is X2 and
// prints as B(255,0), and x32 is Y3 and prints as 50. In the 1e-310 row the point's coordinates
// add up to 8e-311, short of the slanted edge's 1e-310, so it is inside although all these values
// are subnormal. "chek" does not contain "check", so a message that merely echoed the argument
// would not pass.
const Claim kClaims[] = {
    {"hex_as_the_window_reads_it",
     Page::CliManual,
     "so $FF and x32 work too",
     {"check", "0", "0", "$FF", "0", "0", "x32", "1", "1"},
     0,
     "triangle A(0,0) B(255,0) C(0,50), point (1,1)"},
    {"negative_hex_written_0x",
     Page::CliManual,
     "such as -$10 is written -0x10, or needs -- before it",
     {"check", "-0x10", "0", "1", "0", "0", "1", "0", "0"},
     0,
     "triangle A(-16,0) B(1,0)"},
    {"negative_hex_after_dashes",
     Page::CliManual,
     "such as -$10 is written -0x10, or needs -- before it",
     {"check", "--", "-$10", "0", "1", "0", "0", "1", "0", "0"},
     0,
     "triangle A(-16,0) B(1,0)"},
    {"negative_hex_alone_is_refused",
     Page::Reference,
     "is written -0x10, as the message says",
     {"check", "-$10", "0", "1", "0", "0", "1", "0", "0"},
     2,
     "write it -0x10"},
    {"decimal_read_as_the_nearest_double",
     Page::CliManual,
     "or a decimal (0.1, -2.5e+10) or hex float",
     {"check", "0", "0", "1", "0", "0", "1", "0.1", "0.9"},
     0,
     "0.1 is read as 0.1000000000000000055511151231257827021181583404541015625 (0x1.999999999999ap-4)"},
    {"hex_float",
     Page::CliManual,
     "(0x1.999999999999ap-4), read as the nearest double",
     {"check", "0", "0", "1", "0", "0", "1", "0x1.999999999999ap-4", "0.5"},
     0,
     "point (0.1,0.5)"},
    // The reference's own example: 0.1 + 0.9 is 1 + 2^-55 as doubles, beyond the edge.
    {"exact_for_the_doubles",
     Page::Reference,
     "just beyond it",
     {"check", "0", "0", "1", "0", "0", "1", "0.1", "0.9", "--methods", "exact"},
     0,
     "\nexact   outside\n"},
    {"exact_for_any_finite_double",
     Page::CliManual,
     "exact for 32-bit integers and for any finite double",
     {"check", "0", "0", "1e-310", "0", "0", "1e-310", "4e-311", "4e-311", "--methods", "exact"},
     0,
     "\nexact   inside\n"},
    {"nan_is_refused",
     Page::CliManual,
     "NaN, infinities and numbers beyond the largest double are refused",
     {"check", "0", "0", "1", "0", "0", "1", "nan", "0"},
     2,
     "PX: 'nan' is not finite"},
    {"infinity_is_refused",
     Page::CliManual,
     "NaN, infinities and numbers beyond the largest double are refused",
     {"check", "0", "0", "1", "0", "0", "1", "0", "inf"},
     2,
     "PY: 'inf' is not finite"},
    {"beyond_the_largest_double_is_refused",
     Page::CliManual,
     "NaN, infinities and numbers beyond the largest double are refused",
     {"check", "0", "0", "1e309", "0", "0", "1", "0", "0"},
     2,
     "X2: '1e309' is out of range"},
    {"not_a_number_is_bad_usage",
     Page::CliManual,
     "Bad usage, found before any work: a coordinate that is not a number",
     {"check", "abc", "0", "1", "0", "0", "1", "0", "0"},
     2,
     "X1: 'abc' is not a valid"},
    {"not_a_number_is_bad_usage_in_the_reference",
     Page::Reference,
     "bad usage, found before any work: a coordinate that is not a number",
     {"bench", "--triangle", "0", "0", "1", "0", "0", "one"},
     2,
     "'one' is not a valid"},
    {"a_count_out_of_bounds_is_bad_usage",
     Page::CliManual,
     "a count out of bounds",
     {"bench", "--checks", "100000001"},
     2,
     "--checks"},
    {"an_unknown_command_is_bad_usage",
     Page::CliManual,
     "an unknown command or option",
     {"chek", "0", "0", "1", "0", "0", "1", "0", "0"},
     2,
     "check"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Claim's namespace.
// Without it a failing row would be printed as the struct's raw bytes.
void PrintTo(const Claim& claim, std::ostream* os)
{
    *os << claim.name;
}

// The plain TESTs below share only the suite name: they don't derive from this class and have no
// GetParam.
class DocClaim : public testing::TestWithParam<Claim> {};

TEST_P(DocClaim, IsOnItsPageAndHolds)
{
    const Claim& c = GetParam();
    // EXPECT rather than ASSERT, so the program's behaviour is still checked when the wording has
    // changed.
    EXPECT_NE(PageWords(c.page).find(c.sentence), std::string::npos)
        << "the page no longer says: " << c.sentence;
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    const std::string& shown = c.status == 0 ? run.out : run.err;
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    // A successful run must also leave standard error empty, so a stray warning fails the row.
    if (c.status == 0) {
        EXPECT_EQ(run.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Claims, DocClaim, testing::ValuesIn(kClaims),
                         [](const testing::TestParamInfo<Claim>& row) {
                             // GoogleTest takes only letters, digits and underscores here, and
                             // each name once, which binds the names in kClaims.
                             return std::string(row.param.name);
                         });

// The reference's sign convention for exact.edge_sides, (P - U) x (V - U), against points on
// either side of each edge of both windings, and on the edges' lines.
TEST(DocClaim, EdgeSidesAreTheSignOfPMinusUCrossVMinusU)
{
    // The page's minus and times signs are not ASCII and pass through Words unchanged, so the
    // quotation must use the same characters.
    ASSERT_NE(PageWords(Page::Reference).find("is that of (P − U) × (V − U) for the edge from U to V"),
              std::string::npos);
    // The second triangle is the first with B and C swapped, which reverses the winding. The third
    // is clockwise too, its doubled area being -102, and has no edge parallel to an axis.
    const std::vector<std::vector<long>> triangles = {
        {0, 0, 8, 0, 0, 8}, {0, 0, 0, 8, 8, 0}, {3, -2, -5, 7, 9, 4}};
    const char* edges[] = {"AB", "BC", "CA"};
    // px takes -3, 0, 3, 6 and 9, py the odd numbers from -3 to 9: 35 points and as many program
    // runs for each triangle. Zero signs do occur: px = 0 is on the line x = 0, and (3, 5) is on x
    // + y = 8.
    for (const std::vector<long>& t : triangles)
        for (long px = -3; px <= 10; px += 3)
            for (long py = -3; py <= 10; py += 2) {
                std::vector<std::string> args = {"check"};
                for (const long v : t)
                    args.push_back(std::to_string(v));
                args.push_back(std::to_string(px));
                args.push_back(std::to_string(py));
                args.insert(args.end(), {"--methods", "exact", "--format", "json"});
                const CliRun run = Cli(args);
                // Checked before parsing, because parse throws on output that is not JSON.
                ASSERT_EQ(run.status, 0) << run.err;
                const nlohmann::json sides = nlohmann::json::parse(run.out)["exact"]["edge_sides"];
                for (std::size_t e = 0; e < 3; ++e) {
                    // The remainder closes the triangle: for CA, e is 2, U is t[4], t[5] and V
                    // wraps round to t[0], t[1].
                    const long ux = t[2 * e], uy = t[2 * e + 1], vx = t[(2 * e + 2) % 6],
                               vy = t[(2 * e + 3) % 6];
                    // P comes first in the product, so the interior of a counter-clockwise
                    // triangle is negative. For AB from (0,0) to (8,0) and P (3,1) it is 3 * 0 - 1
                    // * 8 = -8, hence -1.
                    const long cross = (px - ux) * (vy - uy) - (py - uy) * (vx - ux);
                    EXPECT_EQ(sides[edges[e]].get<int>(), (cross > 0) - (cross < 0))
                        << edges[e] << " of " << testing::PrintToString(t) << " at (" << px << ", " << py
                        << ")";
                }
            }
    // Inside a counter-clockwise triangle, as the reference says: three -1.
    const CliRun ccw =
        Cli({"check", "0", "0", "8", "0", "0", "8", "1", "1", "--methods", "exact", "--format", "json"});
    ASSERT_EQ(ccw.status, 0) << ccw.err;
    // The products are -8, -48 and -8. Whole objects are compared, so an additional key would fail
    // as well.
    EXPECT_EQ(nlohmann::json::parse(ccw.out)["exact"]["edge_sides"],
              (nlohmann::json{{"AB", -1}, {"BC", -1}, {"CA", -1}}));
}

// The README: "--version names the version, the commit and the build type, as every result's
// environment does".
TEST(DocClaim, VersionNamesWhatEveryResultsEnvironmentRecords)
{
    ASSERT_NE(Words(FileText(TRILAB_README))
                  .find("--version names the version, the commit and the build type, as "
                        "every result's environment does"),
              std::string::npos);
    const CliRun run = Cli({"--version"});
    ASSERT_EQ(run.status, 0) << run.err;
    const analysis::Environment e = analysis::CurrentEnvironment(1, 0x037f);
    // Without a line break, find gives npos and substr keeps the whole output.
    const std::string first = run.out.substr(0, run.out.find('\n'));
    // With no commit recorded, the commit part and its comma drop out, leaving the build type
    // alone in the parentheses.
    EXPECT_EQ(first, "trilab-cli " + e.trilabVersion + " (" +
                         (e.trilabCommit.empty() ? "" : "commit " + e.trilabCommit + ", ") + e.buildType +
                         ")");
    // An empty build type on both sides would pass the comparison above, so it is ruled out
    // separately.
    EXPECT_FALSE(e.buildType.empty());
}

} // namespace

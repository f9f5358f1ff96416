/*
 * Tests the study from the inside out: the exact location and the float rounding it judges by,
 * then the counts RunStudy returns, then what the command prints as a table, CSV and JSON.
 * Expected counts are worked out apart from the run, by drawing the same cases again from seed and
 * index and judging each point by the exact classification. The command's tests go through one
 * helper that puts the subcommand first, and runs are compared by their counts, since times change
 * from run to run. The pinned run and the comparisons of saved runs read files from the test data
 * directory.
 */
#include "CliRun.h"
#include "analysis/Environment.h"
#include "analysis/Study.h"
#include "analysis/StudyFigures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using StudyRun = testing_support::CliRun;

// Puts the subcommand first, so callers pass options alone; a caller that starts from a whole
// command line has to strip its first two words.
StudyRun Study(const std::vector<std::string>& args)
{
    std::vector<std::string> all{"study"};
    all.insert(all.end(), args.begin(), args.end());
    return testing_support::Cli(all);
}

// The csv's lines without the last three fields, the times, which move from run to run.
std::vector<std::string> Counts(const std::string& csv)
{
    std::vector<std::string> lines;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
        // Each pass cuts from the last comma on, so "a,b,64,20.1,19.8,20.5" becomes "a,b,64": the
        // number of timed checks stays and is compared. A line with fewer than three commas would
        // make erase throw, as rfind then gives npos.
        for (int field = 0; field < 3; ++field)
            line.erase(line.rfind(','));
        lines.push_back(line);
    }
    return lines;
}

using analysis::Where;

// Whatever is neither inside nor outside becomes Boundary, so the exact classification's finer
// regions can be compared with the study's three.
Where FromRegion(geometry::Region region)
{
    if (region == geometry::Region::Inside)
        return Where::Inside;
    return region == geometry::Region::Outside ? Where::Outside : Where::Boundary;
}

// The six coordinates keep their order and gain width, so the location gets the same triangle in
// 64 bits.
analysis::WideTriangle Wide(const geometry::IntTriangle& t)
{
    return {t[0], t[1], t[2], t[3], t[4], t[5]};
}

// The 64-bit location is the judge of the float tests' inputs: on 32-bit integers it must say
// what the exact classification says, for every class of input, degenerate triangles included.
TEST(StudyLocate, AgreesWithTheExactClassificationOnEveryClass)
{
    for (const analysis::InputClass& inputClass : analysis::InputClasses()) {
        // The generator is a variant; get_if gives null for a class that draws doubles.
        const auto* generate = std::get_if<analysis::CaseGenerator>(&inputClass.generate);
        if (!generate)
            continue; // doubles are judged by the exact answer for doubles
        // A case is a function of the seed and its index, so the case number in a failure message
        // is enough, with seed 5, to draw it again.
        for (std::uint64_t i = 0; i < 300; ++i) {
            const analysis::Case c = (*generate)(5, i);
            for (const analysis::IntPoint& p : c.points)
                ASSERT_EQ(analysis::LocateExactly(Wide(c.triangle), p.x, p.y),
                          FromRegion(geometry::ClassifyExactly(c.triangle, p.x, p.y).region))
                    << inputClass.name << " case " << i << " " << analysis::TriangleText(c.triangle) << " ("
                    << p.x << "," << p.y << ")";
        }
    }
}

// On the classes of doubles the exact answer and CGAL's exact predicates are never wrong, each
// class shows the fault it is drawn for, and the float tests' inputs that rounding moves are
// set apart rather than charged to the test.
TEST(StudyReal, ExactIsRightAndEachClassShowsItsFault)
{
    analysis::StudyOptions options;
    options.cases = 400;
    options.timedCases = 1;
    options.repetitions = 1;
    // The order matters: the rows follow it, and the checks at the end pick "double" as row 2 and
    // "area" as row 3.
    for (const char* name : {"exact", "cgal", "double", "area"})
        options.methods.push_back(analysis::FindMethod(name));
    for (const analysis::InputClass& c : analysis::InputClasses())
        if (c.IsReal())
            options.classes.push_back(&c);
    // If no class of doubles were found, the loops below would have nothing to check and the test
    // would pass.
    ASSERT_FALSE(options.classes.empty());
    const analysis::StudyResult result = analysis::RunStudy(options);
    // 400 cases of 8 points: each method is asked about 3200 points in each class.
    const std::int64_t points = options.cases * static_cast<std::int64_t>(analysis::kPointsPerCase);
    // The map holds pointers into the result's blocks, so the result must stay alive and unchanged
    // while the map is used.
    std::map<std::string_view, const analysis::StudyBlock*> blocks;
    for (const analysis::StudyBlock& block : result.blocks) {
        blocks[block.inputClass->name] = &block;
        for (const char* always : {"exact", "cgal"}) {
            // The search is dereferenced without a test for the end; both names were put into the
            // options above, so their rows are expected in each block.
            const auto& row =
                *std::find_if(block.rows.begin(), block.rows.end(),
                              [&](const analysis::StudyRow& r) { return r.method->name == always; });
            EXPECT_EQ(row.counts.right, points) << always << " on " << block.inputClass->name;
            // Being right on each point is not all: the answer must also stay the same when the
            // triangle's vertices come in another order.
            EXPECT_EQ(row.counts.orderInconsistent, 0) << always << " on " << block.inputClass->name;
        }
    }
    // Takes the row by position in the options' list of methods. An unknown class makes at() throw
    // instead of adding an empty entry.
    auto counts = [&](std::string_view inputClass, std::size_t method) {
        return blocks.at(inputClass)->rows[method].counts;
    };
    // The plain double test misses on nearly flat triangles; float inputs move near an edge,
    // and every one of them in the subnormal half of `extreme`.
    EXPECT_GT(counts("flat", 2).rounding, 0);
    EXPECT_GT(counts("ulp-edge", 3).inputRounding, 0);
    EXPECT_GE(counts("extreme", 3).inputRounding, points / 2);
}

// Both paths of the batch that judges give the same counts on every class of doubles, and
// those are what the exact answer and the input rounding rule, asked one point at a time, make
// of each method's answers.
TEST(StudyReal, BothBatchPathsJudgeAsOnePointAtATime)
{
    analysis::StudyOptions options;
    options.cases = 200;
    options.timedCases = 1;
    options.repetitions = 1;
    for (const char* name : {"area", "exact", "double"})
        options.methods.push_back(analysis::FindMethod(name));
    for (const analysis::InputClass& c : analysis::InputClasses())
        if (c.IsReal())
            options.classes.push_back(&c);
    ASSERT_FALSE(options.classes.empty());
    const analysis::StudyResult fastest = analysis::RunStudy(options);
    // The first run leaves the choice of path to the default; this one forces the scalar path,
    // with nothing else changed.
    options.batch = geometry::BatchPath::Scalar;
    const analysis::StudyResult scalar = analysis::RunStudy(options);
    ASSERT_EQ(fastest.blocks.size(), options.classes.size());
    ASSERT_EQ(scalar.blocks.size(), options.classes.size());
    for (std::size_t b = 0; b < options.classes.size(); ++b) {
        // Each class was chosen by IsReal above, so the variant holds the generator of doubles;
        // std::get would throw otherwise.
        const auto generate = std::get<analysis::RealCaseGenerator>(options.classes[b]->generate);
        for (std::size_t m = 0; m < options.methods.size(); ++m) {
            const analysis::Method& method = *options.methods[m];
            // The expected counts below compare Inside with the closed triangle, where edges and
            // vertices belong to it. A method with another boundary rule would be judged wrongly
            // by that comparison.
            ASSERT_EQ(method.boundary, analysis::Boundary::Closed) << method.name;
            analysis::StudyCounts expected;
            for (std::int64_t i = 0; i < options.cases; ++i) {
                // The same seed and index draw the case the study judged, so these points are the
                // ones behind its counts.
                const analysis::RealCase c = generate(options.seed, static_cast<std::uint64_t>(i));
                for (const analysis::RealPoint& p : c.points) {
                    const analysis::Answer answer = analysis::AskReal(method, c.triangle, p.x, p.y);
                    const geometry::ExactAnswer exact = geometry::ClassifyExactly(c.triangle, p.x, p.y);
                    expected.answers.Add(answer);
                    // An error is counted among the answers and nowhere else: it is neither right
                    // nor a miss.
                    if (analysis::IsError(answer))
                        continue;
                    // The order of these branches is the rule. A point that rounding to float
                    // moved is set apart first, even if the answer happens to agree; then come
                    // right answers; a wrong one is a boundary miss if the exact point is on an
                    // edge or vertex, and a rounding error otherwise. Each point thus lands in one
                    // count.
                    if (method.input == analysis::Input::Float &&
                        analysis::IsInputRounding(c.triangle, p.x, p.y, exact.region))
                        ++expected.inputRounding;
                    else if ((answer == analysis::Answer::Inside) == exact.InClosedTriangle())
                        ++expected.right;
                    else if (FromRegion(exact.region) == Where::Boundary)
                        ++expected.boundary;
                    else
                        ++expected.rounding;
                }
            }
            const analysis::StudyCounts& f = fastest.blocks[b].rows.at(m).counts;
            const analysis::StudyCounts& s = scalar.blocks[b].rows.at(m).counts;
            const std::string where =
                std::string(method.name) + " on " + std::string(options.classes[b]->name);
            // The two runs are compared whole. The expected counts are compared field by field,
            // because the loop above does not work out the counts that depend on the order of
            // vertices.
            EXPECT_EQ(f, s) << where;
            EXPECT_EQ(f.answers, expected.answers) << where;
            EXPECT_EQ(f.right, expected.right) << where;
            EXPECT_EQ(f.rounding, expected.rounding) << where;
            EXPECT_EQ(f.boundary, expected.boundary) << where;
            EXPECT_EQ(f.inputRounding, expected.inputRounding) << where;
        }
    }
}

// study sets apart as input rounding exactly the points where analysis::IsInputRounding holds:
// on the decimal class many a point on an edge moves along it to a vertex, which is judged.
TEST(StudyReal, InputRoundingIsTheOneRuleAtEveryPoint)
{
    analysis::StudyOptions options;
    options.cases = 300;
    options.timedCases = 1;
    options.repetitions = 1;
    // One method that takes float inputs is enough, since the rule looks at the triangle and the
    // point and not at the answer.
    options.methods = {analysis::FindMethod("sides")};
    options.classes = {analysis::FindInputClass("decimal")};
    const analysis::StudyResult result = analysis::RunStudy(options);
    const auto generate = std::get<analysis::RealCaseGenerator>(options.classes[0]->generate);
    // The first counts what the rule sets apart; the second counts points whose region changes in
    // float and which the rule still leaves to be judged.
    std::int64_t moved = 0, alongTheBoundary = 0;
    for (std::int64_t i = 0; i < options.cases; ++i) {
        const analysis::RealCase c = generate(options.seed, static_cast<std::uint64_t>(i));
        for (const analysis::RealPoint& p : c.points) {
            const geometry::Region given = geometry::ClassifyExactly(c.triangle, p.x, p.y).region;
            moved += analysis::IsInputRounding(c.triangle, p.x, p.y, given);
            // The result may hold no region, so it is tested before it is read. A point given on
            // an edge that lands on a vertex in float has a different region but is not input
            // rounding, and so adds to the second count.
            const auto to = analysis::FloatRegion(analysis::FloatInputs(c.triangle, p.x, p.y));
            alongTheBoundary += to && *to != given && !analysis::IsInputRounding(c.triangle, p.x, p.y, given);
        }
    }
    EXPECT_EQ(result.blocks.at(0).rows.at(0).counts.inputRounding, moved);
    // Without such a point, a study that set apart each change of region would give the same
    // number, and the equality above would not tell the two rules apart.
    EXPECT_GT(alongTheBoundary, 0)
        << "no point of the class moves along the boundary: the test shows nothing";
}

struct LocateCase {
    const char* name;
    analysis::WideTriangle triangle;
    std::int64_t px, py;
    Where where;
};

// The 1 is made 64 bits wide before the shift, as 2^31 does not fit in a 32-bit int.
constexpr std::int64_t k2To31 = std::int64_t{1} << 31;

// Where rounding to float takes coordinates: 2^31 is beyond int32, so the location works on
// 64 bits; its cross products need more than 64.
const LocateCase kLocations[] = {
    {"corner_beyond_int32", {-k2To31, -k2To31, k2To31, -k2To31, -k2To31, k2To31}, 0, 0, Where::Boundary},
    {"just_inside_the_hypotenuse",
     {-k2To31, -k2To31, k2To31, -k2To31, -k2To31, k2To31},
     -1,
     0,
     Where::Inside},
    {"just_outside_the_hypotenuse",
     {-k2To31, -k2To31, k2To31, -k2To31, -k2To31, k2To31},
     1,
     0,
     Where::Outside},
    {"collinear_between", {0, 0, 10, 10, 20, 20}, 15, 15, Where::Boundary},
    {"collinear_beyond", {0, 0, 10, 10, 20, 20}, 25, 25, Where::Outside},
    {"coincident_at_the_vertex",
     {k2To31, k2To31, k2To31, k2To31, k2To31, k2To31},
     k2To31,
     k2To31,
     Where::Boundary},
    {"clockwise_interior", {0, 0, 0, 10, 10, 0}, 2, 2, Where::Inside},
};

class StudyLocation : public testing::TestWithParam<LocateCase> {};

// The first three cases share a triangle whose hypotenuse is x + y = 0, so (0,0) is on it, (-1,0)
// is just inside and (1,0) just outside. Its legs are 2^32 long and their product is 2^64, too
// large for a 64-bit integer. One step either way must still change the answer.
TEST_P(StudyLocation, IsExactBeyondThe32BitRange)
{
    const LocateCase& c = GetParam();
    EXPECT_EQ(analysis::LocateExactly(c.triangle, c.px, c.py), c.where);
}

INSTANTIATE_TEST_SUITE_P(Cases, StudyLocation, testing::ValuesIn(kLocations),
                         [](const testing::TestParamInfo<LocateCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(StudyRounding, TheLargestCoordinateRoundsBeyondInt32)
{
    // A float has 24 significant bits, so near 2^31 the candidates are 2^31 - 128 and 2^31, and
    // 2^31 - 1 goes to the latter. -2^31 is a power of two and stays as it is. 2^24 + 1 lies
    // halfway between 2^24 and 2^24 + 2, and the tie goes to the even one, 2^24.
    EXPECT_EQ(analysis::RoundedToFloat(INT32_MAX), k2To31);
    EXPECT_EQ(analysis::RoundedToFloat(INT32_MIN), -k2To31);
    EXPECT_EQ(analysis::RoundedToFloat(16777217), 16777216); // 2^24 + 1: the first integer float loses
}

// The pinned file holds the output of these very arguments, so a change to any of them calls for a
// new file. Both tests below use them: one compares the run with the file, the other checks that
// the run is still worth comparing.
const std::vector<std::string> kPinnedArgs{"--classes",     "pixel,near-edge,vertex,degenerate,large",
                                           "--methods",     "area,sides,vector,lines,exact,boost-within",
                                           "--cases",       "40",
                                           "--seed",        "7",
                                           "--timed-cases", "2",
                                           "--repetitions", "1",
                                           "--format",      "csv"};

// A seeded run is fixed, line for line, so that any change to what study counts is seen.
TEST(StudyCommand, SeededRunIsPinned)
{
    std::ifstream file(TRILAB_TEST_DATA "/study-pinned.csv");
    // Stops here if the file cannot be opened; otherwise the failure would show up as a difference
    // in the number of lines.
    ASSERT_TRUE(file) << "cannot read the pinned study";
    std::ostringstream pinned;
    pinned << file.rdbuf();
    const StudyRun run = Study(kPinnedArgs);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> want = Counts(pinned.str()), got = Counts(run.out);
    // The sizes must agree before the loop, which uses the index of one list in the other.
    ASSERT_EQ(got.size(), want.size()) << run.out;
    for (std::size_t line = 0; line < want.size(); ++line)
        EXPECT_EQ(got[line], want[line]) << "line " << line + 1;
}

// What the pinned run must show, so that it stays a run worth pinning.
TEST(StudyCommand, PinnedRunShowsEveryKindOfMiss)
{
    const StudyRun run = Study(kPinnedArgs);
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    std::string line;
    std::getline(in, line);
    // The fields below are read by position, so the whole header is compared first: a column added
    // or moved fails here and not as a puzzling count further down.
    ASSERT_EQ(line,
              "class,method,family,boundary_rule,input,points,right,rounding,boundary_misses,division_by_"
              "zero,invalid_operation,library_error,input_rounding,order_inconsistent,seam_points,cracks,"
              "overlaps,watertight,timed_checks,ns_median,ns_ci95_low,ns_ci95_high");
    std::int64_t rounding = 0, boundary = 0, inputRounding = 0, inconsistent = 0, errors = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            f.push_back(field);
        // The last position read below is 18, timed_checks, so 19 fields are needed; the times
        // after it are not looked at.
        ASSERT_GE(f.size(), 19u) << line;
        if (f[1] == "loop") { // the baseline: timed, with nothing to count
            EXPECT_EQ(f[5], "") << line;
            EXPECT_GT(std::stoll(f[18]), 0) << line;
            continue;
        }
        // The four seam columns are joined, so one comparison shows that all of them are empty.
        EXPECT_EQ(f[14] + f[15] + f[16] + f[17], "") << "no seams outside the seam classes: " << line;
        auto n = [&](std::size_t i) { return std::stoll(f[i]); };
        // Right, rounding, boundary misses, the three kinds of error and input rounding split the
        // points between them. Column 13, order_inconsistent, is left out of the sum because such
        // a point is already counted in one of the others.
        EXPECT_EQ(n(5), n(6) + n(7) + n(8) + n(9) + n(10) + n(11) + n(12)) << "every point once: " << line;
        EXPECT_EQ(n(5), 40 * 8) << line;
        if (f[1] == "exact") {
            EXPECT_EQ(n(6), n(5)) << "the exact method is always right: " << line;
            EXPECT_EQ(n(13), 0) << "and never depends on the order: " << line;
        }
        // A method that takes its input in another form has no rounding to float to blame, so a
        // miss there is its own.
        if (f[4] != "float") {
            EXPECT_EQ(n(12), 0) << "only float inputs are rounded: " << line;
        }
        // Added up over all rows: the run as a whole must show each kind, not each class or
        // method.
        rounding += n(7);
        boundary += n(8);
        errors += n(9) + n(10);
        inputRounding += n(12);
        inconsistent += n(13);
    }
    EXPECT_GT(rounding, 0);
    EXPECT_GT(boundary, 0);
    EXPECT_GT(errors, 0);
    EXPECT_GT(inputRounding, 0);
    EXPECT_GT(inconsistent, 0);
}

// All default classes and methods are run, and the whole CSV without its times must match, so
// neither the counts nor the order of the rows may depend on how the work is shared out.
TEST(StudyCommand, TheSameCountsForAnyNumberOfThreads)
{
    std::vector<std::vector<std::string>> counts;
    for (const char* threads : {"1", "2", "3"}) {
        const StudyRun run = Study({"--cases", "150", "--seed", "9", "--timed-cases", "1", "--repetitions",
                                    "1", "--format", "csv", "--threads", threads});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        counts.push_back(Counts(run.out));
    }
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
}

TEST(StudyCommand, JsonCarriesWhatRepeatsTheRun)
{
    const StudyRun run = Study({"--cases", "12", "--seed", "4", "--timed-cases", "3", "--repetitions", "2",
                                "--classes", "sliver", "--methods", "sides,cgal", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    // The options come back in a fixed order, not the one given: --seed was given second and is
    // written after --repetitions.
    EXPECT_EQ(j["command_line"], "trilab-cli study --cases 12 --timed-cases 3 --repetitions 2 --seed 4 "
                                 "--methods sides,cgal --classes sliver --format json");
    EXPECT_EQ(j["seed"], 4);
    EXPECT_EQ(j["cases_per_class"], 12);
    EXPECT_EQ(j["libraries"], nlohmann::json(analysis::LibraryVersions()));
    ASSERT_EQ(j["classes"].size(), 1u);
    const nlohmann::json& rows = j["classes"][0]["methods"];
    // Two methods were asked for and three rows come back, as the loop's baseline is added between
    // them.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]["method"], "loop") << "the baseline, after the four tests as bench shows it";
    // 3 timed cases of 8 points make 24 checks; the 2 repetitions do not multiply the number.
    EXPECT_EQ(rows[1]["timed_checks"], 3 * 8);
    EXPECT_FALSE(rows[1].contains("right")) << "the loop has nothing to count";
    EXPECT_EQ(rows[2]["library"], "CGAL");
    EXPECT_EQ(rows[2]["timed_checks"], 3 * 8);
    EXPECT_LE(rows[2]["ns_per_check"]["ci95_low"].get<double>(),
              rows[2]["ns_per_check"]["median"].get<double>());
    EXPECT_LE(rows[2]["ns_per_check"]["median"].get<double>(),
              rows[2]["ns_per_check"]["ci95_high"].get<double>());

    // The command line it carries gives the same counts.
    std::vector<std::string> again;
    std::istringstream words(j["command_line"].get<std::string>());
    for (std::string word; words >> word;)
        again.push_back(word);
    // Drops "trilab-cli" and "study", since the helper puts the subcommand back.
    again.erase(again.begin(), again.begin() + 2);
    const nlohmann::json repeated = nlohmann::json::parse(Study(again).out);
    // Counts are compared and times are not, because the second run times itself anew.
    EXPECT_EQ(repeated["classes"][0]["methods"][0]["right"], rows[0]["right"]);
    EXPECT_EQ(repeated["classes"][0]["methods"][0]["boundary_misses"], rows[0]["boundary_misses"]);
}

// "right" means one thing in every output: the share of all the class's points, as the report
// and the JSON's counts give it; where a method could not judge every point (errors, input
// rounding), the line below the class says how many it judged. On extreme the float tests judge
// a handful of 800 points: right at all of those is not right at 100%.
TEST(StudyCommand, RightIsAShareOfAllThePointsAndTheJudgedAreNamed)
{
    const std::vector<std::string> args{
        "--cases", "100",       "--timed-cases",         "1",         "--repetitions",
        "1",       "--classes", "extreme,decimal,pixel", "--methods", "area,sides,exact"};
    // The table and the JSON come from two runs with the same options, so their counts agree and
    // one can be checked against the other.
    const StudyRun table = Study(args);
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
    const StudyRun json = Study(jsonArgs);
    ASSERT_EQ(table.status, 0) << table.err;
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(table.out.find("\nright: share of all the class's points"), std::string::npos) << table.out;
    const nlohmann::json j = nlohmann::json::parse(json.out);
    bool someJudgedFewer = false;
    for (const nlohmann::json& block : j["classes"]) {
        const std::string name = block["class"];
        // A class's part of the table starts at its name after a newline and goes on to the next
        // blank line. The cut keeps one newline at each end, which the searches below for whole
        // lines depend on.
        const std::size_t start = table.out.find("\n" + name + ": ");
        ASSERT_NE(start, std::string::npos) << name;
        const std::size_t end = table.out.find("\n\n", start + 1);
        const std::string shown =
            table.out.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
        std::string judged;
        for (const nlohmann::json& row : block["methods"]) {
            if (row["method"] == "loop")
                continue;
            const std::int64_t points = row["points"], right = row["right"];
            const std::int64_t errors = row["division_by_zero"].get<std::int64_t>() +
                                        row["invalid_operation"].get<std::int64_t>() +
                                        row["library_error"].get<std::int64_t>();
            // Errors give no answer to judge and moved inputs are set apart. Of 800 points, 20
            // errors and 700 moved inputs would leave 80 judged.
            const std::int64_t count = points - errors - row["input_rounding"].get<std::int64_t>();
            const std::string method = row["method"];
            // The newline before the name and the blank after it keep the search from stopping at
            // a longer name that contains this one.
            std::istringstream line(shown.substr(shown.find("\n" + method + " ") + 1));
            std::string cell;
            for (int field = 0; field < 4; ++field) // method, ns, interval, right
                line >> cell;
            // The share is of all points and not of those judged: 80 right of 80 judged out of 800
            // must show as a tenth.
            EXPECT_EQ(cell, analysis::Percent(right, points)) << name << "/" << method << " of " << points;
            if (count != points) {
                // Builds the list as the note writes it, in the order of the rows, such as "area
                // 80, sides 76".
                judged += (judged.empty() ? "" : ", ") + method + " " + std::to_string(count);
                someJudgedFewer = true;
            }
        }
        const std::string note = "judged of " + std::to_string(800) + " points: " + judged + "\n";
        // The two sides must agree, so a note where each method judged all the points fails just
        // as a missing note does.
        EXPECT_EQ(shown.find("judged of ") == std::string::npos, judged.empty()) << shown;
        if (!judged.empty()) {
            EXPECT_NE(shown.find("\n" + note), std::string::npos) << "want " << note << " in\n" << shown;
        }
    }
    EXPECT_TRUE(someJudgedFewer) << "the run shows no method that judged fewer points";
}

TEST(StudyCommand, TableFitsIn100Columns)
{
    // No classes or methods are named, so the width is checked on the default set of both.
    const StudyRun run = Study({"--cases", "20", "--timed-cases", "2", "--repetitions", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream in(run.out);
    int blocks = 0;
    for (std::string line; std::getline(in, line);) {
        // size() counts bytes, so a character stored in several bytes counts for more than the one
        // column it fills.
        EXPECT_LE(line.size(), 100u) << line;
        // Each table's heading line starts with this word, and adding the bool counts such lines.
        blocks += line.starts_with("method ");
    }
    // A block a class, and a table of seams for each class that has them.
    int expected = 0;
    for (const analysis::InputClass& c : analysis::InputClasses())
        expected += analysis::HasSeams(c) ? 2 : 1;
    EXPECT_EQ(blocks, expected);
    EXPECT_NE(run.out.find("\nboost-within* "), std::string::npos) << "the open rule is marked";
}

// Saved runs with chosen samples, in tests/data: pixel/area slowed by a fifth, pixel/sides and
// random/area the same, vertex/area in the old run only, random/boost-within timed in neither.
std::string Data(const char* name)
{
    // The directory is a string literal set by the build, joined to the slash at compile time.
    return std::string(TRILAB_TEST_DATA "/") + name;
}

TEST(StudyCompare, AKnownSlowdownIsSlowerAndTheSameSamplesShowNoDifference)
{
    const StudyRun json =
        Study({"--compare", Data("study-before.json"), Data("study-after.json"), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // vertex/area, timed in the old run only, is named rather than dropped without a word.
    const std::vector<std::string> warnings{
        "the runs timed different classes: pixel, random, vertex in the old, pixel, random in the new",
        "compared only in both runs, so left out: vertex/area (old run only)"};
    // The whole error output is compared, so the order of the warnings is fixed and a further one
    // would fail.
    EXPECT_EQ(json.err,
              "trilab-cli: warning: " + warnings[0] + "\ntrilab-cli: warning: " + warnings[1] + "\n");
    const nlohmann::json j = nlohmann::json::parse(json.out);
    ASSERT_EQ(j["methods"].size(), 3u) << j["methods"];
    std::vector<std::string> rows;
    for (const nlohmann::json& row : j["methods"])
        rows.push_back(row["class/method"]);
    EXPECT_EQ(rows, (std::vector<std::string>{"pixel/area", "pixel/sides", "random/area"}));
    const nlohmann::json& slower = j["methods"][0];
    EXPECT_EQ(slower["verdict"], "slower");
    // "slower" needs the whole interval above 1, not just the ratio. The ratio is that of the
    // medians, 12.19 / 10.19, about 1.196.
    EXPECT_GT(slower["ci95_low"].get<double>(), 1.0);
    EXPECT_NEAR(slower["ratio"].get<double>(), 12.19 / 10.19, 0.002);
    // Identical samples give a ratio of exactly 1 with an interval that reaches to both sides of
    // it, hence no significant change.
    for (const std::size_t same : {1u, 2u}) {
        const nlohmann::json& row = j["methods"][same];
        EXPECT_EQ(row["verdict"], "no significant change") << row;
        EXPECT_DOUBLE_EQ(row["ratio"].get<double>(), 1.0);
        EXPECT_LT(row["ci95_low"].get<double>(), 1.0);
        EXPECT_GT(row["ci95_high"].get<double>(), 1.0);
    }
    // The JSON carries the same texts without the program's prefix, so a reader of the output
    // alone still sees what was left out.
    EXPECT_EQ(j["warnings"], warnings);

    const StudyRun table = Study({"--compare", Data("study-before.json"), Data("study-after.json")});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("\nclass/method "), std::string::npos) << table.out;
    const std::size_t at = table.out.find("\npixel/area ");
    ASSERT_NE(at, std::string::npos) << table.out;
    // Takes the row from after its leading newline up to the next one. The verdict is the last
    // column, so it must end the row.
    const std::string row = table.out.substr(at + 1, table.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(row.ends_with(" slower")) << row;

    const StudyRun csv =
        Study({"--compare", Data("study-before.json"), Data("study-after.json"), "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_TRUE(
        csv.out.starts_with("class/method,old_median_ns,new_median_ns,old_samples,new_samples,ratio,"))
        << csv.out;
    EXPECT_NE(csv.out.find("\npixel/area,"), std::string::npos) << csv.out;
}

// With one file the study runs, and its rows are compared with the saved ones it shares; what
// differs in what was timed is said.
TEST(StudyCompare, ComparesThisRunWithASavedOne)
{
    const StudyRun run = Study({"--compare", Data("study-before.json"), "--classes", "vertex,pixel",
                                "--methods", "area,vector", "--cases", "20", "--timed-cases", "2",
                                "--repetitions", "3", "--seed", "1", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    std::vector<std::string> rows;
    for (const nlohmann::json& row : j["methods"])
        rows.push_back(row["class/method"]);
    // The rows follow this run's order of classes, vertex before pixel. The saved pixel/sides was
    // not timed here, and vector has no saved row to meet, so neither appears.
    EXPECT_EQ(rows, (std::vector<std::string>{"vertex/area", "pixel/area"}));
    EXPECT_EQ(j["new"]["source"], "this run");
    const std::string timedCases = "the runs timed different timed_cases: give both the same --seed and "
                                   "--timed-cases";
    // The warning must reach both the JSON and the error output, since a script may keep just one
    // of them.
    EXPECT_NE(std::find(j["warnings"].begin(), j["warnings"].end(), timedCases), j["warnings"].end())
        << j["warnings"];
    EXPECT_NE(run.err.find("trilab-cli: warning: " + timedCases), std::string::npos) << run.err;
}

// The control word in force in the thread that times, as a library could leave it, is the one
// study's environment reports.
TEST(StudyCommand, ReportsTheX87ControlWordItTimedUnder)
{
    const std::uint16_t saved = analysis::ReadX87ControlWord();
    // Bits 8 and 9 of the word set the precision of x87 arithmetic; in 0x027f they are 10, which
    // rounds results to 53 bits. The run must report this word and warn of it.
    analysis::WriteX87ControlWord(0x027f);
    const StudyRun run = Study({"--classes", "pixel", "--methods", "area", "--cases", "4", "--timed-cases",
                                "1", "--repetitions", "1", "--format", "json"});
    // Put back before the first assertion: a failed ASSERT leaves the test at once, and later
    // tests in this thread would go on with the changed word.
    analysis::WriteX87ControlWord(saved);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["environment"]["x87"]["control_word"], "0x027f");
    EXPECT_EQ(j["environment"]["x87"]["precision"], "53-bit");
    const nlohmann::json& warnings = j["warnings"];
    EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const nlohmann::json& w) {
        return w.get<std::string>().starts_with("the x87 precision control was 53-bit");
    })) << warnings;
    // One repetition gives one sample.
    EXPECT_EQ(j["classes"][0]["methods"][0]["samples_ns"].size(), 1u);
}

} // namespace

namespace {

// The seam classes' claims reach every format: JSON and CSV count them for the seam classes
// only, and the table gives the shares beside each method's rule.
TEST(StudyCommand, SeamClassesCarryTheirClaims)
{
    const std::vector<std::string> args{
        "--cases", "50",        "--timed-cases",        "2",         "--repetitions",
        "1",       "--classes", "pixel,seam,seam-real", "--methods", "exact,topleft"};
    std::vector<std::string> json = args;
    json.insert(json.end(), {"--format", "json"});
    const StudyRun run = Study(json);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    for (const nlohmann::json& block : j["classes"])
        for (const nlohmann::json& row : block["methods"]) {
            // The key must be absent, not zero: a count of zero cracks would read as a claim about
            // a class that has no mesh.
            if (row["method"] == "loop" || block["class"] == "pixel") {
                EXPECT_FALSE(row.contains("seams")) << block["class"] << " " << row["method"];
                continue;
            }
            const nlohmann::json& s = row["seams"];
            EXPECT_EQ(s["points"], 50 * 8);
            // Each point of the mesh is claimed by no triangle, by more than one or by exactly
            // one, so the three counts add up to the 400 points.
            EXPECT_EQ(s["cracks"].get<int>() + s["overlaps"].get<int>() + s["watertight"].get<int>(), 50 * 8);
            // The top-left rule gives a shared edge to one of its two triangles, so each point has
            // one owner. The closed rule gives it to both: two of the 8 points in each case are
            // claimed twice, 100 of 400.
            if (row["method"] == "topleft")
                EXPECT_EQ(s["watertight"], 50 * 8) << block["class"];
            else
                EXPECT_EQ(s["overlaps"], 50 * 2) << block["class"] << ": points 0 and 7 on a shared edge";
        }

    std::vector<std::string> csv = args;
    csv.insert(csv.end(), {"--format", "csv"});
    const StudyRun csvRun = Study(csv);
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    // After the 400 points and 400 right come seven zeros, from rounding to order_inconsistent,
    // then 400 seam points, 0 cracks, 0 overlaps and 400 watertight. The text stops before the
    // timing fields, which vary.
    EXPECT_NE(csvRun.out.find("\nseam,topleft,exact,top-left,integer,400,400,0,0,0,0,0,0,0,400,0,0,400,"),
              std::string::npos)
        << csvRun.out;

    const StudyRun table = Study(args);
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("seam: the triangles that claim each point of the mesh"), std::string::npos);
    // The shares are cracks, overlaps and watertight, in that order. For the closed rule in the
    // next check, 100 of 400 points overlap, which gives 25.00% and leaves 75.00%.
    EXPECT_NE(table.out.find("\ntopleft           top-left         0%        0%        100%\n"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("\nexact             closed           0%    25.00%      75.00%\n"),
              std::string::npos)
        << table.out;
}

} // namespace

// trilab-cli seams: every example it prints is a check that gives the answer it reports, a bad
// mesh is one line naming the file and the line, and a user's points are counted where each one's
// claims are known.

#include "CliRun.h"
#include "analysis/Mesh.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cases/CaseReader.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::Cli;

const std::string kSample = std::string(TRILAB_EXAMPLES) + "/square.obj";

// The answer a check line gives for its one method: "inside" or "outside".
std::string CheckAnswer(const std::string& line, const std::string& method)
{
    std::vector<std::string> args;
    for (std::size_t start = 0; start < line.size();) {
        const std::size_t space = std::min(line.find(' ', start), line.size());
        args.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    EXPECT_EQ(args.at(0), "trilab-cli");
    args.erase(args.begin());
    args.insert(args.end() - 8, {"--format", "json"});
    const testing_support::CliRun run = Cli(args);
    EXPECT_EQ(run.status, 0) << line << "\n" << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["methods"].at(0)["name"], method);
    return j["methods"].at(0)["answer"];
}

void ExpectExamplesReproduce(const std::string& mesh)
{
    const testing_support::CliRun run =
        Cli({"seams", mesh, "--points", "3000", "--examples", "2", "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json j = nlohmann::json::parse(run.out);
    std::size_t cracks = 0, overlaps = 0;
    for (const nlohmann::json& e : j["examples"]) {
        const std::string method = e["method"], kind = e["kind"];
        ASSERT_FALSE(e["commands"].empty());
        int inside = 0;
        for (const std::string line : e["commands"])
            inside += CheckAnswer(line, method) == "inside";
        if (kind == "crack") {
            ++cracks;
            EXPECT_EQ(inside, 0) << e.dump();
        } else {
            ++overlaps;
            EXPECT_EQ(inside, 2) << e.dump();
        }
    }
    EXPECT_GT(cracks, 0u);
    EXPECT_GT(overlaps, 0u);
}

TEST(Seams, EveryExampleIsACheckGivingItsAnswer)
{
    ExpectExamplesReproduce(kSample);
}

TEST(Seams, ExamplesOfDoublesAreExactAsHexFloats)
{
    const std::string path = testing::TempDir() + "/seams-tenths.wkt";
    std::ofstream(path) << "TIN (((0 0, 0.3 0, 0.3 0.3, 0 0)), ((0 0, 0.3 0.3, 0 0.3, 0 0)), "
                           "((0.3 0, 0.6 0, 0.6 0.3, 0.3 0)), ((0.3 0, 0.6 0.3, 0.3 0.3, 0.3 0)))\n";
    ExpectExamplesReproduce(path);
    const testing_support::CliRun run = Cli({"seams", path, "--points", "300", "--methods", "exact"});
    EXPECT_NE(run.out.find("0x1.3333333333333p-2"), std::string::npos) << run.out; // 0.3
    std::remove(path.c_str());
}

TEST(Seams, TheTableNamesTheWatertightMethod)
{
    const testing_support::CliRun run =
        Cli({"seams", kSample, "--points", "300", "--methods", "exact,topleft"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("top-left, watertight\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("closed, watertight"), std::string::npos) << run.out;
}

TEST(Seams, CsvHasACountColumnPerKind)
{
    const testing_support::CliRun run =
        Cli({"seams", kSample, "--points", "30", "--methods", "topleft", "--format", "csv"});
    EXPECT_EQ(run.out, "method,boundary,points,cracks,overlaps,watertight\ntopleft,top-left,30,0,0,30\n");
}

// A file past the bound is refused once the bound is read, before it fills memory: a sparse
// file one byte longer than a mesh file may be.
TEST(Seams, AFileLargerThanAMeshMayBeIsRefused)
{
    const std::string path = testing::TempDir() + "/seams-huge.obj";
    std::filesystem::remove(path);
    std::ofstream(path).close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(analysis::kMaxMeshBytes) + 1);
    const testing_support::CliRun run = Cli({"seams", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(path + " is larger than a mesh file may be (256 MiB)"), std::string::npos)
        << run.err;
    std::filesystem::remove(path);
}

// A FIFO that no one writes to is given up after 10 s, not waited on for ever.
TEST(Seams, AFifoWithoutAWriterIsGivenUp)
{
    const std::string path = testing::TempDir() + "/seams-fifo.obj";
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const testing_support::CliRun run = Cli({"seams", path});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read " + path + ": nothing was written to it in 10 s; give a mesh's file"),
              std::string::npos)
        << run.err;
    std::remove(path.c_str());
}

struct BadRun {
    const char* name;
    std::vector<std::string> args;
    std::string message;
};

class SeamsRefuses : public testing::TestWithParam<BadRun> {};

TEST_P(SeamsRefuses, InOneLineWithUsage)
{
    const testing_support::CliRun run = Cli(GetParam().args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Run 'trilab-cli seams --help'"), std::string::npos) << run.err;
}

const BadRun kBadRuns[] = {
    {"missing_file", {"seams", "/nonexistent/m.obj"}, "seams: cannot read /nonexistent/m.obj: No such file"},
    {"a_directory", {"seams", "/tmp"}, "is not in the name"},
    {"a_directory_named_as_a_mesh", {"seams", "/tmp", "--mesh-format", "obj"}, "Is a directory"},
    {"a_bad_line",
     {"seams", std::string(TRILAB_TEST_DATA) + "/../SeamsTests.cpp", "--mesh-format", "off"},
     "SeamsTests.cpp:1:1: an OFF file starts with OFF"},
    {"a_device", {"seams", "/dev/zero", "--mesh-format", "obj"}, "cannot read /dev/zero: not a regular file"},
    {"zero_points",
     {"seams", "m.obj", "--points", "0"},
     "--points must be a positive integer (at most 100000000)"},
    {"unknown_method", {"seams", "m.obj", "--methods", "nope"}, "--methods: unknown method 'nope'"},
    {"input_and_points",
     {"seams", "m.obj", "--input", "p.txt", "--points", "5"},
     "--points excludes --input"},
    {"input_and_seed", {"seams", "m.obj", "--input", "p.txt", "--seed", "5"}, "--seed excludes --input"},
    {"input_format_alone", {"seams", "m.obj", "--input-format", "rows"}, "--input-format requires --input"},
    {"input_format_unknown",
     {"seams", "m.obj", "--input", "p.txt", "--input-format", "csv"},
     "--input-format: csv not in {rows,wkt}"},
    {"input_missing",
     {"seams", kSample, "--input", "/nonexistent/p.txt"},
     "seams: --input: cannot open /nonexistent/p.txt: No such file"},
};

INSTANTIATE_TEST_SUITE_P(Runs, SeamsRefuses, testing::ValuesIn(kBadRuns),
                         [](const testing::TestParamInfo<BadRun>& row) { return row.param.name; });

// ---- a user's points ----

// A square of four triangles around its centre (2, 2), which is a vertex inside; the edges from
// the corners to the centre are shared, the square's sides are the outline.
const std::string kFan = "v 0 0\nv 4 0\nv 4 4\nv 0 4\nv 2 2\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n";

std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs seams with `text` on standard input through a pipe, as `cat FILE | trilab-cli seams`; the
// text fits the pipe's buffer, so it is written whole before the run.
testing_support::CliRun CliOnPipe(std::vector<std::string> args, const std::string& text)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {-1, "", "pipe failed"};
    const bool written = ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(ends[1]);
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    testing_support::CliRun run = Cli(std::move(args));
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    if (!written)
        run.status = -1;
    return run;
}

struct PointsCase {
    const char* name;
    std::string text;
    std::string csv; // exact, topleft and boost-within's rows; or, failing, the error after the file's name
    int status = 0;  // a regular file's; a pipe's is 1 for a bad line
    std::vector<std::string> options = {};
};

// Each point's claims are known: on a shared edge two closed triangles claim it, at the centre
// four, inside one triangle one; top-left gives each exactly one, the open rule none on a seam.
const std::string kHeader = "method,boundary,points,cracks,overlaps,watertight,outside,outline\n";

std::string Counts(int points, const char* exact, const char* boostWithin, int outside, int outline)
{
    const std::string n = std::to_string(points);
    std::string apart(",");
    apart.append(std::to_string(outside)).append(",").append(std::to_string(outline)).append("\n");
    std::string csv = kHeader;
    csv.append("exact,closed,").append(n).append(",").append(exact).append(apart);
    csv.append("topleft,top-left,").append(n).append(",0,0,").append(n).append(apart);
    csv.append("boost-within,open,").append(n).append(",").append(boostWithin).append(apart);
    return csv;
}

const PointsCase kPointsCases[] = {
    {"a_shared_edge", "1 1\n", Counts(1, "0,1,0", "1,0,0", 0, 0)},
    {"a_vertex_inside", "2 2\n", Counts(1, "0,1,0", "1,0,0", 0, 0)},
    {"inside_a_triangle", "2 1\n", Counts(1, "0,0,1", "0,0,1", 0, 0)},
    {"a_double_on_a_shared_edge", "0.5 0x1p-1\n", Counts(1, "0,1,0", "1,0,0", 0, 0)},
    {"a_point_outside", "5 5\n-1e300 3\n", Counts(0, "0,0,0", "0,0,0", 2, 0)},
    {"a_point_on_the_outline", "4 2\n2,0\n", Counts(0, "0,0,0", "0,0,0", 0, 2)},
    {"a_corner_of_the_outline", "0 0\n", Counts(0, "0,0,0", "0,0,0", 0, 1)},
    {"a_header_and_comments", "# the points\npx,py\n\n1 1 # a seam\n2\t1\n",
     Counts(2, "0,1,1", "1,0,1", 0, 0)},
    {"wkt_points", "POINT (1 1)\nMULTIPOINT ((2 1), (5 5))\n", Counts(2, "0,1,1", "1,0,1", 1, 0)},
    {"wkt_named", "POINT (2 1)\n", Counts(1, "0,0,1", "0,0,1", 0, 0), 0, {"--input-format", "wkt"}},
    {"empty", "", Counts(0, "0,0,0", "0,0,0", 0, 0)},
    {"only_comments", "# nothing\n\n  # at all\n", Counts(0, "0,0,0", "0,0,0", 0, 0)},
    {"bad_number", "1 1\n2 O.5\n", ":2:3: 'O.5' is not a number", 2},
    {"not_finite", "1 1\ninf 2\n", ":2:1: 'inf' is not finite", 2},
    {"three_numbers", "1 1 1\n", ":1:5: expected 2 numbers (PX PY), found 3", 2},
    {"a_case_row", "0 0 4 0 0 4 1 1\n", ":1:5: expected 2 numbers (PX PY), found 8", 2},
    {"rows_named_but_wkt",
     "POINT (1 1)\n",
     ":1:1: a WKT POINT where a row of 2 numbers was expected (the input was named rows)",
     2,
     {"--input-format", "rows"}},
    {"wkt_named_but_rows",
     "1 1\n",
     ":1:1: expected POINT or MULTIPOINT (the input was named wkt)",
     2,
     {"--input-format", "wkt"}},
    {"rows_then_wkt", "1 1\nPOINT (2 1)\n",
     ":2:1: a WKT POINT where a row of 2 numbers was expected (the input is rows, as line 1 shows)", 2},
    {"a_polygon", "POLYGON ((0 0, 4 0, 0 4, 0 0))\n",
     ":1:1: a POLYGON where points alone were expected (POINT or MULTIPOINT)", 2},
};

class SeamsInput : public testing::TestWithParam<PointsCase> {};

std::vector<std::string> InputArgs(const std::string& mesh, const std::string& input, const PointsCase& c)
{
    std::vector<std::string> args{
        "seams", mesh, "--input", input, "--methods", "exact,topleft,boost-within", "--format", "csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    return args;
}

TEST_P(SeamsInput, FromAFile)
{
    const PointsCase& c = GetParam();
    const std::string mesh = WriteFile("seams-input-fan.obj", kFan);
    const std::string input = WriteFile(std::string("seams-input-") + c.name + ".txt", c.text);
    const testing_support::CliRun run = Cli(InputArgs(mesh, input, c));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == 0) {
        EXPECT_EQ(run.out, c.csv);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.out, ""); // a regular file is read through before anything runs
        EXPECT_EQ(run.err, "trilab-cli: " + input + c.csv + "\n");
    }
}

TEST_P(SeamsInput, FromAPipe)
{
    const PointsCase& c = GetParam();
    const std::string mesh = WriteFile("seams-input-fan.obj", kFan);
    const testing_support::CliRun run = CliOnPipe(InputArgs(mesh, "-", c), c.text);
    EXPECT_EQ(run.status, c.status == 0 ? 0 : 1) << run.err; // a stream's bad line ends the run
    if (c.status == 0) {
        EXPECT_EQ(run.out, c.csv);
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.err, "trilab-cli: (standard input)" + c.csv + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Points, SeamsInput, testing::ValuesIn(kPointsCases),
                         [](const testing::TestParamInfo<PointsCase>& row) { return row.param.name; });

// Every example of a user's point is a check that gives its answer, at the point of the line it
// names, in the run it was asked in: integers where both the mesh and the point are, else doubles.
TEST(SeamsInput, ExamplesReproduceThroughCheckAndNameTheirLines)
{
    const std::string mesh = WriteFile("seams-input-examples.obj", kFan);
    const std::vector<std::string> lines = {"px py", "1 1",        "5 5", "2 2",
                                            "1.0 3", "0x1p-1 0.5", "4 2", "3 1"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    const std::string input = WriteFile("seams-input-examples.txt", text);
    const testing_support::CliRun run =
        Cli({"seams", mesh, "--input", input, "--methods", "exact,boost-within,sides", "--examples", "10",
             "--format", "json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["input"]["points"], 7);
    EXPECT_EQ(j["input"]["outside"], 1);
    EXPECT_EQ(j["input"]["outline"], 1);
    EXPECT_EQ(j["input"]["integers"], 3); // 1 1, 2 2 and 3 1; 1.0 3 and the halves at doubles
    std::size_t cracks = 0, overlaps = 0, doubles = 0;
    for (const nlohmann::json& e : j["examples"]) {
        const std::string method = e["method"], kind = e["kind"];
        const std::size_t line = e["line"];
        ASSERT_GE(line, 2u);
        ASSERT_LE(line, lines.size());
        // The point of the line named, as the reader reads it, is the example's.
        const std::string& given = lines[line - 1];
        const std::size_t space = given.find(' ');
        EXPECT_EQ(cases::ReadNumber(given.substr(0, space)).value,
                  cases::ReadNumber(e["x"].get<std::string>()).value);
        EXPECT_EQ(cases::ReadNumber(given.substr(space + 1)).value,
                  cases::ReadNumber(e["y"].get<std::string>()).value);
        const bool atDoubles = !cases::ReadNumber(given.substr(0, space)).integer ||
                               !cases::ReadNumber(given.substr(space + 1)).integer;
        doubles += atDoubles;
        int inside = 0;
        for (const std::string command : e["commands"]) {
            inside += CheckAnswer(command, method) == "inside";
            // check's run is the one the point was asked in: all eight integers, or doubles.
            bool integers = true;
            std::size_t start = command.size();
            for (int k = 0; k < 8; ++k) {
                const std::size_t before = command.rfind(' ', start - 1);
                integers =
                    integers && cases::ReadNumber(command.substr(before + 1, start - before - 1)).integer;
                start = before;
            }
            EXPECT_EQ(integers, !atDoubles) << command;
        }
        if (kind == "crack") {
            ++cracks;
            EXPECT_EQ(inside, 0) << e.dump();
        } else {
            ++overlaps;
            EXPECT_EQ(inside, 2) << e.dump();
        }
    }
    EXPECT_GT(cracks, 0u);
    EXPECT_GT(overlaps, 0u);
    EXPECT_GT(doubles, 0u);
}

// The same output for any number of threads, over more points than one thread's share.
TEST(SeamsInput, TheSameForAnyNumberOfThreads)
{
    const std::string mesh = WriteFile("seams-input-threads.obj", kFan);
    std::string text;
    for (int j = -10; j <= 50; ++j)
        for (int i = -10; i <= 50; ++i)
            text += std::to_string(i / 10.0) + "," + std::to_string(j) + "e-1\n";
    const std::string input = WriteFile("seams-input-threads.txt", text);
    const auto run = [&](const char* threads) {
        return Cli({"seams", mesh, "--input", input, "--threads", threads, "--format", "json"});
    };
    const testing_support::CliRun one = run("1"), three = run("3");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, three.out);
    EXPECT_EQ(nlohmann::json::parse(one.out)["input"]["points"], 61 * 61);
}

// The table says how many points were left out and why, and which run asked the others.
TEST(SeamsInput, TheTableNamesThePointsLeftOut)
{
    const std::string mesh = WriteFile("seams-input-table.obj", kFan);
    const std::string input = WriteFile("seams-input-table.txt", "1 1\n5 5\n4 2\n0.5 0.5\n");
    const testing_support::CliRun run = Cli({"seams", mesh, "--input", input, "--methods", "exact"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find(input +
                     ": 4 points (rows), 2 in the mesh, each should be in exactly one triangle (1 asked "
                     "with the integer forms, 1 at doubles)\nnot counted: 1 outside the mesh and 1 on its "
                     "outline (an edge of one triangle only)\n\n"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("exact: overlap at 1 1, line 1 (claimed 2 times)\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("exact: overlap at 0.5 0.5, line 4 (claimed 2 times)\n"), std::string::npos)
        << run.out;
}

} // namespace

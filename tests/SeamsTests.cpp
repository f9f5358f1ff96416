// trilab-cli seams: every example it prints is a check that gives the answer it reports, and a
// bad mesh is one line naming the file and the line.

#include "CliRun.h"
#include "analysis/Mesh.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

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
    EXPECT_NE(run.err.find(path + " is larger than a mesh file may be (256 MiB)"), std::string::npos) << run.err;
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
};

INSTANTIATE_TEST_SUITE_P(Runs, SeamsRefuses, testing::ValuesIn(kBadRuns),
                         [](const testing::TestParamInfo<BadRun>& row) { return row.param.name; });

} // namespace

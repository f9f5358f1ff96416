// trilab-cli agree: how often each test agrees with the exact answer, by class of point.

#include "Agree.h"
#include "Command.h"
#include "Progress.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iomanip>
#include <memory>
#include <ostream>

namespace cli {

namespace {

// A billion points take some minutes; the counts and the memory stay small whatever they are.
constexpr std::int64_t kMaxTriangles = 1'000'000'000;
constexpr std::int64_t kMaxPointsPerTriangle = 1'000'000;
constexpr std::int64_t kMaxPointsInAll = 1'000'000'000;
constexpr std::int64_t kMaxRange = std::int64_t{1} << 31;

struct AgreeArgs {
    std::string triangles = "1000";
    std::string points = "100";
    std::string range = "1000";
    std::string seed = "1";
    std::string threads;
    std::string format = "table";
};

AgreeOptions Options(const AgreeArgs& a)
{
    AgreeOptions o;
    o.triangles = Count(a.triangles, "--triangles", kMaxTriangles);
    o.points = Count(a.points, "--points", kMaxPointsPerTriangle);
    o.range = Count(a.range, "--range", kMaxRange);
    o.seed = Seed(a.seed, "--seed");
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    if (o.triangles * o.points > kMaxPointsInAll)
        throw UsageError("--triangles x --points must be at most " + std::to_string(kMaxPointsInAll));
    return o;
}

void WriteJson(const AgreeOptions& options, const AgreeResult& result, std::ostream& out)
{
    nlohmann::json j{{"triangles", options.triangles},
                     {"points_per_triangle", options.points},
                     {"range", options.range},
                     {"seed", options.seed},
                     {"results", nlohmann::json::array()}};
    for (std::size_t test = 0; test < kTestIds.size(); ++test)
        for (std::size_t cls = 0; cls < kClassNames.size(); ++cls) {
            const Tally& t = result[test][cls];
            j["results"].push_back({{"test", kTestIds[test]},
                                    {"class", kClassNames[cls]},
                                    {"points", t.points},
                                    {"agree", t.agree},
                                    {"disagree", t.disagree},
                                    {"division_by_zero", t.divisionByZero},
                                    {"invalid_operation", t.invalidOperation}});
        }
    out << j.dump(2) << "\n";
}

void WriteRows(const AgreeOptions& options, const AgreeResult& result, bool csv, std::ostream& out)
{
    if (csv) {
        out << "test,class,points,agree,disagree,division_by_zero,invalid_operation\n";
    } else {
        out << options.triangles << " triangles x " << options.points << " points, vertices in 0.."
            << options.range - 1 << ", seed " << options.seed << "\n\n";
        out << std::left << std::setw(8) << "test" << std::setw(10) << "class" << std::right << std::setw(10)
            << "points" << std::setw(10) << "agree" << std::setw(10) << "disagree" << std::setw(12)
            << "div-by-zero" << std::setw(10) << "invalid"
            << "\n";
    }
    for (std::size_t test = 0; test < kTestIds.size(); ++test)
        for (std::size_t cls = 0; cls < kClassNames.size(); ++cls) {
            const Tally& t = result[test][cls];
            if (csv)
                out << kTestIds[test] << "," << kClassNames[cls] << "," << t.points << "," << t.agree << ","
                    << t.disagree << "," << t.divisionByZero << "," << t.invalidOperation << "\n";
            else
                out << std::left << std::setw(8) << (cls == 0 ? std::string(kTestIds[test]) : "")
                    << std::setw(10) << kClassNames[cls] << std::right << std::setw(10) << t.points
                    << std::setw(10) << t.agree << std::setw(10) << t.disagree << std::setw(12)
                    << t.divisionByZero << std::setw(10) << t.invalidOperation << "\n";
        }
}

int Agree(const AgreeArgs& a, Streams io)
{
    const AgreeOptions options = Options(a);
    AgreeResult result;
    {
        Progress progress(io.err, io.errIsTerminal, "agree", options.triangles);
        result = RunAgree(options, [&progress](std::int64_t done) { progress.Add(done); });
    }
    if (a.format == "json")
        WriteJson(options, result, io.out);
    else
        WriteRows(options, result, a.format == "csv", io.out);
    return kExitOk;
}

} // namespace

CommandRun AddAgreeCommand(CLI::App& app)
{
    auto a = std::make_shared<AgreeArgs>();
    CLI::App* agree =
        app.add_subcommand("agree", "How often each test agrees with the exact answer, by class of point");
    agree
        ->add_option("--triangles", a->triangles,
                     "Random triangles (default 1000, at most " + std::to_string(kMaxTriangles) + ")")
        ->type_name("N");
    agree
        ->add_option("--points", a->points,
                     "Points per triangle (default 100, at most " + std::to_string(kMaxPointsPerTriangle) +
                         ")")
        ->type_name("N");
    agree->add_option("--range", a->range, "Vertices in 0..R-1, R up to 2^31 (default 1000)")->type_name("R");
    agree->add_option("--seed", a->seed, "Seed, 0 to 2^64-1 (default 1)")->type_name("SEED");
    agree->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    agree->add_option("--format", a->format, "table, csv or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"table", "csv", "json"}));
    agree->footer("--triangles x --points is at most " + std::to_string(kMaxPointsInAll) + ".");
    return [a](Streams io) { return Agree(*a, io); };
}

} // namespace cli

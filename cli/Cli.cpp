#include "Cli.h"

#include "Agree.h"
#include "Bench.h"
#include "Map.h"
#include "measurement/RunTimeLib.h"
#include "measurement/Texts.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <QGuiApplication>
#include <QSaveFile>

#include <chrono>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

/// Bad input: reported in one line with the usage hint, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::int32_t Coordinate(const std::string& text, const char* what)
{
    try {
        return measurement::StrToInt(text);
    } catch (const measurement::EConvertError& e) {
        throw UsageError(std::string(what) + ": " + e.what());
    }
}

template <std::size_t N>
std::array<std::int32_t, N> Coordinates(const std::vector<std::string>& texts, const char* what)
{
    if (texts.size() != N)
        throw UsageError(std::string(what) + ": expected " + std::to_string(N) + " integers");
    std::array<std::int32_t, N> values{};
    for (std::size_t i = 0; i < N; ++i)
        values[i] = Coordinate(texts[i], what);
    return values;
}

std::string Caption(std::size_t test)
{
    return std::string(measurement::texts::kTestCaptions[test]);
}

// --- check ---------------------------------------------------------------------------------

int Check(const std::vector<std::string>& args, std::ostream& out)
{
    const auto c = Coordinates<8>(args, "check");
    const geometry::IntTriangle t{c[0], c[1], c[2], c[3], c[4], c[5]};
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, c[6], c[7]);

    out << "triangle " << TriangleText(t) << ", point (" << c[6] << "," << c[7] << ")\n";
    out << "exact    " << geometry::Describe(exact.region);
    if (exact.shape != geometry::Shape::Proper)
        out << " (the triangle is degenerate: " << geometry::Describe(exact.shape) << " vertices)";
    out << "\n\n";
    for (std::size_t test = 0; test < kTestIds.size(); ++test) {
        const Answer answer = Ask(test, t, c[6], c[7]);
        const bool isError = IsError(answer);
        out << std::left << std::setw(8) << kTestIds[test] << std::setw(34) << Describe(answer)
            << (isError                 ? "error"
                : Agrees(answer, exact) ? "agrees"
                                        : "disagrees")
            << "\n";
    }
    return kExitOk;
}

// --- bench ---------------------------------------------------------------------------------

struct BenchArgs {
    std::int32_t checks = 4'000'000;
    std::int32_t repetitions = 5;
    std::optional<std::uint64_t> seed;
    std::vector<std::string> triangle, point;
    std::int32_t randomPoints = 0;
    std::string format = "table";
};

std::string Verdict(const BenchRow& row)
{
    if (row.timedPoints == 1)
        return row.insideCount ? "inside" : "outside";
    return "inside at " + std::to_string(row.insideCount) + " of " + std::to_string(row.timedPoints);
}

int Bench(const BenchArgs& a, Streams io)
{
    constexpr std::int32_t kAreaWidth = 686, kAreaHeight = 491; // the window's drawing area
    measurement::Random random(
        a.seed ? *a.seed
               : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    BenchOptions options;
    options.checks = a.checks;
    options.repetitions = a.repetitions;
    if (!a.triangle.empty()) {
        options.triangle = Coordinates<6>(a.triangle, "--triangle");
    } else {
        for (std::size_t i = 0; i < 6; ++i)
            options.triangle[i] = random.Below(i % 2 ? kAreaHeight : kAreaWidth);
    }
    if (!a.point.empty()) {
        const auto p = Coordinates<2>(a.point, "--point");
        options.points.push_back({p[0], p[1]});
    } else {
        for (std::int32_t i = 0; i < std::max(a.randomPoints, 1); ++i) {
            const std::int32_t x = random.Below(kAreaWidth);
            options.points.push_back({x, random.Below(kAreaHeight)});
        }
    }

    Progress progress;
    if (io.showProgress)
        progress = [&io](std::int32_t done, std::int32_t total) {
            io.err << "\rrepetition " << done << " of " << total << (done == total ? "\r\x1b[K" : "")
                   << std::flush;
        };
    const std::vector<BenchRow> rows = RunBench(options, progress);

    if (a.format == "json") {
        nlohmann::json j;
        j["triangle"] = options.triangle;
        j["points"] = nlohmann::json::array();
        for (const IntPoint& p : options.points)
            j["points"].push_back({p.x, p.y});
        j["checks"] = options.checks;
        j["repetitions"] = options.repetitions;
        j["tests"] = nlohmann::json::array();
        for (const BenchRow& r : rows) {
            nlohmann::json t{{"test", kTestIds[r.test]}, {"caption", Caption(r.test)}};
            if (!r.error.empty())
                t["error"] = {{"message", r.error}, {"points", r.errorPoints}};
            if (r.timedPoints > 0) {
                t["verdict"] = Verdict(r);
                t["inside"] = r.insideCount;
                t["points"] = r.timedPoints;
                t["ns_per_check"] = {
                    {"median", r.medianNs}, {"min", r.minNs}, {"max", r.maxNs}, {"spread", r.spread}};
                t["window_ms"] = r.windowMs;
            }
            j["tests"].push_back(t);
        }
        io.out << j.dump(2) << "\n";
        return kExitOk;
    }
    if (a.format == "csv") {
        io.out << "test,verdict,median_ns,min_ns,max_ns,spread,window_ms,error,error_points\n";
        for (const BenchRow& r : rows) {
            io.out << kTestIds[r.test] << ",";
            if (r.timedPoints > 0)
                io.out << Verdict(r) << "," << r.medianNs << "," << r.minNs << "," << r.maxNs << ","
                       << r.spread << "," << r.windowMs;
            else
                io.out << ",,,,,";
            io.out << "," << r.error << "," << r.errorPoints << "\n";
        }
        return kExitOk;
    }

    io.out << "triangle " << TriangleText(options.triangle) << ", ";
    if (options.points.size() == 1)
        io.out << "point (" << options.points[0].x << "," << options.points[0].y << ")";
    else
        io.out << options.points.size() << " random points";
    io.out << ", " << options.checks << " checks, " << options.repetitions << " repetitions\n\n";
    io.out << std::left << std::setw(8) << "test" << std::setw(22) << "verdict" << std::right << std::setw(10)
           << "median ns" << std::setw(9) << "min" << std::setw(9) << "max" << std::setw(9) << "spread"
           << std::setw(11) << "window ms"
           << "\n";
    for (const BenchRow& r : rows) {
        io.out << std::left << std::setw(8) << kTestIds[r.test];
        if (r.timedPoints == 0) {
            io.out << "error: " << r.error << "\n";
            continue;
        }
        io.out << std::setw(22) << Verdict(r) << std::right << std::fixed << std::setprecision(2)
               << std::setw(10) << r.medianNs << std::setw(9) << r.minNs << std::setw(9) << r.maxNs
               << std::setw(8) << std::setprecision(1) << r.spread * 100 << "%" << std::setw(11)
               << r.windowMs;
        if (r.errorPoints > 0)
            io.out << "  (error at " << r.errorPoints << " points: " << r.error << ")";
        io.out << "\n";
    }
    return kExitOk;
}

// --- map -----------------------------------------------------------------------------------

struct MapArgs {
    std::vector<std::string> triangle, origin, size;
    std::string output;
    std::optional<std::int32_t> zoom;
};

int Map(const MapArgs& a, Streams io)
{
    MapOptions o;
    o.triangle = Coordinates<6>(a.triangle, "map");
    const auto& t = o.triangle;
    const std::int64_t minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
    const std::int64_t minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});

    std::int64_t width = 0, height = 0;
    if (!a.size.empty()) {
        const auto s = Coordinates<2>(a.size, "--size");
        if (s[0] <= 0 || s[1] <= 0)
            throw UsageError("--size: width and height must be positive");
        width = s[0];
        height = s[1];
    } else {
        // The triangle with a margin of a tenth of its extent on each side.
        const std::int64_t margin = std::max<std::int64_t>(2, std::max(maxX - minX, maxY - minY) / 10);
        width = maxX - minX + 1 + 2 * margin;
        height = maxY - minY + 1 + 2 * margin;
    }
    std::int64_t originX = 0, originY = 0;
    if (!a.origin.empty()) {
        const auto p = Coordinates<2>(a.origin, "--origin");
        originX = p[0];
        originY = p[1];
    } else {
        originX = (minX + maxX + 1 - width) / 2;
        originY = (minY + maxY + 1 - height) / 2;
    }
    if (a.zoom && *a.zoom <= 0)
        throw UsageError("--zoom: must be positive");
    const std::int64_t zoom =
        a.zoom ? *a.zoom : std::clamp<std::int64_t>(480 / std::max(width, height), 1, 16);
    if (width * zoom > kMaxPanelPixels || height * zoom > kMaxPanelPixels)
        throw UsageError("the picture would be " + std::to_string(width * zoom) + "x" +
                         std::to_string(height * zoom) + " pixels a panel (at most " +
                         std::to_string(kMaxPanelPixels) +
                         "); choose a smaller window with --origin and --size, or a smaller --zoom");
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(),
                           hi = std::numeric_limits<std::int32_t>::max();
    if (originX < lo || originY < lo || originX + width - 1 > hi || originY + height - 1 > hi)
        throw UsageError("the window leaves the 32-bit plane");
    o.originX = static_cast<std::int32_t>(originX);
    o.originY = static_cast<std::int32_t>(originY);
    o.width = static_cast<std::int32_t>(width);
    o.height = static_cast<std::int32_t>(height);
    o.zoom = static_cast<std::int32_t>(zoom);

    // Written to a temporary file and renamed into place: a failure leaves nothing behind.
    QSaveFile file(QString::fromStdString(a.output));
    if (!file.open(QIODevice::WriteOnly))
        throw UsageError("cannot write " + a.output + ": " + file.errorString().toStdString());

    std::unique_ptr<QGuiApplication> app;
    static int argc = 1;
    static char name[] = "trilab-cli";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen"); // text needs fonts, not a display
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    const QImage image = RenderMap(o);
    if (!image.save(&file, "PNG") || !file.commit()) {
        file.cancelWriting();
        io.err << "trilab-cli: failed to write " << a.output << ": " << file.errorString().toStdString()
               << "\n";
        return kExitFailure;
    }
    io.out << a.output << ": " << image.width() << "x" << image.height() << " pixels, points (" << o.originX
           << "," << o.originY << ") to (" << originX + width - 1 << "," << originY + height - 1 << "), zoom "
           << o.zoom << "\n";
    return kExitOk;
}

// --- agree ---------------------------------------------------------------------------------

int Agree(const AgreeOptions& options, const std::string& format, std::ostream& out)
{
    const AgreeResult result = RunAgree(options);
    if (format == "json") {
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
        return kExitOk;
    }
    const bool csv = format == "csv";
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
    return kExitOk;
}

} // namespace

int RunCli(int argc, const char* const* argv, Streams io)
{
    CLI::App app{
        "trilab-cli: the four point-in-triangle tests side by side, with exact answers, timings and pictures",
        "trilab-cli"};
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Help for every command");
    const std::vector<std::string> formats{"table", "csv", "json"};

    std::vector<std::string> checkArgs;
    CLI::App* check =
        app.add_subcommand("check", "Each test's answer for one point, beside the exact answer");
    check
        ->add_option("X1 Y1 X2 Y2 X3 Y3 PX PY", checkArgs,
                     "The triangle's vertices and the point (32-bit integers)")
        ->required()
        ->expected(8);

    BenchArgs benchArgs;
    CLI::App* bench =
        app.add_subcommand("bench", "Time the window's loop for each test, in nanoseconds per check");
    bench->add_option("--checks", benchArgs.checks, "Checks per timed run (default 4000000)")
        ->check(CLI::PositiveNumber);
    bench->add_option("--repetitions", benchArgs.repetitions, "Timed runs of each test (default 5)")
        ->check(CLI::PositiveNumber);
    bench->add_option("--seed", benchArgs.seed,
                      "Seed for the random triangle and points (default: the clock)");
    bench
        ->add_option("--triangle", benchArgs.triangle,
                     "X1 Y1 X2 Y2 X3 Y3 (default: random in a 686x491 area)")
        ->expected(6);
    CLI::Option* pointOption =
        bench->add_option("--point", benchArgs.point, "PX PY (default: one random point)")->expected(2);
    bench->add_option("--random-points", benchArgs.randomPoints, "Time over this many random points instead")
        ->check(CLI::PositiveNumber)
        ->excludes(pointOption);
    bench->add_option("--format", benchArgs.format, "table, csv or json")->check(CLI::IsMember(formats));

    MapArgs mapArgs;
    CLI::App* map = app.add_subcommand("map", "Draw where each test says inside, outside or fails, as a PNG");
    map->add_option("X1 Y1 X2 Y2 X3 Y3", mapArgs.triangle, "The triangle's vertices")
        ->required()
        ->expected(6);
    map->add_option("-o,--output", mapArgs.output, "The PNG file to write")->required();
    map->add_option("--origin", mapArgs.origin,
                    "X Y: the window's top-left point (default: around the triangle)")
        ->expected(2);
    map->add_option("--size", mapArgs.size,
                    "W H: the window's size in points (default: the triangle and a margin)")
        ->expected(2);
    map->add_option("--zoom", mapArgs.zoom,
                    "K: pixels per point, each way (default: to make a panel about 480 pixels)");

    AgreeOptions agreeOptions;
    std::string agreeFormat = "table";
    CLI::App* agree =
        app.add_subcommand("agree", "How often each test agrees with the exact answer, by class of point");
    agree->add_option("--triangles", agreeOptions.triangles, "Random triangles (default 1000)")
        ->check(CLI::PositiveNumber);
    agree->add_option("--points", agreeOptions.points, "Points per triangle (default 100)")
        ->check(CLI::PositiveNumber);
    agree->add_option("--range", agreeOptions.range, "Vertices in 0..R-1, R up to 2^31 (default 1000)")
        ->check(CLI::Range(std::int64_t{1}, std::int64_t{1} << 31));
    agree->add_option("--seed", agreeOptions.seed, "Seed (default 1)");
    agree->add_option("--format", agreeFormat, "table, csv or json")->check(CLI::IsMember(formats));

    try {
        std::vector<const char*> args(argv, argv + argc);
        app.parse(static_cast<int>(args.size()), args.data());
        if (check->parsed())
            return Check(checkArgs, io.out);
        if (bench->parsed())
            return Bench(benchArgs, io);
        if (map->parsed())
            return Map(mapArgs, io);
        return Agree(agreeOptions, agreeFormat, io.out);
    } catch (const CLI::CallForHelp& e) {
        io.out << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help());
        return kExitOk;
    } catch (const CLI::CallForAllHelp&) {
        io.out << app.help("", CLI::AppFormatMode::All);
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        io.err << "trilab-cli: " << e.what() << "\n";
    } catch (const UsageError& e) {
        io.err << "trilab-cli: " << e.what() << "\n";
    }
    const std::string command =
        app.get_subcommands().empty() ? "" : app.get_subcommands().front()->get_name() + " ";
    io.err << "Run 'trilab-cli " << command << "--help' for usage.\n";
    return kExitUsage;
}

} // namespace cli

// trilab-cli report: a study's speed and wrong answers as charts, the maps of one triangle and
// the conditions of the run, in one HTML file that needs nothing beyond itself. The options are
// checked here; the page is drawn by the drawing library, in the drawing helper.

#include "Command.h"
#include "Drawing.h"
#include "StudyArgs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace cli {

namespace {

// The maps' window would not fit a panel: `size` says by how much.
UsageError MapTooLarge(const std::string& size)
{
    return UsageError("--triangle: the map around it would be " + size +
                      " each way at one pixel a point; choose a smaller triangle, or draw it with map");
}

// A slanted triangle about a hundred points across, fifty million from the origin, where float
// holds only every fourth integer: the four tests' maps visibly differ from the exact one and
// from each other, and the libraries' do not.
const std::vector<std::string> kDefaultTriangle = {"50000003", "50000011", "50000101",
                                                   "50000043", "50000029", "50000097"};

// About this many pixels a map panel, so that three fit in a row of the page.
constexpr double kPanelTarget = 400;

struct ReportArgs {
    StudyArgs study;
    std::vector<std::string> triangle;
    std::optional<std::string> output;
};

// The command line that writes this very report again.
std::string CommandLine(const ReportRun& o)
{
    std::string line = "trilab-cli report --triangle";
    if (o.map.real)
        for (const double c : o.map.realTriangle) // the shortest decimal reads back as the same double
            line += " " + ShellQuoted(analysis::ShortestDecimal(c));
    else
        for (const std::int32_t c : o.map.triangle)
            line += " " + std::to_string(c);
    return line + StudyOptionsText(o.study) + " -o " + ShellQuoted(o.output);
}

// The window's size, and a zoom that makes a panel about kPanelTarget pixels; a usage error
// where the window would not fit a panel.
void SizePanels(analysis::MapOptions& m, std::int64_t width, std::int64_t height)
{
    const std::int64_t longest = std::max(width, height);
    if (longest > analysis::kMaxPanelPixels)
        throw MapTooLarge(std::to_string(width) + "x" + std::to_string(height) + " points, more than " +
                          std::to_string(analysis::kMaxPanelPixels));
    m.width = static_cast<std::int32_t>(width);
    m.height = static_cast<std::int32_t>(height);
    m.zoom = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::llround(kPanelTarget / static_cast<double>(longest)), 1, 16));
}

// The maps of a triangle of doubles: a window of doubles around it, a step apart that makes it
// 160 to 320 across it, a power of two so that the points are exact
// multiples of it where the doubles allow.
void RealMaps(const geometry::RealTriangle& t, analysis::MapOptions& m)
{
    const double extent = std::max(std::max({t[0], t[2], t[4]}) - std::min({t[0], t[2], t[4]}),
                                   std::max({t[1], t[3], t[5]}) - std::min({t[1], t[3], t[5]}));
    m.real = true;
    m.realTriangle = t;
    // 160 to 320 steps across the triangle, or 1 where it is large; the extent may be infinite or 0.
    m.step = 1;
    if (std::isfinite(extent) && extent > 0 && extent < 160) {
        int exponent = 0;
        std::frexp(extent / 160, &exponent);
        m.step = std::ldexp(1.0, exponent - 1);
    }
    RealWindow window;
    try {
        window = RealWindowAround(t, m.step, "--triangle");
    } catch (const UsageError&) { // its remedies are map's options
        throw MapTooLarge("more than " + std::to_string(analysis::kMaxPanelPixels) + " points");
    }
    SizePanels(m, window.width, window.height);
    m.realOriginX = window.originX;
    m.realOriginY = window.originY;
    try {
        CheckRealWindow(m);
    } catch (const UsageError&) {
        throw UsageError("--triangle: its map would need points closer together than the doubles there "
                         "are; draw it with map and a larger --step");
    }
}

ReportRun Options(const ReportArgs& a)
{
    ReportRun o;
    o.study = StudyOptionsFrom(a.study);
    analysis::MapOptions& m = o.map;
    const RealCoordinates<6> triangle =
        ReadCoordinates<6>(a.triangle.empty() ? kDefaultTriangle : a.triangle, "--triangle", kTriangleNames);
    m.triangle = triangle.Integers();
    m.methods = o.study.methods;
    m.threads = o.study.threads;
    if (triangle.integers) {
        const PlaneWindow window = WindowAround(m.triangle);
        SizePanels(m, window.width, window.height);
        m.originX = static_cast<std::int32_t>(window.originX);
        m.originY = static_cast<std::int32_t>(window.originY);
    } else {
        RealMaps(triangle.Values(), m);
    }
    o.output = *a.output;
    o.commandLine = CommandLine(o);
    return o;
}

} // namespace

CommandRun AddReportCommand(CLI::App& app)
{
    auto a = std::make_shared<ReportArgs>();
    CLI::App* report = app.add_subcommand(
        "report",
        "One HTML page that needs nothing else: a summary first (each class's fastest method never wrong, "
        "a faster one that is wrong, and the methods never wrong), study's speed and wrong answers as charts, the maps of one triangle, and "
        "the conditions of the run");
    report->add_option("-o,--output", a->output, "The HTML file to write, or - for standard output")
        ->type_name("FILE")
        ->required();
    report
        ->add_option("--triangle", a->triangle,
                     "X1 Y1 X2 Y2 X3 Y3: the triangle of the maps (default: 50000003 50000011 50000101 50000043 "
                     "50000029 50000097, far enough out that float rounding shows): 32-bit integers, decimals "
                     "or hex floats, each read as the nearest double. A triangle of doubles is mapped over "
                     "points a power of two apart, 160 to 320 across it")
        ->type_name("NUM")
        ->expected(6);
    AddStudyOptions(*report, a->study);
    report->footer(StudyBounds() +
                   " The maps are drawn at 1 to 16 pixels a point, the triangle with a margin at most 4096 "
                   "points each way. At the defaults a report takes a few seconds on two cores.");
    return [a](Streams io) { return RunReport(Options(*a), io); };
}

} // namespace cli

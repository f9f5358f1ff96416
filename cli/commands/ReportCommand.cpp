// trilab-cli report: a study's speed and wrong answers as charts, the maps of one triangle and
// the conditions of the run, in one HTML file that needs nothing beyond itself. The options are
// checked here; the page is drawn by the drawing library, in the drawing helper.

#include "Command.h"
#include "Drawing.h"
#include "commands/StudyArgs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace cli {

namespace {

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
    if (const auto* w = std::get_if<analysis::RealWindow>(&o.map.window))
        for (const double c : w->triangle) // the shortest decimal reads back as the same double
            line += " " + ShellQuoted(analysis::ShortestDecimal(c));
    else
        for (const std::int32_t c : std::get<analysis::IntWindow>(o.map.window).triangle)
            line += " " + std::to_string(c);
    return line + StudyOptionsText(o.study) + " -o " + ShellQuoted(o.output);
}

// The window's size, and a zoom that makes a panel about kPanelTarget pixels.
void SizePanels(analysis::MapOptions& m, std::int64_t width, std::int64_t height)
{
    const std::int64_t longest = std::max(width, height);
    m.width = static_cast<std::int32_t>(width);
    m.height = static_cast<std::int32_t>(height);
    m.zoom = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::llround(kPanelTarget / static_cast<double>(longest)), 1, 16));
}

// Steps across the triangle: so many the maps aim for, and the most the integer plane is drawn at.
constexpr long double kFewestAcross = 160, kMostAcross = 320;

// The triangle's box on one axis in steps of 2^exponent, whole steps either side of it. In
// long double, whose range holds any double over any power of two down to 2^-1074 exactly.
struct AxisSteps {
    long double low, high;
};

AxisSteps StepsOn(double a, double b, double c, int exponent)
{
    const long double step = std::ldexp(1.0L, exponent);
    return {std::floor(std::min({a, b, c}) / step), std::ceil(std::max({a, b, c}) / step)};
}

long double StepsAcross(const geometry::RealTriangle& t, int exponent)
{
    const AxisSteps x = StepsOn(t[0], t[2], t[4], exponent), y = StepsOn(t[1], t[3], t[5], exponent);
    return std::max(x.high - x.low, y.high - y.low);
}

// One axis of the window: its first point in steps and its number of points, centred on the
// triangle's box as map centres it, and moved (or cut) to stay among the finite doubles.
struct AxisWindow {
    long double first;
    std::int64_t points;
};

AxisWindow WindowOn(AxisSteps box, std::int64_t points, int exponent)
{
    const long double step = std::ldexp(1.0L, exponent);
    constexpr long double kLargest = std::numeric_limits<double>::max();
    const long double lowest = std::ceil(-kLargest / step), highest = std::floor(kLargest / step);
    points = std::min<std::int64_t>(points, static_cast<std::int64_t>(std::min(highest - lowest + 1, 1e18L)));
    const long double first = std::floor((box.low + box.high + 1 - static_cast<long double>(points)) / 2);
    return {std::clamp(first, lowest, highest - static_cast<long double>(points - 1)), points};
}

// The spacing of the doubles at magnitude `v` and above it, as a power of two's exponent.
int SpacingExponent(long double v)
{
    constexpr int kSmallest =
        std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits; // -1074
    if (v < std::numeric_limits<double>::min())
        return kSmallest;
    return std::max(kSmallest, std::ilogb(v) - (std::numeric_limits<double>::digits - 1));
}

// The maps of a triangle of doubles: a window of doubles around it, the largest power of two
// apart (down to 2^-1074) that puts 160 steps or more across it, so 160 to 320; but never closer
// than the doubles anywhere in the window, whose points would not then be distinct: a triangle
// fewer doubles across is drawn at every double. A power of two, so that the points are exact
// multiples of it. The window is the triangle and a margin of a tenth, as map draws it, kept
// among the finite doubles.
void RealMaps(const geometry::RealTriangle& t, analysis::MapOptions& m)
{
    constexpr int kSmallest = std::numeric_limits<double>::min_exponent - std::numeric_limits<double>::digits;
    // A first guess from the extent, in long double where it cannot overflow, then exactly.
    const long double extent =
        std::max(static_cast<long double>(std::max({t[0], t[2], t[4]})) - std::min({t[0], t[2], t[4]}),
                 static_cast<long double>(std::max({t[1], t[3], t[5]})) - std::min({t[1], t[3], t[5]}));
    int exponent = extent > 0 ? std::max(kSmallest, std::ilogb(extent / kFewestAcross)) : kSmallest;
    while (exponent > kSmallest && StepsAcross(t, exponent) < kFewestAcross)
        --exponent;
    while (StepsAcross(t, exponent + 1) >= kFewestAcross)
        ++exponent;
    AxisWindow x{}, y{};
    for (;;) {
        const AxisSteps boxX = StepsOn(t[0], t[2], t[4], exponent),
                        boxY = StepsOn(t[1], t[3], t[5], exponent);
        const auto across = static_cast<std::int64_t>(std::max(boxX.high - boxX.low, boxY.high - boxY.low));
        const std::int64_t margin = std::max<std::int64_t>(2, across / 10);
        x = WindowOn(boxX, static_cast<std::int64_t>(boxX.high - boxX.low) + 1 + 2 * margin, exponent);
        y = WindowOn(boxY, static_cast<std::int64_t>(boxY.high - boxY.low) + 1 + 2 * margin, exponent);
        long double largest = 0;
        for (const AxisWindow& w : {x, y})
            largest = std::max(
                {largest, std::fabs(w.first), std::fabs(w.first + static_cast<long double>(w.points - 1))});
        const int spacing = SpacingExponent(std::ldexp(largest, exponent));
        if (spacing <= exponent)
            break;
        exponent = spacing;
    }
    analysis::RealWindow w{t};
    w.step = std::ldexp(1.0, exponent);
    w.originX = static_cast<double>(std::ldexp(x.first, exponent));
    w.originY = static_cast<double>(std::ldexp(y.first, exponent));
    m.window = w;
    SizePanels(m, x.points, y.points);
    CheckRealWindow(m);
}

ReportRun Options(const ReportArgs& a)
{
    ReportRun o;
    o.study = StudyOptionsFrom(a.study);
    analysis::MapOptions& m = o.map;
    const RealCoordinates<6> triangle =
        ReadCoordinates<6>(a.triangle.empty() ? kDefaultTriangle : a.triangle, "--triangle", kTriangleNames);
    m.methods = o.study.methods;
    m.threads = o.study.threads;
    // Integers the integer plane holds point by point, unless they are too many to draw.
    if (triangle.integers && StepsAcross(triangle.Values(), 0) <= kMostAcross) {
        analysis::IntWindow plane{triangle.Integers()};
        const PlaneWindow window = WindowAround(plane.triangle);
        SizePanels(m, window.width, window.height);
        plane.originX = static_cast<std::int32_t>(window.originX);
        plane.originY = static_cast<std::int32_t>(window.originY);
        m.window = plane;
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
        "a faster one that is wrong, and the methods never wrong), study's speed and wrong answers as "
        "charts, the maps of one triangle, and "
        "the conditions of the run");
    report->add_option("-o,--output", a->output, "The HTML file to write, or - for standard output")
        ->type_name("FILE")
        ->required();
    report
        ->add_option(
            "--triangle", a->triangle,
            "X1 Y1 X2 Y2 X3 Y3: the triangle of the maps (default: 50000003 50000011 50000101 50000043 "
            "50000029 50000097, far enough out that float rounding shows): 32-bit integers, decimals "
            "or hex floats, each read as the nearest double. The maps are of points a power of two "
            "apart: 1, the integer plane, for 32-bit integers up to 320 across; else the largest "
            "that puts 160 to 320 across the triangle, down to 2^-1074, and every double there for "
            "a triangle fewer doubles across")
        ->type_name("NUM")
        ->expected(6);
    AddStudyOptions(*report, a->study);
    report->footer(StudyBounds() +
                   " The maps are drawn at 1 to 16 pixels a point, the triangle with a margin of a tenth, "
                   "at most 385 points each way. At the defaults a report takes a few seconds on two cores.");
    return [a](Streams io) { return RunReport(Options(*a), io); };
}

} // namespace cli

// trilab-cli map: where each method says inside, outside or fails, as a PNG. The options are
// checked here; the picture is drawn by the drawing library, in the drawing helper.

#include "Command.h"
#include "Drawing.h"
#include "MeshInput.h"
#include "analysis/MapOptions.h"
#include "analysis/MeshMapOptions.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace cli {

namespace {

struct MapArgs {
    std::vector<std::string> triangle, origin, size;
    std::optional<std::string> step;
    OutputFormat format = OutputFormat::Table;
    std::optional<std::string> output;
    std::optional<std::string> zoom;
    std::string threads;
    std::optional<std::string> methods;
    std::optional<std::string> mesh;
    std::string meshFormat;
};

// A mesh's window is of the integer plane, point by point, up to this many points each way;
// larger meshes, and meshes of doubles, get a power-of-two step that makes about this many.
constexpr std::int64_t kMeshPlanePoints = 400;

constexpr std::int64_t kPlaneLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kPlaneHigh = std::numeric_limits<std::int32_t>::max();

} // namespace

PlaneWindow CentredWindow(const geometry::IntTriangle& t, std::int64_t width, std::int64_t height)
{
    const std::int64_t minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
    const std::int64_t minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});
    // A window wider than the plane starts at its edge (and is refused by its pixels later).
    const auto within = [](std::int64_t origin, std::int64_t size) {
        return std::clamp(origin, kPlaneLow, std::max(kPlaneLow, kPlaneHigh - size + 1));
    };
    return {within((minX + maxX + 1 - width) / 2, width), within((minY + maxY + 1 - height) / 2, height),
            width, height};
}

PlaneWindow WindowAround(const geometry::IntTriangle& t)
{
    const std::int64_t minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
    const std::int64_t minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});
    const std::int64_t margin = std::max<std::int64_t>(2, std::max(maxX - minX, maxY - minY) / 10);
    return CentredWindow(t, maxX - minX + 1 + 2 * margin, maxY - minY + 1 + 2 * margin);
}

namespace {

// A window of doubles: the triangle's box in steps, whole steps either side of it.
struct StepBox {
    long double lowX, highX, lowY, highY;
};

StepBox StepsOf(const geometry::RealTriangle& t, double step)
{
    using Real = long double; // any double over any step stays finite here
    const Real s = step;
    return {std::floor(std::min({t[0], t[2], t[4]}) / s), std::ceil(std::max({t[0], t[2], t[4]}) / s),
            std::floor(std::min({t[1], t[3], t[5]}) / s), std::ceil(std::max({t[1], t[3], t[5]}) / s)};
}

} // namespace

RealWindow RealWindowAround(const geometry::RealTriangle& t, double step, std::string_view what,
                            std::int64_t width, std::int64_t height)
{
    const StepBox box = StepsOf(t, step);
    // Far more than a picture holds, and small enough for 64-bit counts.
    constexpr long double kMostSteps = 1e9L;
    const long double extentX = box.highX - box.lowX, extentY = box.highY - box.lowY;
    if (!(extentX < kMostSteps && extentY < kMostSteps))
        throw UsageError(std::string(what) + ": the triangle spans more than " +
                         std::to_string(1'000'000'000) + " steps of " + analysis::ShortestDecimal(step) +
                         " each way; give --origin and --size, or a larger --step");
    if (width == 0 || height == 0) {
        const auto ex = static_cast<std::int64_t>(extentX), ey = static_cast<std::int64_t>(extentY);
        const std::int64_t margin = std::max<std::int64_t>(2, std::max(ex, ey) / 10);
        width = ex + 1 + 2 * margin;
        height = ey + 1 + 2 * margin;
    }
    RealWindow w;
    w.width = width;
    w.height = height;
    // Centred as the integer window is, in whole steps.
    const long double firstX = std::floor((box.lowX + box.highX + 1 - width) / 2);
    const long double firstY = std::floor((box.lowY + box.highY + 1 - height) / 2);
    const long double originX = firstX * step, originY = firstY * step;
    constexpr long double kLargest = std::numeric_limits<double>::max();
    if (!(std::fabs(originX) <= kLargest && std::fabs(originY) <= kLargest))
        throw UsageError(std::string(what) +
                         ": the window around the triangle would begin beyond the largest "
                         "double; give --origin");
    w.originX = static_cast<double>(originX);
    w.originY = static_cast<double>(originY);
    return w;
}

void CheckRealWindow(const analysis::MapOptions& o)
{
    const auto* const w = std::get_if<analysis::RealWindow>(&o.window);
    if (!w)
        return; // the integer plane's points are distinct and finite
    auto check = [&](std::int32_t count, auto at, const char* axis) {
        double previous = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            const double v = at(i);
            if (!std::isfinite(v))
                throw UsageError(
                    std::string("the window's ") + axis +
                    " runs beyond the largest double: move --origin, or make --step or --size smaller");
            if (i > 0 && v <= previous)
                throw UsageError("--step: " + analysis::ShortestDecimal(w->step) +
                                 " is less than the spacing of the doubles near " + axis + " = " +
                                 analysis::ShortestDecimal(v) +
                                 ", so the window's points would not be distinct; make --step larger");
            previous = v;
        }
    };
    check(
        o.width, [&](std::int32_t i) { return w->RealX(i); }, "x");
    check(
        o.height, [&](std::int32_t j) { return w->RealY(j); }, "y");
}

namespace {

// The numbers a window is made of: the triangle's (or a mesh's box's), the origin and the step.
struct WindowNumbers {
    RealCoordinates<6> triangle;
    std::optional<RealCoordinates<2>> origin;
    std::optional<RealCoordinate> step;
    std::optional<double> meshStep; // the step a mesh needs to fit the window's points
};

// A mesh's map: the mesh set in `o`, and the window's triangle its box, as around a triangle.
void ReadMapMesh(const MapArgs& a, analysis::MapOptions& o, WindowNumbers& n)
{
    if (!a.methods)
        o.methods.push_back(analysis::FindMethod("topleft")); // the watertight one, beside them
    // The command line is checked here and run again by the drawing helper: the mesh is read twice.
    if (struct stat st{}; ::stat(a.mesh->c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
        throw UsageError("map: " + Quoted(*a.mesh) +
                         " is a pipe, which cannot be read twice; map reads the mesh again in the process "
                         "that draws, so give a file");
    const analysis::Mesh mesh = ReadMesh(*a.mesh, MeshFormatOf(*a.mesh, a.meshFormat, "map"), "map");
    analysis::SetMapMesh(o, mesh, *a.mesh);
    const geometry::RealTriangle box = analysis::MeshBoxTriangle(mesh);
    for (std::size_t i = 0; i < 6; ++i)
        n.triangle.read[i] = {box[i], mesh.integers, true};
    n.triangle.integers = mesh.integers;
    const double extent = std::max(box[2] - box[0], box[3] - box[1]);
    if (!mesh.integers || extent + 1 > kMeshPlanePoints)
        n.meshStep = std::ldexp(1.0, static_cast<int>(std::ceil(std::log2(extent / kMeshPlanePoints))));
}

// The window's numbers as read; `readAs`: the lines that show each number not read exactly as
// the double it became (a mesh's numbers are its file's, and its box's are exact).
WindowNumbers ReadWindowNumbers(const MapArgs& a, analysis::MapOptions& o, std::string& readAs)
{
    WindowNumbers n;
    if (a.mesh)
        ReadMapMesh(a, o, n);
    else
        n.triangle = ReadCoordinates<6>(a.triangle, "map", kTriangleNames);
    if (!a.origin.empty())
        n.origin = ReadCoordinates<2>(a.origin, "--origin", kOriginNames);
    if (a.step) {
        n.step = ReadCoordinate(*a.step, "map", "--step");
        if (!(n.step->value > 0))
            throw UsageError("--step: must be positive");
    }
    std::vector<std::string> texts = a.triangle;
    std::vector<RealCoordinate> read;
    if (!a.mesh)
        read.assign(n.triangle.read.begin(), n.triangle.read.end());
    if (n.origin) {
        texts.insert(texts.end(), a.origin.begin(), a.origin.end());
        read.insert(read.end(), n.origin->read.begin(), n.origin->read.end());
    }
    if (n.step) {
        texts.push_back(*a.step);
        read.push_back(*n.step);
    }
    readAs = ReadAsLines(texts, read);
    if (!n.step && n.meshStep)
        n.step = RealCoordinate{*n.meshStep, false, true};
    return n;
}

// --size, or the points around the triangle.
std::pair<std::int64_t, std::int64_t> WindowSize(const MapArgs& a, const analysis::MapWindow& window)
{
    if (!a.size.empty()) {
        const auto s = Coordinates<2>(a.size, "--size");
        if (s[0] <= 0 || s[1] <= 0)
            throw UsageError("--size: width and height must be positive");
        return {s[0], s[1]};
    }
    if (const auto* doubles = std::get_if<analysis::RealWindow>(&window)) {
        const RealWindow around = RealWindowAround(doubles->triangle, doubles->step, "map");
        return {around.width, around.height};
    }
    const PlaneWindow around = WindowAround(std::get<analysis::IntWindow>(window).triangle);
    return {around.width, around.height};
}

// --zoom, or the most that keeps the picture near 480 pixels; a panel within its bound.
std::int64_t Zoom(const MapArgs& a, std::int64_t width, std::int64_t height)
{
    // A zoom above a panel's bound makes too large a panel whatever the window.
    const std::int64_t zoom = a.zoom ? Count(*a.zoom, "--zoom", analysis::kMaxPanelPixels)
                                     : std::clamp<std::int64_t>(480 / std::max(width, height), 1, 16);
    const auto pixelsX = CheckedProduct(width, zoom), pixelsY = CheckedProduct(height, zoom);
    if (!pixelsX || !pixelsY || *pixelsX > analysis::kMaxPanelPixels || *pixelsY > analysis::kMaxPanelPixels)
        throw UsageError("the picture would be " + ProductText(width, zoom) + "x" +
                         ProductText(height, zoom) + " pixels a panel (at most " +
                         std::to_string(analysis::kMaxPanelPixels) +
                         "); choose a smaller window with --origin and --size, or a smaller --zoom");
    return zoom;
}

// The window's first point: --origin, or the window centred on the triangle.
void PlaceWindow(const MapArgs& a, const WindowNumbers& n, std::int64_t width, std::int64_t height,
                 analysis::MapWindow& window)
{
    if (auto* doubles = std::get_if<analysis::RealWindow>(&window)) {
        if (n.origin) {
            doubles->originX = n.origin->read[0].value;
            doubles->originY = n.origin->read[1].value;
        } else {
            const RealWindow centred =
                RealWindowAround(doubles->triangle, doubles->step, "map", width, height);
            doubles->originX = centred.originX;
            doubles->originY = centred.originY;
        }
        return;
    }
    auto& plane = std::get<analysis::IntWindow>(window);
    std::int64_t originX = 0, originY = 0;
    if (n.origin) {
        const auto p = n.origin->Integers();
        originX = p[0];
        originY = p[1];
        if (originX + width - 1 > kPlaneHigh || originY + height - 1 > kPlaneHigh)
            throw UsageError(std::string("the window ends beyond 2147483647: move --origin left or up") +
                             (a.size.empty() ? ", or give a smaller --size" : ", or make --size smaller"));
    } else {
        const PlaneWindow centred = CentredWindow(plane.triangle, width, height);
        originX = centred.originX;
        originY = centred.originY;
    }
    plane.originX = static_cast<std::int32_t>(originX);
    plane.originY = static_cast<std::int32_t>(originY);
}

// `readAs`: the lines that show each number not read exactly as the double it became.
analysis::MapOptions Window(const MapArgs& a, std::string& readAs)
{
    analysis::MapOptions o;
    if (a.mesh && !a.triangle.empty())
        throw UsageError("map: give the triangle's six coordinates or --mesh, not both");
    if (!a.mesh && a.triangle.empty())
        throw UsageError("map: give the triangle's six coordinates X1 Y1 X2 Y2 X3 Y3, or --mesh FILE");
    o.methods = a.methods ? MethodList(*a.methods) : analysis::TheFourTests();
    const WindowNumbers n = ReadWindowNumbers(a, o, readAs);
    // The integer plane as always, unless a number or the step leaves it.
    if (!n.triangle.integers || (n.origin && !n.origin->integers) || (n.step && n.step->value != 1)) {
        analysis::RealWindow doubles{n.triangle.Values()};
        doubles.step = n.step ? n.step->value : 1;
        o.window = doubles;
    } else {
        o.window = analysis::IntWindow{n.triangle.Integers()};
    }
    const auto [width, height] = WindowSize(a, o.window);
    const std::int64_t zoom = Zoom(a, width, height);
    PlaceWindow(a, n, width, height, o.window);
    o.width = static_cast<std::int32_t>(width);
    o.height = static_cast<std::int32_t>(height);
    o.zoom = static_cast<std::int32_t>(zoom);
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    // More panels share the memory that four of the largest would take.
    constexpr std::int64_t kMaxPixelsInAll =
        4 * std::int64_t{analysis::kMaxPanelPixels} * analysis::kMaxPanelPixels;
    const auto panels = static_cast<std::int64_t>(o.methods.size());
    if (panels * width * zoom * height * zoom > kMaxPixelsInAll)
        throw UsageError(
            "the picture would be " + std::to_string(panels) + " panels of " + std::to_string(width * zoom) +
            "x" + std::to_string(height * zoom) +
            " pixels, more than four of the largest; choose fewer --methods or a smaller window");
    CheckRealWindow(o);
    return o;
}

} // namespace

CommandRun AddMapCommand(CLI::App& app)
{
    auto a = std::make_shared<MapArgs>();
    CLI::App* map =
        app.add_subcommand("map", "Draw where each method says inside, outside or fails, as a PNG");
    map->add_option("X1 Y1 X2 Y2 X3 Y3", a->triangle,
                    "The triangle's vertices: 32-bit integers, decimals (0.1, -2.5e+10) or hex floats "
                    "(0x1.999999999999ap-4), each read as the nearest double")
        ->type_name("NUMBER")
        ->expected(6);
    map->add_option("--mesh", a->mesh,
                    "A triangle mesh in place of the triangle, as seams reads it (OBJ, OFF or WKT): each "
                    "point coloured by how many of its triangles claim it, a crack where none does inside "
                    "the mesh, an overlap where two or more do (default --methods: the four tests and "
                    "topleft)")
        ->type_name("FILE");
    map->add_option("--mesh-format", a->meshFormat, "obj, off or wkt (default: from the mesh's extension)")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"obj", "off", "wkt"}));
    map->add_option("-o,--output", a->output, "The PNG file to write, or - for standard output")
        ->type_name("FILE")
        ->required();
    map->add_option(
           "--origin", a->origin,
           "X Y: the window's top-left point, numbers as the triangle's (default: around the triangle)")
        ->type_name("NUM")
        ->expected(2);
    map->add_option(
           "--step", a->step,
           "S: the distance between neighbouring points, each way, a positive number as the "
           "triangle's (default 1): point (i, j) of the window is X + i x S, Y + j x S, each rounded "
           "once to the nearest double, j growing downwards. 0x1p-53 draws the doubles around 0.5 "
           "one by one")
        ->type_name("NUM");
    map->add_option("--size", a->size,
                    "W H: the window's size in points (default: the triangle and a margin)")
        ->type_name("INT")
        ->expected(2);
    AddFormatOption(*map, a->format, kTableFormats,
                    FormatList(kTableFormats) +
                        " (default table): the legend's counts, which map writes on standard output when the "
                        "PNG goes to a file");
    map->add_option("--zoom", a->zoom,
                    "K: pixels per point, each way (default: to make a panel about 480 pixels; at most " +
                        std::to_string(analysis::kMaxPanelPixels) + ")")
        ->type_name("K");
    map->add_option("--methods", a->methods, MethodsHelp("the four tests") + "; a panel each")
        ->type_name("LIST");
    map->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    map->footer(
        "When every number is a 32-bit integer and the step is 1, the window is of the integer plane, as the "
        "window's pixels are. Otherwise it is of doubles: each method gets each point as its users pass it "
        "(the four tests float(x) of each coordinate, the libraries and double the doubles) and the exact "
        "answer is for the doubles; a step below the spacing of the doubles in the window is refused, since "
        "its points would not be distinct. With the PNG in a file, standard output gets a line on the "
        "picture, each number not read exactly as the double it became, and the legend's counts (--format). "
        "With --mesh, the window is the mesh's box and a margin (the integer plane for a mesh of integers "
        "up to 400 points across, else points a power of two apart), and the counts are of points claimed "
        "once, by none inside the mesh (cracks), by two or more (overlaps), and by none outside it.");
    return [a](Streams io) {
        MapRun run;
        run.options = Window(*a, run.readAs);
        run.output = *a->output;
        run.format = a->format;
        return RunMap(run, io);
    };
}

} // namespace cli

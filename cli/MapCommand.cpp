// trilab-cli map: where each method says inside, outside or fails, as a PNG. The options are
// checked here; the picture is drawn by the drawing library, in the drawing helper.

#include "Command.h"
#include "Drawing.h"
#include "analysis/MapOptions.h"

#include <CLI/CLI.hpp>

#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace cli {

namespace {

// Turns map's command line into checked drawing options and passes them on to be drawn.
// AddMapCommand has the parser fill these fields, and the function it returns runs after parsing:
// Window checks the texts and fills in what was left out, then RunMap takes the result. The
// default window comes from WindowAround for its size and CentredWindow for its place. An empty
// list or optional means that the option was not given.
struct MapArgs {
    std::vector<std::string> triangle, origin, size;
    std::optional<std::string> output;
    std::optional<std::int32_t> zoom;
    std::string threads;
    std::optional<std::string> methods;
};

// The limits of 32-bit coordinates, held in 64 bits so that sums and window ends beyond them can
// be computed and compared.
constexpr std::int64_t kPlaneLow = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kPlaneHigh = std::numeric_limits<std::int32_t>::max();

} // namespace

// Places a window of the given size with the triangle's bounding box in its middle. For x from 0
// to 10 and a width of 15, (0 + 10 + 1 - 15) / 2 = -2, so the window covers -2 to 12, two points
// beyond each side. If the spare points are odd in number, one side gets one more.
PlaneWindow CentredWindow(const geometry::IntTriangle& t, std::int64_t width, std::int64_t height)
{
    const std::int64_t minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
    const std::int64_t minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});
    // A window wider than the plane starts at its edge (and is refused by its pixels later).
    const auto within = [](std::int64_t origin, std::int64_t size) {
        // The highest origin is the one whose last point is still on the plane: 2147483633 for a
        // size of 15. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        return std::clamp(origin, kPlaneLow, std::max(kPlaneLow, kPlaneHigh - size + 1));
    };
    return {within((minX + maxX + 1 - width) / 2, width), within((minY + maxY + 1 - height) / 2, height),
            width, height};
}

// The bounding box with a margin of a tenth of its longer side, at least 2 points. The triangle 0
// 0 100 0 0 50 gets a margin of 10 and a window of 121 x 71, as both end points count.
PlaneWindow WindowAround(const geometry::IntTriangle& t)
{
    const std::int64_t minX = std::min({t[0], t[2], t[4]}), maxX = std::max({t[0], t[2], t[4]});
    const std::int64_t minY = std::min({t[1], t[3], t[5]}), maxY = std::max({t[1], t[3], t[5]});
    const std::int64_t margin = std::max<std::int64_t>(2, std::max(maxX - minX, maxY - minY) / 10);
    return CentredWindow(t, maxX - minX + 1 + 2 * margin, maxY - minY + 1 + 2 * margin);
}

namespace {

analysis::MapOptions Window(const MapArgs& a)
{
    analysis::MapOptions o;
    o.methods = a.methods ? MethodList(*a.methods) : analysis::TheFourTests();
    o.triangle = Coordinates<6>(a.triangle, "map");
    const auto& t = o.triangle;

    std::int64_t width = 0, height = 0;
    if (!a.size.empty()) {
        const auto s = Coordinates<2>(a.size, "--size");
        if (s[0] <= 0 || s[1] <= 0)
            throw UsageError("--size: width and height must be positive");
        width = s[0];
        height = s[1];
    } else {
        // Only the size is taken; the origin is settled further down, once the size has passed the
        // pixel check.
        const PlaneWindow around = WindowAround(t);
        width = around.width;
        height = around.height;
    }
    if (a.zoom && *a.zoom <= 0)
        throw UsageError("--zoom: must be positive");
    // Whole division, then kept from 1 to 16: a window of 121 x 71 gets zoom 480 / 121 = 3, one
    // 1000 wide gets 1 and one 5 wide gets 16. Both sides are at least 1 here, so nothing divides
    // by zero.
    const std::int64_t zoom =
        a.zoom ? *a.zoom : std::clamp<std::int64_t>(480 / std::max(width, height), 1, 16);
    // A default window can be over 5 billion points wide, and times a large --zoom that overflows
    // 64 bits. An empty product therefore counts as too large, and ProductText works in 128 bits
    // to show the true size.
    const auto pixelsX = CheckedProduct(width, zoom), pixelsY = CheckedProduct(height, zoom);
    if (!pixelsX || !pixelsY || *pixelsX > analysis::kMaxPanelPixels || *pixelsY > analysis::kMaxPanelPixels)
        throw UsageError("the picture would be " + ProductText(width, zoom) + "x" +
                         ProductText(height, zoom) + " pixels a panel (at most " +
                         std::to_string(analysis::kMaxPanelPixels) +
                         "); choose a smaller window with --origin and --size, or a smaller --zoom");

    std::int64_t originX = 0, originY = 0;
    if (!a.origin.empty()) {
        const auto p = Coordinates<2>(a.origin, "--origin");
        originX = p[0];
        originY = p[1];
        // Only the far end needs a check, as the origin itself was read as a 32-bit value. From
        // 2147483640 a width of 8 just fits and 9 is refused.
        if (originX + width - 1 > kPlaneHigh || originY + height - 1 > kPlaneHigh)
            throw UsageError(std::string("the window ends beyond 2147483647: move --origin left or up") +
                             (a.size.empty() ? ", or give a smaller --size" : ", or make --size smaller"));
    } else {
        // Centred again with the final size, so that --size without --origin still has the
        // triangle in the middle.
        const PlaneWindow centred = CentredWindow(t, width, height);
        originX = centred.originX;
        originY = centred.originY;
    }
    // These casts rely on the checks above: the origin lies on the plane, and since size and zoom
    // are at least 1, neither can exceed kMaxPanelPixels.
    o.originX = static_cast<std::int32_t>(originX);
    o.originY = static_cast<std::int32_t>(originY);
    o.width = static_cast<std::int32_t>(width);
    o.height = static_cast<std::int32_t>(height);
    o.zoom = static_cast<std::int32_t>(zoom);
    // 0 means not given; Count refuses a typed 0, so the two cannot be confused.
    o.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    // More panels share the memory that four of the largest would take.
    constexpr std::int64_t kMaxPixelsInAll =
        4 * std::int64_t{analysis::kMaxPanelPixels} * analysis::kMaxPanelPixels;
    const auto panels = static_cast<std::int64_t>(o.methods.size());
    // Up to four panels always pass, since the earlier check limits each one; five of the largest
    // are refused, while five smaller ones may fit.
    if (panels * width * zoom * height * zoom > kMaxPixelsInAll)
        throw UsageError(
            "the picture would be " + std::to_string(panels) + " panels of " + std::to_string(width * zoom) +
            "x" + std::to_string(height * zoom) +
            " pixels, more than four of the largest; choose fewer --methods or a smaller window");
    return o;
}

} // namespace

CommandRun AddMapCommand(CLI::App& app)
{
    // Shared, because the parser writes into these fields through references after this function
    // has returned, and the returned function reads them later still.
    auto a = std::make_shared<MapArgs>();
    CLI::App* map =
        app.add_subcommand("map", "Draw where each method says inside, outside or fails, as a PNG");
    // ValueNames splits this name at its spaces to say which coordinate is not finite, so the
    // words must match the order of the values.
    map->add_option("X1 Y1 X2 Y2 X3 Y3", a->triangle, "The triangle's vertices")
        ->type_name("INT")
        ->required()
        ->expected(6);
    map->add_option("-o,--output", a->output, "The PNG file to write, or - for standard output")
        ->type_name("FILE")
        ->required();
    map->add_option("--origin", a->origin, "X Y: the window's top-left point (default: around the triangle)")
        ->type_name("INT")
        ->expected(2);
    map->add_option("--size", a->size,
                    "W H: the window's size in points (default: the triangle and a margin)")
        ->type_name("INT")
        ->expected(2);
    map->add_option("--zoom", a->zoom,
                    "K: pixels per point, each way (default: to make a panel about 480 pixels)")
        ->type_name("K");
    map->add_option("--methods", a->methods, MethodsHelp("the four tests") + "; a panel each")
        ->type_name("LIST");
    map->add_option("--threads", a->threads, ThreadsHelp())->type_name("N");
    return [a](Streams io) { return RunMap({Window(*a), *a->output}, io); };
}

} // namespace cli

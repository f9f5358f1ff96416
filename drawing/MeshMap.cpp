// A mesh's map: each point of the window coloured by how many of the mesh's triangles claim it,
// a panel per method, in the map's layout.

#include "Map.h"
#include "Png.h"
#include "analysis/Mesh.h"
#include "analysis/SeamCounts.h"
#include "analysis/Threads.h"
#include "geometry/ExactDouble.h"

#include <QFont>
#include <QPainter>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace drawing {

using analysis::Method;

// Counts how many triangles of a mesh claim each point of a window under each method, then paints
// the results as coloured panels with a legend. ClaimAll does all the counting first, turning what
// ClaimsAmong finds into one code byte per point and panel plus totals. DrawMeshBand then only
// reads those results, so the picture can be painted whole by RenderMeshMap or in bands by
// RenderMeshMapPng. Add and CodeOf sort points by the same tests in the same order, and must
// change together for the legend to match the colours.
void MeshPanelCounts::Add(int claims, bool inUnion)
{
    if (claims >= 2)
        ++overlaps;
    else if (claims == 1)
        ++once;
    else if (inUnion)
        ++cracks;
    else
        ++outside;
}

namespace {

// Pixels: the left margin of the title and legend. The picture's height comes from LayoutFor, not
// from these three, so raising the next two can push the last count lines off the bottom.
constexpr int kGap = 12;
constexpr int kLegendHeight = 34;
constexpr int kCountLineHeight = 16;

// One byte wide, as ClaimAll keeps one for every point of every panel.
enum Code : std::uint8_t { kOutsideCode, kCrackCode, kOnceCode, kOverlapCode };

Code CodeOf(int claims, bool inUnion)
{
    // The claims decide first and inUnion matters only at zero: 1 claim on the outline, where
    // inUnion is false, is still claimed once, while 0 claims give a crack or outside.
    return claims >= 2 ? kOverlapCode : claims == 1 ? kOnceCode : inUnion ? kCrackCode : kOutsideCode;
}

QRgb ColourOf(Code code)
{
    switch (code) {
    case kOutsideCode:
        return colors::kOutside.rgb();
    case kCrackCode:
        return colors::kCrack.rgb();
    case kOnceCode:
        return colors::kInside.rgb();
    case kOverlapCode:
        return colors::kOverlap.rgb();
    }
    // Reached only by a value outside the enum, which CodeOf never makes.
    return QColor(Qt::black).rgb();
}

// Point (i, j) of the window, as a double.
double PointX(const analysis::IntWindow& w, std::int32_t i)
{
    // Added in 64 bits, so an origin near the top of the 32-bit range does not overflow:
    // 2147483647 + 1 gives 2147483648, which a double holds exactly.
    return static_cast<double>(std::int64_t{w.originX} + i);
}

double PointY(const analysis::IntWindow& w, std::int32_t j)
{
    return static_cast<double>(std::int64_t{w.originY} + j);
}

double PointX(const analysis::RealWindow& w, std::int32_t i)
{
    return w.RealX(i);
}

double PointY(const analysis::RealWindow& w, std::int32_t j)
{
    return w.RealY(j);
}

// What row j may ask: the triangles whose widened box reaches its y, and the outline's edges
// whose box does.
struct RowNear {
    // Indices into MapOptions::mesh.
    std::vector<std::size_t> triangles;
    // Segments as x, y, x, y: NearRow reads the ends' y from elements 1 and 3.
    std::vector<std::array<double, 4>> outline;
};

// One pass over the mesh and its outline per row, so that the row's points need not repeat it.
// Both ends of a y range count as reached, so a horizontal edge is kept for the row lying exactly
// on it.
template <typename Window>
RowNear NearRow(const MapOptions& o, const Window& window, std::int32_t j)
{
    const double y = PointY(window, j);
    RowNear near;
    for (std::size_t t = 0; t < o.mesh.size(); ++t)
        if (const auto box = analysis::AskedBox(o.mesh[t]); box[1] <= y && y <= box[3])
            near.triangles.push_back(t);
    for (const std::array<double, 4>& s : o.meshOutline)
        if (std::min(s[1], s[3]) <= y && y <= std::max(s[1], s[3]))
            near.outline.push_back(s);
    return near;
}

// The claims at point i of row j among the triangles near the row, and whether the point is in
// the union off the outline, as seams places a user's point. `window`: o.window, of one kind.
template <typename Window>
MeshClaims ClaimsAmong(const MapOptions& o, const Window& window, const RowNear& near, std::int32_t i,
                       std::int32_t j)
{
    const double x = PointX(window, i), y = PointY(window, j);
    MeshClaims result;
    analysis::MeshPlace place = analysis::MeshPlace::Outside;
    if constexpr (std::is_same_v<Window, analysis::RealWindow>) {
        // The row's list narrowed by x as well. All the methods and PlaceOnMesh get this same
        // list, so their answers differ by their rules and not by which triangles they saw.
        std::vector<geometry::RealTriangle> asked;
        for (const std::size_t t : near.triangles)
            if (analysis::InAskedBox(o.mesh[t], x, y))
                asked.push_back(o.mesh[t]);
        const analysis::RealPoint p{x, y};
        for (const Method* m : o.methods)
            result.claims.push_back(analysis::ClaimCount(*m, asked, p));
        place = analysis::PlaceOnMesh(asked, near.outline, p);
    } else {
        // An integer window is of an integer mesh: its triangles are 32-bit integers.
        std::vector<geometry::IntTriangle> asked;
        for (const std::size_t t : near.triangles)
            if (analysis::InAskedBox(o.mesh[t], x, y)) {
                geometry::IntTriangle it{};
                // The mesh is stored as doubles. These casts, and those of the point below, need
                // values within 32 bits, as converting a double beyond that range is undefined.
                for (std::size_t k = 0; k < 6; ++k)
                    it[k] = static_cast<std::int32_t>(o.mesh[t][k]);
                asked.push_back(it);
            }
        const analysis::IntPoint p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        for (const Method* m : o.methods)
            result.claims.push_back(analysis::ClaimCount(*m, asked, p));
        place = analysis::PlaceOnMesh(asked, near.outline, p);
    }
    // A point on the outline gets false, as one outside does, so that no claim there is not taken
    // for a crack.
    result.inUnion = place == analysis::MeshPlace::Inside;
    return result;
}

// Every point's code, method by method (panel-major), and the legend's counts.
struct Claimed {
    std::vector<std::uint8_t> codes;
    MeshMapCounts counts;
};

// Rows run in parallel without locks: row j writes only its own stretch of codes in each panel and
// its own entry of `rows`. Both are sized beforehand, so nothing moves while the threads write.
Claimed ClaimAll(const MapOptions& o)
{
    const std::size_t panels = o.methods.size();
    const auto width = static_cast<std::size_t>(o.width), height = static_cast<std::size_t>(o.height);
    Claimed c;
    c.codes.resize(panels * width * height);
    std::vector<MeshMapCounts> rows(height, MeshMapCounts{std::vector<MeshPanelCounts>(panels)});
    const auto claimRows = [&](const auto& window) {
        tbb::parallel_for(std::size_t{0}, height, [&](std::size_t j) {
            const auto row = static_cast<std::int32_t>(j);
            const RowNear near = NearRow(o, window, row);
            for (std::size_t i = 0; i < width; ++i) {
                const MeshClaims claims = ClaimsAmong(o, window, near, static_cast<std::int32_t>(i), row);
                for (std::size_t m = 0; m < panels; ++m) {
                    // With width 10 and height 5, point i = 3, j = 2 of panel 1 is at (1 * 5 + 2)
                    // * 10 + 3 = 73.
                    c.codes[(m * height + j) * width + i] = CodeOf(claims.claims[m], claims.inUnion);
                    rows[j].panels[m].Add(claims.claims[m], claims.inUnion);
                }
            }
        });
    };
    analysis::WithThreads(o.threads, [&] {
        // The window's kind is settled once here, so the loops below it are compiled separately
        // for integers and for doubles.
        std::visit(claimRows, o.window);
        return 0;
    });
    // Summed in row order, the same for any number of threads.
    c.counts.panels.assign(panels, {});
    for (const MeshMapCounts& row : rows)
        for (std::size_t m = 0; m < panels; ++m) {
            MeshPanelCounts& sum = c.counts.panels[m];
            sum.outside += row.panels[m].outside;
            sum.cracks += row.panels[m].cracks;
            sum.once += row.panels[m].once;
            sum.overlaps += row.panels[m].overlaps;
        }
    return c;
}

QFont Aliased(QFont font)
{
    font.setStyleStrategy(QFont::NoAntialias); // a few colours: a small palette PNG
    return font;
}

QString Text(std::string_view s)
{
    // The length is passed because a string_view need not end in a null.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The picture's rows [top, top + band.height()) into `band`.
void DrawMeshBand(const MapOptions& o, const MapLayout& layout, const Claimed& c, QImage& band, int top)
{
    const int width = band.width(), bottom = top + band.height();
    // A new QImage's pixels are uninitialised, and the panels and text do not cover all of them.
    band.fill(Qt::white);
    const std::size_t panels = std::min(o.methods.size(), layout.panelOrigin.size());
    const auto w = static_cast<std::size_t>(o.width), h = static_cast<std::size_t>(o.height);
    for (std::size_t m = 0; m < panels; ++m) {
        const QPoint origin = layout.panelOrigin[m];
        // The panel's rows that fall in this band, possibly none. With top 100, bottom 150 and a
        // 200-pixel panel starting at 120, first is 0 and last is 30, filling the band's rows 20
        // to 49.
        const int first = std::max(0, top - origin.y()),
                  last = std::min(layout.panel.height(), bottom - origin.y());
        for (int y = first; y < last; ++y) {
            // Needs a band of 32 bits a pixel, as each is written as a QRgb.
            auto* const pixels = reinterpret_cast<QRgb*>(band.scanLine(origin.y() + y - top)) + origin.x();
            // Division by the zoom repeats a point over its square: at zoom 4, pixel rows 8 to 11
            // all read row 2. The panel must not exceed the window's size times the zoom, or this
            // reads past the codes.
            const std::uint8_t* const codes =
                c.codes.data() + (m * h + static_cast<std::size_t>(y / o.zoom)) * w;
            for (int x = 0; x < layout.panel.width(); ++x)
                pixels[x] = ColourOf(static_cast<Code>(codes[x / o.zoom]));
        }
    }

    QPainter painter(&band);
    // From here on, coordinates are those of the whole picture. Text crossing a band's edge is
    // drawn in both bands, each keeping its own part.
    painter.translate(0, -top);
    painter.setFont(Aliased(painter.font()));
    painter.setPen(Qt::black);
    const auto drawText = [&](const QRect& rect, const QString& text) {
        if (rect.bottom() >= top && rect.top() < bottom)
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    for (std::size_t m = 0; m < panels; ++m) {
        const Method& method = *o.methods[m];
        const QString label =
            Text(method.name) + QStringLiteral("  ") + Text(analysis::Describe(method.boundary));
        // At least 260 pixels wide, so that a small panel does not cut its label short.
        drawText(QRect(layout.panelOrigin[m] - QPoint(0, 18), QSize(std::max(layout.panel.width(), 260), 18)),
                 label);
    }
    const std::vector<std::pair<QColor, QString>> legend = {
        {colors::kInside, QStringLiteral("claimed once")},
        {colors::kCrack, QStringLiteral("crack: inside the mesh, claimed by none")},
        {colors::kOverlap, QStringLiteral("overlap: claimed by two or more")},
        {colors::kOutside, QStringLiteral("outside the mesh")},
    };
    int x = kGap;
    for (const auto& [colour, text] : legend) {
        if (layout.legendTop + kLegendHeight >= top && layout.legendTop < bottom) {
            painter.fillRect(QRect(x, layout.legendTop + 9, 14, 14), colour);
            // An outline drawn by QPainter is a pixel wider and higher than its rectangle, so 13
            // frames the 14-pixel fill.
            painter.drawRect(QRect(x, layout.legendTop + 9, 13, 13));
        }
        drawText(QRect(x + 18, layout.legendTop + 4, 400, 24), text);
        // Advanced even where the band shows nothing, so that entries stand at the same x in every
        // band.
        x += 18 + painter.fontMetrics().horizontalAdvance(text) + 14;
    }
    for (std::size_t m = 0; m < std::min(panels, c.counts.panels.size()); ++m)
        drawText(QRect(kGap, layout.legendTop + kLegendHeight + static_cast<int>(m) * kCountLineHeight,
                       width - 2 * kGap, kCountLineHeight),
                 Text(MeshLegendCountLine(*o.methods[m], c.counts.panels[m])));

    QFont titleFont = painter.font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    drawText(QRect(kGap, layout.titleTop, width - 2 * kGap, 20),
             QStringLiteral("Seams of %1: %2 triangles, how many claim each point")
                 .arg(Text(o.meshName))
                 .arg(o.mesh.size()));
    // A font built anew, without the bold and also without the style strategy, hence Aliased
    // again.
    painter.setFont(Aliased(QFont(painter.font().family(), -1, QFont::Normal)));
    drawText(
        QRect(kGap, layout.titleTop + 20, width - 2 * kGap, 20),
        QStringLiteral("points %1, %2 pixel(s) a point").arg(Text(analysis::MapWindowText(o))).arg(o.zoom));
}

} // namespace

MeshClaims MeshClaimsAt(const MapOptions& o, std::int32_t i, std::int32_t j)
{
    // Uses the same steps as the map, so its answer matches the picture's. It scans the whole mesh
    // for a single point, which suits a few queries rather than a loop over the window.
    return std::visit([&](const auto& window) { return ClaimsAmong(o, window, NearRow(o, window, j), i, j); },
                      o.window);
}

std::string MeshLegendCountLine(const Method& method, const MeshPanelCounts& c)
{
    return std::string(method.name) + ":  once " + std::to_string(c.once) + ",  cracks " +
           std::to_string(c.cracks) + ",  overlaps " + std::to_string(c.overlaps) + ",  outside " +
           std::to_string(c.outside);
}

QImage RenderMeshMap(const MapOptions& o, MeshMapCounts* counts)
{
    const MapLayout layout = LayoutFor(o);
    const Claimed c = ClaimAll(o);
    QImage image(layout.image, QImage::Format_RGB32);
    // The whole picture is one band starting at row 0.
    DrawMeshBand(o, layout, c, image, 0);
    if (counts)
        *counts = c.counts;
    return image;
}

QByteArray RenderMeshMapPng(const MapOptions& o, MeshMapCounts* counts)
{
    const MapLayout layout = LayoutFor(o);
    // Done before any band is drawn, as the legend's totals need every row of the window.
    const Claimed c = ClaimAll(o);
    if (counts)
        *counts = c.counts;
    return EncodePng(
        layout.image, [&](QImage& band, int top) { DrawMeshBand(o, layout, c, band, top); }, o.threads);
}

} // namespace drawing

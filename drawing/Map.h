#pragma once

// The map: where each method says inside, outside or fails over a window of points (of the
// integer plane, or of doubles a step apart), a panel per method, drawn with Qt Gui.

#include "analysis/AnswerCounts.h"
#include "analysis/MapOptions.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace drawing {

using analysis::MapOptions;

/// Where things go in the picture: a title, a panel per method in a grid (2x2 for four, growing
/// with their number), a legend: the colours, then a line of counts per panel.
struct MapLayout {
    QSize image;
    QSize panel;
    std::vector<QPoint> panelOrigin; // one per method
    int titleTop = 0, legendTop = 0;
};

namespace colors {
// One meaning a colour wherever trilab draws it, maps and the report's charts alike, from Okabe
// and Ito's palette, whose colours stay apart under protanopia, deuteranopia and tritanopia.
// The inside fill is a light tint of its bluish green, so that marks and frames stand out on it.
inline const QColor kInside{0x99, 0xd8, 0xc7};
inline const QColor kOutside{0xf4, 0xf4, 0xf4};
inline const QColor kDivisionByZero{0xe6, 0x9f, 0x00};   // orange
inline const QColor kInvalidOperation{0xcc, 0x79, 0xa7}; // reddish purple
inline const QColor kLibraryError{0x00, 0x00, 0x00};     // black
inline const QColor kDisagrees{0xd5, 0x5e, 0x00};        // vermillion: a wrong answer
inline const QColor kBoundary{0x00, 0x72, 0xb2};         // blue: the exact boundary, and misses on it
inline const QColor kInputRounding{0x56, 0xb4, 0xe9};    // sky blue: the conversion to float moved the point
// A mesh's map: a point of the mesh that no triangle claims is wrong as a disagreement is; one
// that two or more claim takes the blue, which marks no boundary there.
inline const QColor kCrack = kDisagrees;
inline const QColor kOverlap = kBoundary;
} // namespace colors

MapLayout LayoutFor(const MapOptions& options);

/// The top-left pixel of point (x, y) of an integer window in the panel of method `index`.
QPoint PixelOf(const MapLayout& layout, const MapOptions& options, std::size_t index, std::int64_t x,
               std::int64_t y);

/// The top-left pixel of point i, j of the window (its (i+1)-th column and (j+1)-th row) in the
/// panel of method `index`: for a window of doubles as for one of integers.
QPoint PixelAt(const MapLayout& layout, const MapOptions& options, std::size_t index, std::int32_t i,
               std::int32_t j);

/// How many of a panel's points its method answered each way; inputRounding counts the inside
/// and outside answers at points that float(x) moved (analysis::IsInputRounding: the answer is
/// for another point), and disagrees those elsewhere that the exact answer, under the method's
/// boundary rule, contradicts: the method's own wrong answers.
struct MapPanelCounts {
    analysis::AnswerCounts answers;
    std::int64_t disagrees = 0;
    std::int64_t inputRounding = 0;

    /// Every point of the panel: the answers and the errors.
    std::int64_t Points() const { return answers.Points(); }
    MapPanelCounts& operator+=(const MapPanelCounts& other)
    {
        answers += other.answers;
        disagrees += other.disagrees;
        inputRounding += other.inputRounding;
        return *this;
    }
    friend bool operator==(const MapPanelCounts&, const MapPanelCounts&) = default;
};

/// The legend's line of counts for one panel: "area:  inside 3,  outside 5, ...", with library
/// errors for a library's method or wherever one was raised, and input rounding for a method
/// that gets float(x) or wherever it was counted.
std::string LegendCountLine(const analysis::Method& method, const MapPanelCounts& counts);

/// The legend's counts, a panel each in the order of MapOptions::methods.
struct MapCounts {
    std::vector<MapPanelCounts> panels;
    friend bool operator==(const MapCounts&, const MapCounts&) = default;
};

/// Called from any thread with the number of rows of points just drawn.
using MapProgress = std::function<void(std::size_t)>;

/// The whole picture in one image, as RenderMapPng draws it band by band.
/// `counts`, when given, receives the legend's counts.
QImage RenderMap(const MapOptions& options, MapCounts* counts = nullptr);

/// The picture as a PNG file's bytes, drawn and compressed band by band on options.threads
/// threads, the same for any number; `progress` adds up to options.height. `counts`, when given,
/// receives the legend's counts, which are the same for any number of threads too.
QByteArray RenderMapPng(const MapOptions& options, const MapProgress& progress = {},
                        MapCounts* counts = nullptr);

/// Circles every point of `image` (as RenderMap drew it for `options`) that its counts call a
/// disagreement (MapPanelCounts), in the disagreement's colour and a few points wide, so that a
/// lone one is seen at a glance; the point itself shows through the ring. Returns how many
/// points it circled.
std::int64_t RingDisagreements(const MapOptions& options, QImage& image);

/// A mesh's panel: how many of its points the method's triangles claim how many times. A point
/// claimed by none is a crack inside the mesh's union (where the exact closed triangles hold it,
/// off the mesh's outline) and outside otherwise: the outline belongs to no neighbour.
struct MeshPanelCounts {
    std::int64_t outside = 0, cracks = 0, once = 0, overlaps = 0;

    std::int64_t Points() const { return outside + cracks + once + overlaps; }
    /// Counts one more point, claimed `claims` times, inside the union or not.
    void Add(int claims, bool inUnion);
    friend bool operator==(const MeshPanelCounts&, const MeshPanelCounts&) = default;
};

struct MeshMapCounts {
    std::vector<MeshPanelCounts> panels; // in the order of MapOptions::methods
    friend bool operator==(const MeshMapCounts&, const MeshMapCounts&) = default;
};

/// How many of the mesh's triangles claim point i, j of the window under each method, and whether
/// the union holds it off the outline: the point asks the triangles whose box, widened by an
/// eighth of its size on each side, holds it (a method's rounding cannot reach further).
struct MeshClaims {
    std::vector<int> claims; // one per method
    bool inUnion = false;
};
MeshClaims MeshClaimsAt(const MapOptions& options, std::int32_t i, std::int32_t j);

/// The legend's line of counts for one panel: "topleft:  outside 3,  once 5,  cracks 0,  overlaps 0".
std::string MeshLegendCountLine(const analysis::Method& method, const MeshPanelCounts& counts);

/// A mesh's map (options.Mesh()) as a PNG file's bytes: a panel per method, each point coloured by
/// its claims, on options.threads threads; `counts`, when given, receives the legend's counts.
QByteArray RenderMeshMapPng(const MapOptions& options, MeshMapCounts* counts = nullptr);

/// The same picture in one image.
QImage RenderMeshMap(const MapOptions& options, MeshMapCounts* counts = nullptr);

} // namespace drawing

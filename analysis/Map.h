#pragma once

#include "Methods.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <functional>
#include <vector>

namespace analysis {

struct MapOptions {
    geometry::IntTriangle triangle{};
    std::int32_t originX = 0, originY = 0; // the window's top-left point of the integer plane
    std::int32_t width = 0, height = 0;    // in points
    std::int32_t zoom = 1;                 // pixels per point, each way
    int threads = 0;                       // 0: every core
    std::vector<const Method*> methods;    // a panel each, in this order
};

/// Where things go in the picture: a title, a panel per method in a grid (2x2 for four, growing
/// with their number), a legend.
struct MapLayout {
    QSize image;
    QSize panel;
    std::vector<QPoint> panelOrigin; // one per method
    int titleTop = 0, legendTop = 0;
};

namespace colors {
inline const QColor kInside{0x7f, 0xc9, 0x7f};
inline const QColor kOutside{0xf4, 0xf4, 0xf4};
inline const QColor kDivisionByZero{0xf0, 0xa0, 0x30};
inline const QColor kInvalidOperation{0x9a, 0x70, 0xd8};
inline const QColor kLibraryError{0x50, 0x50, 0x50};
inline const QColor kDisagrees{0xd0, 0x20, 0x20};
inline const QColor kBoundary{0x20, 0x30, 0x60};
} // namespace colors

/// Sizes are at most this many pixels a panel, each way.
inline constexpr int kMaxPanelPixels = 4096;

MapLayout LayoutFor(const MapOptions& options);

/// The top-left pixel of point (x, y) of the window in the panel of method `index`.
QPoint PixelOf(const MapLayout& layout, const MapOptions& options, std::size_t index, std::int64_t x,
               std::int64_t y);

/// Called from any thread with the number of rows of points just drawn.
using MapProgress = std::function<void(std::size_t)>;

/// The whole picture in one image, as RenderMapPng draws it band by band.
QImage RenderMap(const MapOptions& options);

/// The picture as a PNG file's bytes, drawn and compressed band by band on options.threads
/// threads, the same for any number; `progress` adds up to options.height.
QByteArray RenderMapPng(const MapOptions& options, const MapProgress& progress = {});

} // namespace analysis

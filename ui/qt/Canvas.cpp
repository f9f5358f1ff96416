/*
 * Draws one-pixel outlines, filled shapes and lines into a 32-bit image. Shapes reach the pixels
 * through two clipping primitives, one for a single pixel and one for a row span, so coordinates
 * may lie outside the surface. Size the surface before drawing: on an empty image everything is
 * clipped away.
 */
#include "Canvas.h"

#include <algorithm>
#include <cstdlib>

void Canvas::SetSize(QSize size)
{
    // An unchanged size keeps the image and its old pixels, so the caller has to paint the
    // background itself.
    if (image_.size() != size)
        image_ = QImage(size, QImage::Format_RGB32);
}

void Canvas::Plot(std::int64_t x, std::int64_t y, QRgb color)
{
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height())
        reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)))[x] = color;
}

void Canvas::FillRow(std::int64_t y, std::int64_t fromX, std::int64_t toX, QRgb color)
{
    if (y < 0 || y >= image_.height())
        return;
    fromX = std::max<std::int64_t>(fromX, 0);
    toX = std::min<std::int64_t>(toX, image_.width());
    // Clamping can leave nothing: a span from -9 to -2 becomes 0 to -2, and std::fill must not get
    // a reversed range.
    if (fromX >= toX)
        return;
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)));
    std::fill(row + fromX, row + toX, color);
}

void Canvas::Rectangle(int left, int top, int right, int bottom)
{
    if (left >= right || top >= bottom)
        return;
    const QRgb pen = Pen.Color.rgb();
    const QRgb brush = Brush.Color.rgb();
    FillRow(top, left, right, pen);
    FillRow(bottom - 1, left, right, pen);
    // Rows strictly inside: pen at both ends, brush between. Only the visible rows are walked.
    const int firstRow = std::max(top + 1, 0);
    const int lastRow = std::min(bottom - 1, image_.height());
    for (int y = firstRow; y < lastRow; ++y) {
        Plot(left, y, pen);
        // In a box one pixel wide this span is empty and both end plots hit the same pixel.
        FillRow(y, std::int64_t{left} + 1, std::int64_t{right} - 1, brush);
        Plot(std::int64_t{right} - 1, y, pen);
    }
}

void Canvas::MoveTo(int x, int y)
{
    penX_ = x;
    penY_ = y;
}

void Canvas::LineTo(int x, int y)
{
    // Bresenham from the pen position, stopping one pixel short of (x, y).
    const QRgb pen = Pen.Color.rgb();
    const std::int64_t dx = std::abs(x - penX_), dy = -std::abs(y - penY_);
    const std::int64_t stepX = penX_ < x ? 1 : -1, stepY = penY_ < y ? 1 : -1;
    std::int64_t error = dx + dy;
    std::int64_t px = penX_, py = penY_;
    while (px != x || py != y) {
        Plot(px, py, pen);
        // Both tests use this one value, taken before either step changes the error. From (0, 0)
        // to (3, 1) the error starts at 2 and the loop plots (0, 0), (1, 0) and (2, 1).
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            px += stepX;
        }
        if (twice <= dx) {
            error += dx;
            py += stepY;
        }
    }
    // The pen rests on the end point left unplotted, so a following LineTo starts by drawing it
    // and a closed chain has no gaps.
    penX_ = x;
    penY_ = y;
}

void Canvas::Ellipse(int left, int top, int right, int bottom)
{
    if (left >= right || top >= bottom)
        return;
    // A pixel belongs to the ellipse inscribed in the box when its centre lies inside it;
    // a pixel of the ellipse with a 4-neighbour outside it is outline.
    const double l = left, t = top, r = right, b = bottom;
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    auto inside = [&](std::int64_t x, std::int64_t y) {
        const double u = (static_cast<double>(x) + 0.5 - cx) / rx;
        const double v = (static_cast<double>(y) + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    const QRgb pen = Pen.Color.rgb(), brush = Brush.Color.rgb();
    const int firstRow = std::max(top, 0), endRow = std::min(bottom, image_.height());
    const int firstColumn = std::max(left, 0), endColumn = std::min(right, image_.width());
    for (std::int64_t y = firstRow; y < endRow; ++y)
        for (std::int64_t x = firstColumn; x < endColumn; ++x) {
            if (!inside(x, y))
                continue;
            // Neighbours are tested against the shape, not the surface, so an ellipse cut off by
            // the image border gets no false outline there. In a 4 by 4 box the corners stay
            // empty, eight pixels are outline and the middle four are brush.
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            Plot(x, y, edge ? pen : brush);
        }
}

#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdint>

/// A small drawing surface with the rules the drawing area relies on: a filled shape is
/// outlined with the pen and filled with the brush, its box excludes the right and bottom
/// edges, and a line excludes its end point. Pen width is always 1.
class Canvas {
public:
    struct Tool {
        QColor Color = Qt::black;
    };

    Tool Brush;
    Tool Pen;

    /// Gives the surface a new size when it differs; the content is then undefined until drawn.
    void SetSize(QSize size);
    const QImage& Image() const { return image_; }

    void Rectangle(int left, int top, int right, int bottom);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Ellipse(int left, int top, int right, int bottom);

private:
    void Plot(std::int64_t x, std::int64_t y, QRgb color);
    void FillRow(std::int64_t y, std::int64_t fromX, std::int64_t toX, QRgb color); // [fromX, toX)

    QImage image_;
    std::int64_t penX_ = 0;
    std::int64_t penY_ = 0;
};

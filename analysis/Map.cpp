#include "Map.h"

#include "Threads.h"

#include <QFont>
#include <QPainter>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

namespace {

constexpr int kGap = 12;
constexpr int kTitleHeight = 44;
constexpr int kLabelHeight = 18;
constexpr int kLegendHeight = 34;

QColor ColourOf(Answer answer)
{
    switch (answer) {
    case Answer::Inside:
        return colors::kInside;
    case Answer::Outside:
        return colors::kOutside;
    case Answer::DivisionByZero:
        return colors::kDivisionByZero;
    case Answer::InvalidOperation:
        return colors::kInvalidOperation;
    case Answer::LibraryError:
        return colors::kLibraryError;
    }
    return Qt::black;
}

// An image whose pixels are left for the caller to write. Its memory asks for huge pages: a
// large map's tens of megabytes would otherwise be thousands of page faults, which cost as much
// as drawing it.
QImage BlankImage(QSize size)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const qsizetype bytesPerLine = qsizetype{size.width()} * 4;
    const std::size_t bytes =
        (static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height()) + kHugePage - 1) /
        kHugePage * kHugePage;
    void* const data = std::aligned_alloc(kHugePage, bytes);
    if (!data)
        throw std::bad_alloc();
    ::madvise(data, bytes, MADV_HUGEPAGE); // only advice: without huge pages it works as well
    return QImage(
        static_cast<uchar*>(data), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
        [](void* pixels) { std::free(pixels); }, data);
}

} // namespace

MapLayout LayoutFor(const MapOptions& o)
{
    MapLayout layout;
    layout.panel = QSize(o.width * o.zoom, o.height * o.zoom);
    const int cellWidth = std::max(layout.panel.width(), 260); // room for the panel's label
    const int cellHeight = kLabelHeight + layout.panel.height();
    layout.titleTop = kGap;
    const int gridTop = kGap + kTitleHeight;
    // As square a grid as the panels allow: 2x2 for four, 3x3 for nine.
    const int panels = std::max(1, static_cast<int>(o.methods.size()));
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(panels))));
    const int rows = (panels + columns - 1) / columns;
    for (int i = 0; i < panels; ++i)
        layout.panelOrigin.push_back(QPoint(kGap + (i % columns) * (cellWidth + kGap),
                                            gridTop + (i / columns) * (cellHeight + kGap) + kLabelHeight));
    layout.legendTop = gridTop + rows * (cellHeight + kGap);
    layout.image = QSize(kGap + columns * (cellWidth + kGap), layout.legendTop + kLegendHeight);
    const bool libraryErrors = std::any_of(o.methods.begin(), o.methods.end(),
                                           [](const Method* m) { return m->input == Input::Double; });
    layout.image.setWidth(std::max(layout.image.width(), libraryErrors ? 900 : 780)); // room for the legend
    return layout;
}

QPoint PixelOf(const MapLayout& layout, const MapOptions& o, std::size_t index, std::int64_t x,
               std::int64_t y)
{
    return layout.panelOrigin[index] +
           QPoint(static_cast<int>((x - o.originX) * o.zoom), static_cast<int>((y - o.originY) * o.zoom));
}

namespace {

// The centre of point (x, y)'s block in panel `index`, for any point of the plane: computed in
// double, where a vertex far outside the window cannot overflow.
QPointF CentreOf(const MapLayout& layout, const MapOptions& o, std::size_t index, std::int64_t x,
                 std::int64_t y)
{
    const double half = o.zoom / 2.0;
    return QPointF(layout.panelOrigin[index]) + QPointF(static_cast<double>(x - o.originX) * o.zoom + half,
                                                        static_cast<double>(y - o.originY) * o.zoom + half);
}

// The part of segment a-b inside `box` (Liang-Barsky), so that what reaches the painter is small
// whatever the ends were; nothing when the segment misses the box.
std::optional<QLineF> Clipped(QPointF a, QPointF b, const QRectF& box)
{
    double enter = 0, leave = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, r);
        else
            leave = std::min(leave, r);
    }
    if (enter > leave)
        return std::nullopt;
    return QLineF(a + enter * (b - a), a + leave * (b - a));
}

} // namespace

QImage RenderMap(const MapOptions& o, const MapProgress& progress)
{
    const MapLayout layout = LayoutFor(o);
    QImage image = BlankImage(layout.image);
    const std::size_t panels = std::min(o.methods.size(), layout.panelOrigin.size());

    // Rows of points are drawn in parallel: each writes only its own blocks of pixels, through
    // row pointers taken before the threads start, so the picture is the same for any number.
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const qsizetype down = bytesPerLine / qsizetype{sizeof(QRgb)}; // from a pixel to the one below
    auto pixels = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * bytesPerLine); };

    // White where no panel is; each panel's pixels are written once, by its rows of points.
    const QRgb white = QColor(Qt::white).rgb();
    for (int y = 0; y < layout.image.height(); ++y) {
        QRgb* const line = pixels(y);
        int x = 0;
        for (std::size_t m = 0; m < panels; ++m) { // left to right within a row of panels
            const QPoint origin = layout.panelOrigin[m];
            if (y >= origin.y() && y < origin.y() + layout.panel.height()) {
                std::fill(line + x, line + origin.x(), white);
                x = origin.x() + layout.panel.width();
            }
        }
        std::fill(line + x, line + layout.image.width(), white);
    }

    const int zoom = o.zoom;
    // Each point is a zoom x zoom block, `at` its top-left pixel.
    auto fillBlock = [&](QRgb* at, int size, QRgb colour) {
        for (int i = 0; i < size; ++i, at += down)
            std::fill(at, at + size, colour);
    };
    const int mark = std::max(1, zoom / 2); // the disagreement mark, centred in the point's block
    const int inset = zoom < 3 ? 0 : (zoom - mark) / 2;
    const int markSize = zoom < 3 ? zoom : mark;
    // From 3 pixels a point, the points of the exact boundary get a frame in the boundary colour.
    const bool framed = zoom >= 3;
    const QRgb boundary = colors::kBoundary.rgb();
    std::array<QRgb, kAnswerKinds> fill{}; // by answer, looked up per point
    for (std::size_t answer = 0; answer < kAnswerKinds; ++answer)
        fill[answer] = ColourOf(static_cast<Answer>(answer)).rgb();
    const QRgb disagrees = colors::kDisagrees.rgb();
    auto frameBlock = [&](QRgb* at) {
        for (int i = 0; i < zoom; ++i) {
            at[i] = boundary;
            at[(zoom - 1) * down + i] = boundary;
            at[i * down] = boundary;
            at[i * down + zoom - 1] = boundary;
        }
    };
    auto drawRow = [&](std::int32_t row) {
        const std::int32_t y = o.originY + row;
        std::vector<QRgb*> rowStart(panels); // the row's first block in each panel
        for (std::size_t m = 0; m < panels; ++m)
            rowStart[m] = pixels(layout.panelOrigin[m].y() + row * zoom) + layout.panelOrigin[m].x();
        for (std::int32_t col = 0; col < o.width; ++col) {
            const std::int32_t x = o.originX + col;
            const geometry::ExactAnswer exact =
                geometry::ClassifyExactly(o.triangle, x, y); // shared by the panels
            const bool frame = framed && exact.InClosedTriangle() && exact.region != geometry::Region::Inside;
            for (std::size_t m = 0; m < panels; ++m) {
                const Method& method = *o.methods[m];
                const Answer answer = Ask(method, o.triangle, {x, y});
                QRgb* const at = rowStart[m] + col * zoom;
                const QRgb colour = fill[static_cast<std::size_t>(answer)];
                if (zoom == 1)
                    *at = colour;
                else
                    fillBlock(at, zoom, colour);
                if (frame)
                    frameBlock(at);
                if (!IsError(answer) && !Agrees(answer, exact, method.boundary))
                    fillBlock(at + inset * down + inset, markSize, disagrees);
            }
        }
    };
    WithThreads(o.threads, [&] {
        tbb::parallel_for(tbb::blocked_range<std::int32_t>(0, o.height, 8),
                          [&](const tbb::blocked_range<std::int32_t>& rows) {
                              for (std::int32_t row = rows.begin(); row != rows.end(); ++row)
                                  drawRow(row);
                              if (progress)
                                  progress(rows.size());
                          });
    });

    QPainter painter(&image);
    // Text without antialiasing: its shades of grey would be hundreds of colours, and a picture of
    // a few dozen is written as a small palette PNG, several times faster.
    auto aliased = [](QFont font) {
        font.setStyleStrategy(QFont::NoAntialias);
        return font;
    };
    painter.setFont(aliased(painter.font()));
    for (std::size_t test = 0; test < o.methods.size(); ++test) {
        if (!framed) {
            // Too small to frame the boundary's points: a see-through line through them instead.
            painter.save();
            painter.setClipRect(QRect(layout.panelOrigin[test], layout.panel));
            QColor line = colors::kBoundary;
            line.setAlpha(110);
            painter.setPen(QPen(line, 1));
            const auto& t = o.triangle;
            const QRectF box = QRectF(layout.panelOrigin[test], layout.panel).adjusted(-1, -1, 1, 1);
            for (std::size_t v = 0; v < 3; ++v) {
                const std::size_t w = (v + 1) % 3;
                if (const auto edge = Clipped(CentreOf(layout, o, test, t[2 * v], t[2 * v + 1]),
                                              CentreOf(layout, o, test, t[2 * w], t[2 * w + 1]), box))
                    painter.drawLine(*edge);
            }
            painter.restore();
        }

        painter.setPen(Qt::black);
        auto text = [](std::string_view s) {
            return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        };
        const Method& method = *o.methods[test];
        QString label = QStringLiteral("%1  %2").arg(text(method.name), text(method.caption));
        if (method.boundary == Boundary::Open)
            label += QStringLiteral("  (the boundary is outside)");
        painter.drawText(QRect(layout.panelOrigin[test] - QPoint(0, kLabelHeight),
                               QSize(layout.image.width(), kLabelHeight)),
                         Qt::AlignLeft | Qt::AlignVCenter, label);
    }

    QFont titleFont = painter.font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.drawText(QRect(kGap, layout.titleTop, layout.image.width() - 2 * kGap, 20),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Point-in-triangle tests for %1")
                         .arg(QString::fromStdString(TriangleText(o.triangle))));
    painter.setFont(aliased(QFont(painter.font().family(), -1, QFont::Normal)));
    painter.drawText(QRect(kGap, layout.titleTop + 20, layout.image.width() - 2 * kGap, 20),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("points (%1,%2) to (%3,%4), %5 pixel(s) a point")
                         .arg(o.originX)
                         .arg(o.originY)
                         .arg(std::int64_t{o.originX} + o.width - 1)
                         .arg(std::int64_t{o.originY} + o.height - 1)
                         .arg(o.zoom));

    std::vector<std::pair<QColor, QString>> legend = {
        {colors::kInside, QStringLiteral("inside")},
        {colors::kOutside, QStringLiteral("outside")},
        {colors::kDivisionByZero, QStringLiteral("division by zero")},
        {colors::kInvalidOperation, QStringLiteral("invalid operation")},
        {colors::kDisagrees, QStringLiteral("disagrees with exact")},
        {colors::kBoundary, QStringLiteral("exact boundary")},
    };
    if (std::any_of(o.methods.begin(), o.methods.end(),
                    [](const Method* m) { return m->input == Input::Double; }))
        legend.insert(legend.begin() + 4, {colors::kLibraryError, QStringLiteral("library error")});
    int x = kGap;
    for (const auto& [colour, text] : legend) {
        painter.fillRect(QRect(x, layout.legendTop + 9, 14, 14), colour);
        painter.setPen(Qt::black);
        painter.drawRect(QRect(x, layout.legendTop + 9, 13, 13));
        painter.drawText(QRect(x + 18, layout.legendTop + 4, 140, 24), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        x += 18 + painter.fontMetrics().horizontalAdvance(text) + 14;
    }
    return image;
}

} // namespace analysis

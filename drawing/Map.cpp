#include "Map.h"

#include "Png.h"
#include "analysis/Threads.h"

#include <QFont>
#include <QPainter>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace drawing {

using analysis::Answer;
using analysis::Boundary;
using analysis::Input;
using analysis::kAnswerKinds;
using analysis::Method;

namespace {

constexpr int kGap = 12;
constexpr int kTitleHeight = 44;
constexpr int kLabelHeight = 18;
constexpr int kLegendHeight = 34;
constexpr int kCountLineHeight = 16; // a panel's counts, under the colours

// A panel's cell in the grid: the panel, and at least room for most labels above it.
int CellWidth(QSize panel)
{
    return std::max(panel.width(), 260);
}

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

// Text without antialiasing: its shades of grey would be hundreds of colours, and a picture of
// a few dozen is written as a small palette PNG, several times faster.
QFont Aliased(QFont font)
{
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Blends `colour` at a pixel: the boundary's line lets the answers show through.
QRgb Blend(QRgb under, QRgb colour, int alpha)
{
    auto channel = [&](int c, int u) { return (c * alpha + u * (255 - alpha) + 127) / 255; };
    return qRgb(channel(qRed(colour), qRed(under)), channel(qGreen(colour), qGreen(under)),
                channel(qBlue(colour), qBlue(under)));
}

// A one-pixel line from a to b within `clip`, one pixel in each column (or row, for a steep line)
// that it crosses, where the line's centre is. Drawn by hand rather than by QPainter, whose pixels
// depend on the rectangle it clips to, so that a line is the same whichever band draws it.
template <typename Line>
void BlendLine(const QLineF& segment, const QRect& clip, const QRect& band, Line line)
{
    const QRect area = clip & band;
    if (area.isEmpty())
        return;
    const QRgb colour = colors::kBoundary.rgb();
    constexpr int kAlpha = 110;
    const bool steep = std::abs(segment.dy()) > std::abs(segment.dx());
    // Along the major axis u, the minor coordinate at u.
    const double u0 = steep ? segment.y1() : segment.x1(), u1 = steep ? segment.y2() : segment.x2();
    const double v0 = steep ? segment.x1() : segment.y1(), v1 = steep ? segment.x2() : segment.y2();
    const double slope = u1 == u0 ? 0 : (v1 - v0) / (u1 - u0);
    int uFirst = static_cast<int>(std::floor(std::min(u0, u1)));
    int uLast = static_cast<int>(std::floor(std::max(u0, u1)));
    // Only the part that can meet the area's rows, with a pixel to spare either way.
    if (steep) {
        uFirst = std::max(uFirst, area.top());
        uLast = std::min(uLast, area.bottom());
    } else if (slope != 0) {
        const double a = u0 + (area.top() - v0) / slope, b = u0 + (area.bottom() + 1 - v0) / slope;
        // Clamped before the conversion: a nearly level line meets the rows far away.
        auto at = [&](double u) {
            return static_cast<int>(std::floor(std::clamp<double>(u, uFirst, uLast)));
        };
        const int from = at(std::min(a, b)) - 2, to = at(std::max(a, b)) + 2;
        uFirst = std::max(uFirst, from);
        uLast = std::min(uLast, to);
    }
    for (int u = uFirst; u <= uLast; ++u) {
        const double centre = std::clamp(u + 0.5, std::min(u0, u1), std::max(u0, u1));
        const int v = static_cast<int>(std::floor(v0 + (centre - u0) * slope));
        const int x = steep ? v : u, y = steep ? u : v;
        if (area.contains(x, y))
            line(y)[x] = Blend(line(y)[x], colour, kAlpha);
    }
}

} // namespace

MapLayout LayoutFor(const MapOptions& o)
{
    MapLayout layout;
    layout.panel = QSize(o.width * o.zoom, o.height * o.zoom);
    const int cellWidth = CellWidth(layout.panel); // room for the panel's label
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
    layout.image = QSize(kGap + columns * (cellWidth + kGap),
                         layout.legendTop + kLegendHeight + panels * kCountLineHeight + kGap);
    // Room for the legend: its colours, and library error's and input rounding's where they appear.
    auto any = [&o](auto has) { return std::any_of(o.methods.begin(), o.methods.end(), has); };
    const int legendWidth = 780 + (any([](const Method* m) { return m->mayThrow; }) ? 120 : 0) +
                            (any([](const Method* m) { return m->input == Input::Float; }) ? 120 : 0);
    layout.image.setWidth(std::max(layout.image.width(), legendWidth));
    return layout;
}

QPoint PixelOf(const MapLayout& layout, const MapOptions& o, std::size_t index, std::int64_t x,
               std::int64_t y)
{
    const auto& w = std::get<analysis::IntWindow>(o.window);
    return layout.panelOrigin[index] +
           QPoint(static_cast<int>((x - w.originX) * o.zoom), static_cast<int>((y - w.originY) * o.zoom));
}

QPoint PixelAt(const MapLayout& layout, const MapOptions& o, std::size_t index, std::int32_t i,
               std::int32_t j)
{
    return layout.panelOrigin[index] + QPoint(i * o.zoom, j * o.zoom);
}

namespace {

// The centre of point (i, j)'s block in panel `index`, for any point of the window's plane, i and j
// counted from its top-left point: computed in double, where a vertex far outside the window
// cannot overflow.
QPointF CentreOf(const MapLayout& layout, const MapOptions& o, std::size_t index, std::int64_t i,
                 std::int64_t j)
{
    const double half = o.zoom / 2.0;
    return QPointF(layout.panelOrigin[index]) +
           QPointF(static_cast<double>(i) * o.zoom + half, static_cast<double>(j) * o.zoom + half);
}

// The part of segment a-b inside `box` (Liang-Barsky), as the range of t in a + t (b - a), so that
// what reaches the painter is small whatever the ends were; nothing when the segment misses the box.
template <typename Real>
std::optional<std::pair<Real, Real>> ClipRange(Real ax, Real ay, Real bx, Real by, const QRectF& box)
{
    Real enter = 0, leave = 1;
    const Real dx = bx - ax, dy = by - ay;
    const Real p[4] = {-dx, dx, -dy, dy};
    const Real q[4] = {ax - box.left(), box.right() - ax, ay - box.top(), box.bottom() - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return std::nullopt;
            continue;
        }
        const Real r = q[i] / p[i];
        if (p[i] < 0)
            enter = std::max(enter, r);
        else
            leave = std::min(leave, r);
    }
    if (enter > leave)
        return std::nullopt;
    return std::pair{enter, leave};
}

// The part of segment a-b inside `box`, as a line.
std::optional<QLineF> Clipped(QPointF a, QPointF b, const QRectF& box)
{
    const auto range = ClipRange(a.x(), a.y(), b.x(), b.y(), box);
    if (!range)
        return std::nullopt;
    return QLineF(a + range->first * (b - a), a + range->second * (b - a));
}

// Edge v-w of a window of doubles in panel `index`, clipped to `box`, or nothing where it misses
// the box or cannot be placed within a pixel. In long double, whose exponent range holds any
// double's distance from the origin over any step: a vertex 2^60 pixels away or more leaves too
// few bits of its place for a line, which is then left out (the colours stay exact).
std::optional<QLineF> Edge(const MapLayout& layout, const MapOptions& o, const analysis::RealWindow& window,
                           std::size_t index, std::size_t v, std::size_t w, const QRectF& box)
{
    using Real = long double;
    const Real half = o.zoom / 2.0L;
    const QPointF panel(layout.panelOrigin[index]);
    auto at = [&](std::size_t k, double origin, Real offset) {
        return (static_cast<Real>(window.triangle[k]) - origin) / window.step * o.zoom + half + offset;
    };
    const Real ax = at(2 * v, window.originX, panel.x()), ay = at(2 * v + 1, window.originY, panel.y());
    const Real bx = at(2 * w, window.originX, panel.x()), by = at(2 * w + 1, window.originY, panel.y());
    constexpr Real kFar = 0x1p60L;
    for (const Real c : {ax, ay, bx, by})
        if (!(std::fabs(c) < kFar))
            return std::nullopt;
    const auto range = ClipRange(ax, ay, bx, by, box);
    if (!range)
        return std::nullopt;
    const auto [enter, leave] = *range;
    const Real dx = bx - ax, dy = by - ay;
    // Within the box but for the last bits: kept there, so that what reaches the pixels is small.
    auto inX = [&](Real x) { return static_cast<double>(std::clamp<Real>(x, box.left(), box.right())); };
    auto inY = [&](Real y) { return static_cast<double>(std::clamp<Real>(y, box.top(), box.bottom())); };
    return QLineF(inX(ax + enter * dx), inY(ay + enter * dy), inX(ax + leave * dx), inY(ay + leave * dy));
}

// Edge v-w of an integer window's triangle in panel `index`, clipped to `box`.
std::optional<QLineF> Edge(const MapLayout& layout, const MapOptions& o, const analysis::IntWindow& window,
                           std::size_t index, std::size_t v, std::size_t w, const QRectF& box)
{
    const auto& t = window.triangle;
    auto centre = [&](std::size_t k) {
        return CentreOf(layout, o, index, std::int64_t{t[2 * k]} - window.originX,
                        std::int64_t{t[2 * k + 1]} - window.originY);
    };
    return Clipped(centre(v), centre(w), box);
}

} // namespace

namespace {

// The legend's counts, a row of points at a time: each row is counted by the band that draws
// the top of its blocks, and the rows are summed in order once every band above the legend has
// been drawn, so the sums are the same whatever thread drew which band.
class RowCounts {
public:
    RowCounts(std::size_t rows, std::size_t panels) : panels_(panels), counts_(rows * panels) {}

    MapPanelCounts& At(std::int32_t row, std::size_t panel)
    {
        return counts_[static_cast<std::size_t>(row) * panels_ + panel];
    }

    MapCounts Sum() const
    {
        MapCounts sum;
        sum.panels.resize(panels_);
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            sum.panels[i % panels_] += counts_[i];
        }
        return sum;
    }

private:
    std::size_t panels_;
    std::vector<MapPanelCounts> counts_;
};

// A point's answer with a bit that marks an answer (not an error) the exact one contradicts, or
// one at a point that float(x) moved, which is not the method's own (never both).
constexpr std::uint8_t kWrong = 8;
constexpr std::uint8_t kMoved = 16;
constexpr std::size_t kCodes = 32;

// Counts a row's answer codes into `c`.
void CountRow(const std::vector<std::uint8_t>& codes, MapPanelCounts& c)
{
    std::array<std::int64_t, kCodes> byCode{};
    for (const std::uint8_t code : codes)
        ++byCode[code];
    for (std::size_t code = 0; code < byCode.size(); ++code) {
        const std::int64_t n = byCode[code];
        if (n == 0)
            continue;
        c.answers.Add(static_cast<Answer>(code & 7u), n);
        if (code & kWrong)
            c.disagrees += n;
        if (code & kMoved)
            c.inputRounding += n;
    }
}

// A row of an integer window's points, through the integer plane's row forms.
class IntRow {
public:
    IntRow(const analysis::IntWindow& w, std::int32_t row) : w_(w), y_(w.originY + row) {}

    void Classify(std::span<geometry::ExactAnswer> exact, geometry::BatchPath path) const
    {
        geometry::ClassifyRow(w_.triangle, w_.originX, y_, exact, path);
    }
    void Ask(const Method& method, std::span<Answer> answers, geometry::BatchPath,
             std::span<const geometry::ExactAnswer>) const
    {
        AskRow(method, w_.triangle, w_.originX, y_, answers);
    }
    std::array<bool, 8> Inside(Boundary boundary) const { return InsideByRegion(boundary, w_.triangle); }
    void Moved(std::span<const geometry::ExactAnswer> exact, std::span<bool> moved,
               geometry::BatchPath path) const
    {
        const std::size_t n = moved.size();
        geometry::RealTriangle triangle{};
        std::copy(w_.triangle.begin(), w_.triangle.end(), triangle.begin());
        std::vector<double> xs, ys(n, y_); // the integer plane's, each exact in a double
        for (std::size_t col = 0; col < n; ++col)
            xs.push_back(w_.originX + static_cast<double>(col));
        analysis::IsInputRounding(triangle, xs, ys, exact, moved, path);
    }

private:
    const analysis::IntWindow& w_;
    std::int32_t y_;
};

// A row of a window of doubles' points, through the batch forms: one triangle, many points.
class RealRow {
public:
    // `xs`: the x of each column, the same in every row.
    RealRow(const analysis::RealWindow& w, std::int32_t row, std::span<const double> xs)
        : w_(w), xs_(xs), ys_(xs.size(), w.RealY(row))
    {
    }

    void Classify(std::span<geometry::ExactAnswer> exact, geometry::BatchPath path) const
    {
        geometry::ClassifyBatch(w_.triangle, xs_, ys_, exact, path);
    }
    void Ask(const Method& method, std::span<Answer> answers, geometry::BatchPath path,
             std::span<const geometry::ExactAnswer> exact) const
    {
        AskRealPoints(method, w_.triangle, xs_, ys_, answers, path, exact);
    }
    std::array<bool, 8> Inside(Boundary boundary) const { return InsideByRegion(boundary, w_.triangle); }
    void Moved(std::span<const geometry::ExactAnswer> exact, std::span<bool> moved,
               geometry::BatchPath path) const
    {
        analysis::IsInputRounding(w_.triangle, xs_, ys_, exact, moved, path);
    }

private:
    const analysis::RealWindow& w_;
    std::span<const double> xs_;
    std::vector<double> ys_; // the row's y at each of them
};

// The x of each column of a window of doubles; nothing for the integer plane, whose rows need none.
std::vector<double> ColumnXs(const MapOptions&, const analysis::IntWindow&)
{
    return {};
}

std::vector<double> ColumnXs(const MapOptions& o, const analysis::RealWindow& w)
{
    std::vector<double> xs;
    for (std::int32_t col = 0; col < o.width; ++col)
        xs.push_back(w.RealX(col));
    return xs;
}

// Row `row` of the window, given its ColumnXs.
IntRow RowOf(const analysis::IntWindow& w, std::int32_t row, std::span<const double>)
{
    return IntRow(w, row);
}

RealRow RowOf(const analysis::RealWindow& w, std::int32_t row, std::span<const double> xs)
{
    return RealRow(w, row, xs);
}

// One row of points: every point's exact region, then a method's answer codes.
template <typename Row>
class RowAnswers {
public:
    RowAnswers(const MapOptions& o, Row row)
        : o_(o),
          row_(std::move(row)),
          exact_(static_cast<std::size_t>(o.width)),
          regions_(static_cast<std::size_t>(o.width)),
          answers_(static_cast<std::size_t>(o.width)),
          codes_(static_cast<std::size_t>(o.width))
    {
        row_.Classify(exact_, o.batch);
        for (std::size_t i = 0; i < exact_.size(); ++i)
            regions_[i] = static_cast<std::uint8_t>(exact_[i].region);
    }

    const std::vector<std::uint8_t>& Regions() const { return regions_; }

    /// The method's answers along the row, each with kMoved where the method gets float(x) and
    /// that moved the point, else kWrong where the exact one contradicts it.
    const std::vector<std::uint8_t>& Codes(const Method& method)
    {
        static_assert(static_cast<int>(Answer::Outside) == 0 && static_cast<int>(Answer::Inside) == 1);
        row_.Ask(method, answers_, o_.batch, exact_);
        const std::vector<bool>* const moved = method.input == Input::Float ? &Moved() : nullptr;
        const std::array<bool, 8> inside = row_.Inside(method.boundary);
        for (std::size_t col = 0; col < codes_.size(); ++col) {
            const auto answer = static_cast<std::uint8_t>(answers_[col]);
            std::uint8_t mark = 0;
            if (answer <= 1)
                mark = moved && (*moved)[col]                        ? kMoved
                       : (answer == 1) != inside[regions_[col] & 7u] ? kWrong
                                                                     : 0;
            codes_[col] = static_cast<std::uint8_t>(answer | mark);
        }
        return codes_;
    }

private:
    // Where float(x) moves each point of the row, found once for every method that gets it.
    const std::vector<bool>& Moved()
    {
        if (!moved_.empty())
            return moved_;
        const std::size_t n = regions_.size();
        const auto moved = std::make_unique<bool[]>(n);
        row_.Moved(exact_, std::span(moved.get(), n), o_.batch);
        moved_.assign(moved.get(), moved.get() + n);
        return moved_;
    }

    const MapOptions& o_;
    Row row_;
    std::vector<bool> moved_; // filled on first use
    std::vector<geometry::ExactAnswer> exact_;
    std::vector<std::uint8_t> regions_;
    std::vector<Answer> answers_;
    std::vector<std::uint8_t> codes_;
};

// The rows [top, top + image.height()) of the picture, held in `image`.
class Band {
public:
    Band(QImage& image, int top)
        : image_(image),
          top_(top),
          bottom_(top + image.height()),
          bits_(image.bits()),
          bytesPerLine_(image.bytesPerLine())
    {
    }

    int Top() const { return top_; }
    int Bottom() const { return bottom_; }
    int Width() const { return image_.width(); }
    QRect Rect() const { return QRect(0, top_, image_.width(), image_.height()); }
    QImage& Image() { return image_; }

    /// Picture row y, which the caller keeps within [Top(), Bottom()).
    QRgb* Line(int y) const { return reinterpret_cast<QRgb*>(bits_ + (y - top_) * bytesPerLine_); }

    /// A rectangle of the picture, the part of it within the band.
    void FillRect(int x, int y, int w, int h, QRgb colour) const
    {
        for (int row = std::max(y, top_); row < std::min(y + h, bottom_); ++row)
            std::fill(Line(row) + x, Line(row) + x + w, colour);
    }

private:
    QImage& image_;
    const int top_, bottom_;
    uchar* const bits_;
    const qsizetype bytesPerLine_;
};

// White where no panel is; each panel's pixels are written once, by its points.
void FillAroundPanels(const Band& band, const MapLayout& layout, std::size_t panels)
{
    const QRgb white = QColor(Qt::white).rgb();
    for (int y = band.Top(); y < band.Bottom(); ++y) {
        QRgb* const pixels = band.Line(y);
        int x = 0;
        for (std::size_t m = 0; m < panels; ++m) { // left to right within a row of panels
            const QPoint origin = layout.panelOrigin[m];
            if (y >= origin.y() && y < origin.y() + layout.panel.height()) {
                std::fill(pixels + x, pixels + origin.x(), white);
                x = origin.x() + layout.panel.width();
            }
        }
        std::fill(pixels + x, pixels + band.Width(), white);
    }
}

// How a point is drawn at a zoom: a zoom x zoom block in every panel.
struct PointStyle {
    explicit PointStyle(int pointZoom) : zoom(pointZoom)
    {
        for (std::size_t code = 0; code < fill.size(); ++code) {
            fill[code] =
                ColourOf(static_cast<Answer>(std::min<std::size_t>(code & 7u, kAnswerKinds - 1))).rgb();
            markFill[code] = code & kWrong ? colors::kDisagrees.rgb() : colors::kInputRounding.rgb();
            pixelFill[code] = code & (kWrong | kMoved) ? markFill[code] : fill[code];
        }
    }

    const int zoom;
    const int mark = std::max(1, zoom / 2); // the disagreement mark, centred in the point's block
    const int inset = zoom < 3 ? 0 : (zoom - mark) / 2;
    const int markSize = zoom < 3 ? zoom : mark;
    // From 3 pixels a point, the points of the exact boundary get a frame in the boundary colour.
    const bool framed = zoom >= 3;
    const QRgb boundary = colors::kBoundary.rgb();
    // By answer code: the answer's colour, or the mark's (a disagreement's, or input rounding's)
    // where one is marked and a point is a pixel (from 2 pixels a point the mark goes over the
    // answer's colour).
    std::array<QRgb, kCodes> fill{}, pixelFill{}, markFill{};
};

// One panel's row of points, whose blocks start at picture row blockTop.
void DrawRow(const Band& band, const PointStyle& style, int left, int blockTop, const std::uint8_t* codes,
             const std::uint8_t* regions, std::int32_t width)
{
    const int zoom = style.zoom;
    if (zoom == 1) { // the large maps: a pixel a point, within the band
        QRgb* const pixels = band.Line(blockTop) + left;
        for (std::int32_t col = 0; col < width; ++col)
            pixels[col] = style.pixelFill[codes[col]];
        return;
    }
    for (std::int32_t col = 0; col < width; ++col) {
        const int at = left + col * zoom;
        band.FillRect(at, blockTop, zoom, zoom, style.fill[codes[col]]);
        const auto region = static_cast<geometry::Region>(regions[col]);
        if (style.framed && region != geometry::Region::Outside && region != geometry::Region::Inside) {
            band.FillRect(at, blockTop, zoom, 1, style.boundary);
            band.FillRect(at, blockTop + zoom - 1, zoom, 1, style.boundary);
            band.FillRect(at, blockTop, 1, zoom, style.boundary);
            band.FillRect(at + zoom - 1, blockTop, 1, zoom, style.boundary);
        }
        if (codes[col] & (kWrong | kMoved))
            band.FillRect(at + style.inset, blockTop + style.inset, style.markSize, style.markSize,
                          style.markFill[codes[col]]);
    }
}

// Every panel's points within the band. Each row of points is asked and counted by the band that
// holds the top of its blocks (and asked again, not counted, by a band that holds only their
// lower part). Panels side by side share their rows of points.
template <typename Window>
void DrawPoints(const MapOptions& o, const Window& window, const MapLayout& layout, std::size_t panels,
                RowCounts& counts, const Band& band)
{
    const PointStyle style(o.zoom);
    const int zoom = o.zoom;
    const std::vector<double> realXs = ColumnXs(o, window);
    for (std::size_t first = 0; first < panels;) {
        const int panelTop = layout.panelOrigin[first].y();
        std::size_t end = first;
        while (end < panels && layout.panelOrigin[end].y() == panelTop)
            ++end;
        const int fromRow = std::max(band.Top() - panelTop, 0) / zoom;
        const int toRow = (std::min(band.Bottom() - panelTop, layout.panel.height()) + zoom - 1) /
                          zoom; // may be below fromRow
        for (int row = fromRow; row < toRow; ++row) {
            const int blockTop = panelTop + row * zoom;
            RowAnswers rowAnswers(o, RowOf(window, row, realXs));
            for (std::size_t m = first; m < end; ++m) {
                const std::vector<std::uint8_t>& rowCodes = rowAnswers.Codes(*o.methods[m]);
                if (blockTop >= band.Top())
                    CountRow(rowCodes, counts.At(row, m));
                DrawRow(band, style, layout.panelOrigin[m].x(), blockTop, rowCodes.data(),
                        rowAnswers.Regions().data(), o.width);
            }
        }
        first = end;
    }
}

// The panels' labels and the title, each line drawn where it meets the band; most bands have none.
void DrawTexts(const MapOptions& o, const MapLayout& layout, std::size_t panels, Band& band)
{
    const int width = band.Width();
    const QRect here = band.Rect();
    auto labelRect = [&](std::size_t test) {
        return QRect(layout.panelOrigin[test] - QPoint(0, kLabelHeight), QSize(width, kLabelHeight));
    };
    bool anyText = QRect(0, layout.titleTop, width, 40).intersects(here);
    for (std::size_t test = 0; test < panels; ++test)
        anyText = anyText || labelRect(test).intersects(here);
    if (!anyText)
        return;
    QPainter painter(&band.Image());
    painter.translate(0, -band.Top());
    painter.setFont(Aliased(painter.font()));
    auto drawText = [&](const QRect& rect, const QString& text) {
        if (rect.intersects(here))
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    for (std::size_t test = 0; test < panels; ++test) {
        painter.setPen(Qt::black);
        auto text = [](std::string_view s) {
            return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
        };
        const Method& method = *o.methods[test];
        // The boundary rule before the caption, so that cutting a long label short keeps it.
        QString label = text(method.name);
        if (method.boundary == Boundary::Open)
            label += QStringLiteral(" (the boundary is outside)");
        label += QStringLiteral("  ") + text(method.caption);
        // A label longer than its cell is cut short rather than run into the next one's.
        drawText(labelRect(test),
                 painter.fontMetrics().elidedText(label, Qt::ElideRight, CellWidth(layout.panel)));
    }

    QFont titleFont = painter.font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    drawText(QRect(kGap, layout.titleTop, width - 2 * kGap, 20),
             QStringLiteral("Point-in-triangle tests for %1")
                 .arg(QString::fromStdString(analysis::MapTriangleText(o))));
    painter.setFont(Aliased(QFont(painter.font().family(), -1, QFont::Normal)));
    drawText(QRect(kGap, layout.titleTop + 20, width - 2 * kGap, 20),
             QStringLiteral("points %1, %2 pixel(s) a point")
                 .arg(QString::fromStdString(analysis::MapWindowText(o)))
                 .arg(o.zoom));
}

// Draws the picture's rows [top, top + image.height()) into `image`, an RGB32 image as wide as
// the picture: the same pixels as those rows of the whole. The legend is left to DrawLegend.
// `window`: o.window, of one kind.
template <typename Window>
void DrawMapBandOf(const MapOptions& o, const Window& window, const MapLayout& layout, RowCounts& counts,
                   QImage& image, int top)
{
    Band band(image, top);
    const std::size_t panels = std::min(o.methods.size(), layout.panelOrigin.size());
    FillAroundPanels(band, layout, panels);
    DrawPoints(o, window, layout, panels, counts, band);
    if (o.zoom < 3) {
        // Too small to frame the boundary's points: a see-through line through them instead.
        const auto line = [&band](int y) { return band.Line(y); };
        for (std::size_t test = 0; test < panels; ++test) {
            const QRect panel(layout.panelOrigin[test], layout.panel);
            const QRectF box = QRectF(panel).adjusted(-1, -1, 1, 1);
            for (std::size_t v = 0; v < 3; ++v)
                if (const auto edge = Edge(layout, o, window, test, v, (v + 1) % 3, box))
                    BlendLine(*edge, panel, band.Rect(), line);
        }
    }
    DrawTexts(o, layout, panels, band);
}

void DrawMapBand(const MapOptions& o, const MapLayout& layout, RowCounts& counts, QImage& band, int top)
{
    std::visit([&](const auto& window) { DrawMapBandOf(o, window, layout, counts, band, top); }, o.window);
}

// The legend: the colours, then a line per panel with its counts, where they meet the band.
// Returns whether they do.
bool DrawLegend(const MapOptions& o, const MapLayout& layout, const MapCounts& sums, QImage& band, int top)
{
    const int width = band.width();
    const std::size_t panels = std::min(o.methods.size(), layout.panelOrigin.size());
    const QRect here(0, top, width, band.height());
    if (!QRect(0, layout.legendTop, width, layout.image.height() - layout.legendTop).intersects(here))
        return false;
    QPainter painter(&band);
    painter.translate(0, -top);
    painter.setFont(Aliased(painter.font()));
    auto drawText = [&](const QRect& rect, const QString& text) {
        if (rect.intersects(here))
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    std::vector<std::pair<QColor, QString>> legend = {
        {colors::kInside, QStringLiteral("inside")},
        {colors::kOutside, QStringLiteral("outside")},
        {colors::kDivisionByZero, QStringLiteral("division by zero")},
        {colors::kInvalidOperation, QStringLiteral("invalid operation")},
        {colors::kDisagrees, QStringLiteral("disagrees with exact")},
        {colors::kBoundary, QStringLiteral("exact boundary")},
    };
    if (std::any_of(o.methods.begin(), o.methods.end(),
                    [](const Method* m) { return m->input == Input::Float; }))
        legend.insert(legend.begin() + 5, {colors::kInputRounding, QStringLiteral("input rounding")});
    if (std::any_of(o.methods.begin(), o.methods.end(), [](const Method* m) { return m->mayThrow; }))
        legend.insert(legend.begin() + 4, {colors::kLibraryError, QStringLiteral("library error")});
    int x = kGap;
    for (const auto& [colour, text] : legend) {
        if (QRect(x, layout.legendTop, width, kLegendHeight).intersects(here)) {
            painter.fillRect(QRect(x, layout.legendTop + 9, 14, 14), colour);
            painter.setPen(Qt::black);
            painter.drawRect(QRect(x, layout.legendTop + 9, 13, 13));
            drawText(QRect(x + 18, layout.legendTop + 4, 140, 24), text);
        }
        x += 18 + painter.fontMetrics().horizontalAdvance(text) + 14;
    }

    // A line per panel: how many of its points took each colour.
    const auto& counts = sums.panels;
    for (std::size_t test = 0; test < std::min(panels, counts.size()); ++test) {
        const Method& method = *o.methods[test];
        const MapPanelCounts& c = counts[test];
        const std::string line = LegendCountLine(method, c);
        const QString counted = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        drawText(QRect(kGap, layout.legendTop + kLegendHeight + static_cast<int>(test) * kCountLineHeight,
                       width - 2 * kGap, kCountLineHeight),
                 counted);
    }
    return true;
}

} // namespace

std::string LegendCountLine(const Method& method, const MapPanelCounts& c)
{
    const auto count = [&](Answer answer) { return std::to_string(c.answers[answer]); };
    std::string line = std::string(method.name) + ":  inside " + count(Answer::Inside) + ",  outside " +
                       count(Answer::Outside) + ",  division by zero " + count(Answer::DivisionByZero) +
                       ",  invalid operation " + count(Answer::InvalidOperation);
    // A method that may throw can raise its library's error; the others only where one was raised.
    if (method.mayThrow || c.answers[Answer::LibraryError] > 0)
        line += ",  library error " + count(Answer::LibraryError);
    // Only a method that gets float(x) has points it moves.
    if (method.input == Input::Float || c.inputRounding > 0)
        line += ",  input rounding " + std::to_string(c.inputRounding);
    return line + ",  disagrees with exact " + std::to_string(c.disagrees);
}

QImage RenderMap(const MapOptions& o, MapCounts* counts)
{
    const MapLayout layout = LayoutFor(o);
    QImage image(layout.image, QImage::Format_RGB32);
    RowCounts rows(static_cast<std::size_t>(o.height), o.methods.size());
    DrawMapBand(o, layout, rows, image, 0);
    const MapCounts sums = rows.Sum();
    DrawLegend(o, layout, sums, image, 0);
    if (counts)
        *counts = sums;
    return image;
}

QByteArray RenderMapPng(const MapOptions& o, const MapProgress& progress, MapCounts* counts)
{
    const MapLayout layout = LayoutFor(o);
    const std::int64_t height = layout.image.height();
    RowCounts rows(static_cast<std::size_t>(o.height), o.methods.size());
    // The legend lies below every panel: by the time its band is finished, every row is counted.
    std::optional<MapCounts> sums;
    QByteArray png = EncodePng(
        layout.image,
        [&](QImage& band, int top) {
            DrawMapBand(o, layout, rows, band, top);
            // The rows of points in proportion to the picture's rows, adding up to all of them.
            if (progress)
                progress(static_cast<std::size_t>((o.height * (top + band.height())) / height -
                                                  (o.height * std::int64_t{top}) / height));
        },
        o.threads,
        [&](QImage& band, int top) {
            if (top + band.height() <= layout.legendTop)
                return false;
            if (!sums)
                sums = rows.Sum();
            return DrawLegend(o, layout, *sums, band, top);
        });
    if (counts)
        *counts = sums ? *sums : rows.Sum();
    return png;
}

std::int64_t RingDisagreements(const MapOptions& o, QImage& image)
{
    const MapLayout layout = LayoutFor(o);
    const std::size_t panels = std::min(o.methods.size(), layout.panelOrigin.size());
    // Wider than a point at any zoom, and than the pixel or two a point is on a large map.
    const double radius = std::max(4.0, 1.25 * o.zoom);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors::kDisagrees, 1.25));
    painter.setBrush(Qt::NoBrush);
    std::int64_t rings = 0;
    std::visit(
        [&](const auto& window) {
            const std::vector<double> realXs = ColumnXs(o, window);
            for (std::int32_t row = 0; row < o.height; ++row) {
                RowAnswers answers(o, RowOf(window, row, realXs));
                for (std::size_t m = 0; m < panels; ++m) {
                    const std::vector<std::uint8_t>& codes = answers.Codes(*o.methods[m]);
                    // A ring stays in its panel.
                    painter.setClipRect(QRect(layout.panelOrigin[m], layout.panel));
                    for (std::int32_t col = 0; col < o.width; ++col)
                        if (codes[static_cast<std::size_t>(col)] & kWrong) {
                            painter.drawEllipse(CentreOf(layout, o, m, col, row), radius, radius);
                            ++rings;
                        }
                }
            }
        },
        o.window);
    return rings;
}

} // namespace drawing

#include "ReportCharts.h"

#include "Map.h"
#include "analysis/StudyFigures.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace drawing {

using analysis::Percent;

namespace {

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Parts that change from run to run of the same study (times, the machine's state, the command

QFont ChartFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

constexpr int kChartWidth = 630;

// Qt's SVG holds a group for every state change of the painter, most of them empty, each naming
// the painter's font, which only its text uses (and every text names its own), and attributes
// that say what SVG assumes anyway. Without them a chart is a fifth of the size and the same.
std::string Compact(const std::string& svg)
{
    auto withoutAssumed = [](std::string tag) {
        for (const std::string_view assumed : {" transform=\"matrix(1,0,0,1,0,0)\"", " stroke-opacity=\"1\"",
                                               " fill-opacity=\"1\"", " vector-effect=\"none\""})
            for (std::size_t at; (at = tag.find(assumed)) != std::string::npos;)
                tag.erase(at, assumed.size());
        return tag;
    };
    auto withoutFont = [](std::string tag) {
        for (const std::string_view name :
             {"font-family=\"", "font-size=\"", "font-weight=\"", "font-style=\""})
            if (const std::size_t at = tag.find(name); at != std::string::npos) {
                const std::size_t end = tag.find('"', at + name.size());
                std::size_t from = at;
                while (from > 0 && (tag[from - 1] == ' ' || tag[from - 1] == '\n'))
                    --from;
                tag.erase(from, end + 1 - from);
            }
        return tag;
    };
    std::string out;
    out.reserve(svg.size() / 4);
    for (std::size_t at = 0; at < svg.size();) {
        const std::size_t tag = svg.find('<', at);
        if (tag == std::string::npos) {
            out.append(svg, at, std::string::npos);
            break;
        }
        out.append(svg, at, tag - at);
        const std::size_t end = svg.find('>', tag);
        if (end == std::string::npos)
            throw std::runtime_error("the chart's SVG is cut short");
        std::string element = svg.substr(tag, end + 1 - tag);
        at = end + 1;
        if (!element.starts_with("</"))
            element = withoutAssumed(element);
        if (element.starts_with("<g "))
            element = withoutFont(element);
        if (element.starts_with("<g ")) {
            // An empty group goes, with the space after it.
            std::size_t next = svg.find_first_not_of(" \n", at);
            if (next != std::string::npos && svg.compare(next, 4, "</g>") == 0) {
                at = svg.find_first_not_of(" \n", next + 4);
                if (at == std::string::npos)
                    at = svg.size();
                continue;
            }
        }
        if (element == "<defs>") {
            // Nothing is defined: no gradients, no patterns.
            const std::size_t next = svg.find_first_not_of(" \n", at);
            if (next != std::string::npos && svg.compare(next, 7, "</defs>") == 0) {
                at = next + 7;
                continue;
            }
        }
        out += element;
    }
    return out;
}

// The chart drawn by Qt Charts into an SVG element for the page, `width` x `height` pixels.
std::string ChartSvg(QChart* chart, int width, int height, const QString& title)
{
    QGraphicsScene scene; // owns the chart from here
    scene.addItem(chart);
    chart->setGeometry(0, 0, width, height);
    chart->layout()->activate();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setResolution(96);
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("drawn by trilab-cli with Qt Charts"));
        QPainter painter(&svg);
        scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    }
    std::string text = bytes.toStdString();
    // The page holds it inline: no XML declaration, the size in pixels, and the HTML parser
    // supplies the SVG namespace.
    const std::size_t start = text.find("<svg");
    const std::size_t end = text.find('>', start);
    if (start == std::string::npos || end == std::string::npos)
        throw std::runtime_error("the chart could not be drawn as SVG");
    text.replace(0, end + 1,
                 "<svg width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                     "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
                     "\" role=\"img\">");
    // Fonts with Liberation Sans's widths where it is missing.
    const std::string family = "font-family=\"Liberation Sans\"";
    for (std::size_t at = 0; (at = text.find(family, at)) != std::string::npos;) {
        const std::string fallback = "font-family=\"Liberation Sans, Arial, Helvetica, sans-serif\"";
        text.replace(at, family.size(), fallback);
        at += fallback.size();
    }
    text = Compact(text);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

void StyleChart(QChart& chart, const QString& title)
{
    chart.setTitle(title);
    chart.setTitleFont(ChartFont(14, true));
    chart.setBackgroundRoundness(0);
    chart.setDropShadowEnabled(false);
    chart.setBackgroundBrush(Qt::white);
    chart.setMargins(QMargins(6, 4, 10, 4));
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.legend()->setFont(ChartFont(12));
    chart.legend()->setAlignment(Qt::AlignBottom);
}

void StyleAxis(QAbstractAxis& axis, const QString& title = {})
{
    axis.setLabelsFont(ChartFont(12));
    axis.setLabelsColor(Qt::black);
    axis.setTitleFont(ChartFont(12));
    axis.setTitleText(title);
    axis.setGridLinePen(QPen(QColor(0xd8, 0xd8, 0xd8), 1));
    axis.setLinePen(QPen(QColor(0x80, 0x80, 0x80), 1));
}

// The families by shape and shade of grey: every hue on the page means one kind of answer.
struct FamilyStyle {
    QColor colour;
    QScatterSeries::MarkerShape shape;
    QString name;
};

FamilyStyle StyleOf(analysis::Family family)
{
    switch (family) {
    case analysis::Family::Test:
        return {QColor(0x33, 0x33, 0x33), QScatterSeries::MarkerShapeCircle,
                QStringLiteral("the four tests")};
    case analysis::Family::Exact:
        return {QColor(0x00, 0x00, 0x00), QScatterSeries::MarkerShapeRotatedRectangle,
                QStringLiteral("the exact answer")};
    case analysis::Family::Peer:
        return {QColor(0x77, 0x77, 0x77), QScatterSeries::MarkerShapeTriangle,
                QStringLiteral("other methods")};
    case analysis::Family::Baseline: // drawn as a line, not a marker
        break;
    }
    return {Qt::black, QScatterSeries::MarkerShapeCircle, {}};
}

int ChartHeight(std::size_t methods)
{
    return 120 + 26 * static_cast<int>(methods);
}

// A tidy end for an axis at or above `value`: 1, 2, 2.5 or 5 times a power of ten.
double NiceCeiling(double value)
{
    if (value <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= value * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

// Each wrong-answer count's colour, the maps' for the same thing.
QColor ColourOf(const analysis::StudyCountColumn& column)
{
    const std::string_view key = column.key;
    return key == "rounding"            ? colors::kDisagrees
           : key == "boundary_misses"   ? colors::kBoundary
           : key == "division_by_zero"  ? colors::kDivisionByZero
           : key == "invalid_operation" ? colors::kInvalidOperation
                                        : colors::kLibraryError;
}

// Every point but the right ones: wrong answers, errors, and inputs the conversion moved.
std::int64_t NotRight(const analysis::StudyCounts& c)
{
    return c.answers.Points() - c.right;
}

double Share(std::int64_t part, std::int64_t whole)
{
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

} // namespace

TimeAxis TimeAxisFor(const analysis::StudyResult& result)
{
    double low = 0, high = 0;
    for (const analysis::StudyBlock& block : result.blocks)
        for (const analysis::StudyRow* row : analysis::ShownRows(block)) // the loop's line too
            if (row->timedChecks > 0 && row->cpuNs.ciLow > 0) {
                low = low == 0 ? row->cpuNs.ciLow : std::min(low, row->cpuNs.ciLow);
                high = std::max(high, row->cpuNs.ciHigh);
            }
    TimeAxis axis;
    if (high <= 0)
        return axis;
    // Methods more than ten times apart share a logarithmic axis, in powers of two.
    axis.logarithmic = high > 10 * low;
    if (axis.logarithmic) {
        axis.low = std::exp2(std::floor(std::log2(low)));
        axis.high = std::exp2(std::ceil(std::log2(high)));
    } else {
        const double step = std::pow(10.0, std::floor(std::log10(high)));
        axis.high = std::ceil(high * 1.05 / (step / 2)) * (step / 2);
    }
    return axis;
}

// The times' axis: logarithmic where the times span much, else linear.
QAbstractAxis* TimeValueAxis(const TimeAxis& range)
{
    QAbstractAxis* x = nullptr;
    if (range.logarithmic) {
        auto* log = new QLogValueAxis;
        log->setBase(2);
        log->setLabelFormat(QStringLiteral("%g"));
        log->setMinorTickCount(0);
        log->setRange(range.low, range.high);
        x = log;
    } else {
        auto* linear = new QValueAxis;
        linear->setLabelFormat(QStringLiteral("%g"));
        linear->setTickCount(6);
        linear->setRange(range.low, range.high);
        x = linear;
    }
    StyleAxis(*x, range.logarithmic ? QStringLiteral("ns of thread CPU time per check (logarithmic)")
                                    : QStringLiteral("ns of thread CPU time per check"));
    return x;
}

// A series of medians for each family the block has, each with its family's mark.
std::map<analysis::Family, QScatterSeries*> MedianSeries(const analysis::StudyBlock& block)
{
    std::map<analysis::Family, QScatterSeries*> medians;
    for (const analysis::Family family :
         {analysis::Family::Test, analysis::Family::Exact, analysis::Family::Peer}) {
        if (std::none_of(block.rows.begin(), block.rows.end(),
                         [&](const analysis::StudyRow& r) { return r.method->family == family; }))
            continue;
        const FamilyStyle style = StyleOf(family);
        auto* series = new QScatterSeries;
        series->setName(style.name);
        series->setMarkerShape(style.shape);
        series->setMarkerSize(11);
        series->setColor(style.colour);
        series->setBorderColor(style.colour);
        medians[family] = series;
    }
    return medians;
}

// Each method a row, top to bottom in the order given: its median as a dot, its 95% interval
// as a bar through it.
std::string SpeedChart(const analysis::StudyBlock& block, const TimeAxis& range)
{
    auto* chart = new QChart;
    StyleChart(*chart, QStringLiteral("ns per check: median and 95% interval"));
    chart->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries);
    QAbstractAxis* x = TimeValueAxis(range);
    auto* y = new QCategoryAxis;
    StyleAxis(*y);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const auto rows = static_cast<int>(block.rows.size());
    y->setRange(-0.6, rows - 0.4);
    y->setStartValue(-0.6);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    std::map<analysis::Family, QScatterSeries*> medians = MedianSeries(block);
    for (int i = rows - 1; i >= 0; --i) {
        const analysis::StudyRow& row = block.rows[static_cast<std::size_t>(i)];
        const double at = rows - 1 - i;
        QString label = Q(row.method->name);
        if (row.timedChecks == 0)
            label += QStringLiteral(" (not timed)");
        y->append(label, at);
        if (row.timedChecks == 0)
            continue;
        auto* interval = new QLineSeries;
        interval->append(row.cpuNs.ciLow, at);
        interval->append(row.cpuNs.ciHigh, at);
        interval->setPen(QPen(QColor(0xb4, 0xb4, 0xb4), 4, Qt::SolidLine, Qt::FlatCap));
        chart->addSeries(interval);
        interval->attachAxis(x);
        interval->attachAxis(y);
        for (QLegendMarker* marker : chart->legend()->markers(interval))
            marker->setVisible(false);
        medians[row.method->family]->append(row.cpuNs.median, at);
    }
    // The loop alone, as a line across every row: what any method's time is measured against.
    if (block.loop.timedChecks > 0) {
        auto* loop = new QLineSeries;
        loop->setName(QStringLiteral("the loop alone, ") + Q(analysis::Ns(block.loop.cpuNs.median)) +
                      QStringLiteral(" ns"));
        loop->append(block.loop.cpuNs.median, -0.6);
        loop->append(block.loop.cpuNs.median, rows - 0.4);
        loop->setPen(QPen(QColor(0x55, 0x55, 0x55), 1.5, Qt::DashLine));
        chart->addSeries(loop);
        loop->attachAxis(x);
        loop->attachAxis(y);
    }
    for (const auto& [family, series] : medians) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    return ChartSvg(chart, kChartWidth, ChartHeight(block.rows.size()),
                    Q(block.inputClass->name) + QStringLiteral(": ns per check of each method"));
}

// Each method a bar, top to bottom in the order given: the share of all the class's points it did
// not get right, by kind, the points the conversion to float moved among them, so that the bar
// and the table's "right" add up to the whole.
std::string WrongChart(const analysis::StudyBlock& block)
{
    auto* chart = new QChart;
    StyleChart(*chart, QStringLiteral("not right: wrong answers, errors and moved inputs"));
    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.7);
    double most = 0;
    std::int64_t points = 0;
    for (const analysis::StudyRow& row : block.rows) {
        points = std::max(points, row.counts.answers.Points());
        most = std::max(most, Share(NotRight(row.counts), row.counts.answers.Points()));
    }
    auto addSet = [&](std::string_view label, const QColor& colour, auto count) {
        auto* set = new QBarSet(Q(label));
        set->setColor(colour);
        set->setBorderColor(colour);
        for (auto row = block.rows.rbegin(); row != block.rows.rend(); ++row)
            set->append(Share(count(row->counts), row->counts.answers.Points()));
        series->append(set);
    };
    for (const analysis::StudyCountColumn& kind : analysis::StudyCountColumns())
        addSet(kind.label, ColourOf(kind), kind.count);
    addSet("input rounding", colors::kInputRounding,
           [](const analysis::StudyCounts& c) { return c.inputRounding; });
    chart->addSeries(series);
    // Each label with its total, which a bar too short to see still has.
    auto* y = new QBarCategoryAxis;
    for (auto row = block.rows.rbegin(); row != block.rows.rend(); ++row)
        y->append(Q(std::string(row->method->name) + " " +
                    Percent(NotRight(row->counts), row->counts.answers.Points())));
    StyleAxis(*y);
    y->setGridLineVisible(false);
    auto* x = new QValueAxis;
    x->setRange(0, NiceCeiling(most));
    x->setTickCount(6);
    x->setLabelFormat(QStringLiteral("%g"));
    const QString denominator = QStringLiteral("share of all %1 points of the class, %").arg(points);
    StyleAxis(*x, most == 0 ? denominator + QStringLiteral(": every one right") : denominator);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return ChartSvg(chart, kChartWidth, ChartHeight(block.rows.size()),
                    Q(block.inputClass->name) + QStringLiteral(": points each method does not get right"));
}

} // namespace drawing

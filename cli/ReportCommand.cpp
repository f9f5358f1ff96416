// trilab-cli report: a study's speed and wrong answers as charts, the maps of one triangle and
// the conditions of the run, in one HTML file that needs nothing beyond itself.

#include "Command.h"
#include "Offscreen.h"
#include "OutputFile.h"
#include "Progress.h"
#include "StudyArgs.h"
#include "EnvironmentJson.h"
#include "analysis/Environment.h"
#include "analysis/Map.h"
#include "analysis/Study.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalStackedBarSeries>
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
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

// The triangle the README's examples use, with an edge point, a vertex row and a clockwise turn.
const std::vector<std::string> kDefaultTriangle = {"10", "10", "200", "50", "60", "180"};

// About this many pixels a map panel, so that three fit in a row of the page.
constexpr double kPanelTarget = 400;

struct ReportArgs {
    StudyArgs study;
    std::vector<std::string> triangle;
    std::optional<std::string> output;
};

struct ReportOptions {
    analysis::StudyOptions study;
    analysis::MapOptions map;
};

ReportOptions Options(const ReportArgs& a)
{
    ReportOptions o;
    o.study = StudyOptionsFrom(a.study);
    analysis::MapOptions& m = o.map;
    m.triangle = Coordinates<6>(a.triangle.empty() ? kDefaultTriangle : a.triangle, "--triangle");
    m.methods = o.study.methods;
    m.threads = o.study.threads;
    const PlaneWindow window = WindowAround(m.triangle);
    const std::int64_t longest = std::max(window.width, window.height);
    if (longest > analysis::kMaxPanelPixels)
        throw UsageError("--triangle: the map around it would be " + std::to_string(window.width) + "x" +
                         std::to_string(window.height) + " points, more than " +
                         std::to_string(analysis::kMaxPanelPixels) +
                         " each way at one pixel a point; choose a smaller triangle, or draw it with map");
    m.originX = static_cast<std::int32_t>(window.originX);
    m.originY = static_cast<std::int32_t>(window.originY);
    m.width = static_cast<std::int32_t>(window.width);
    m.height = static_cast<std::int32_t>(window.height);
    m.zoom = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::llround(kPanelTarget / static_cast<double>(longest)), 1, 16));
    return o;
}

// The command line that writes this very report again.
std::string CommandLine(const ReportOptions& o, const std::string& output)
{
    std::string line = "trilab-cli report --triangle";
    for (const std::int32_t c : o.map.triangle)
        line += " " + std::to_string(c);
    return line + StudyOptionsText(o.study) + " -o " + ShellQuoted(output);
}

std::string Html(std::string_view text)
{
    std::string out;
    for (const char c : text)
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    return out;
}

QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Parts that change from run to run of the same study (times, the machine's state, the command
// line as given) are marked, so that a comparison of two reports can leave them out.
std::string Varies(const std::string& html)
{
    return "<!--varies-->" + html + "<!--/varies-->";
}

// The fonts of the charts: named, so that the drawing does not depend on the machine's default,
// and one that the page's own text falls back to by the same widths.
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

QColor FamilyColour(analysis::Family family)
{
    switch (family) {
    case analysis::Family::Test:
        return QColor(0x1f, 0x5f, 0xb0);
    case analysis::Family::Exact:
        return QColor(0x1e, 0x8a, 0x3c);
    case analysis::Family::Peer:
        return QColor(0xc0, 0x5a, 0x00);
    }
    return Qt::black;
}

QString FamilyName(analysis::Family family)
{
    switch (family) {
    case analysis::Family::Test:
        return QStringLiteral("the four tests");
    case analysis::Family::Exact:
        return QStringLiteral("the exact answer");
    case analysis::Family::Peer:
        return QStringLiteral("other methods");
    }
    return {};
}

int ChartHeight(std::size_t methods)
{
    return 120 + 26 * static_cast<int>(methods);
}

// The range of the time axis, the same for every class so that the charts compare.
struct TimeAxis {
    bool logarithmic = false;
    double low = 0, high = 1;
};

TimeAxis TimeAxisFor(const analysis::StudyResult& result)
{
    double low = 0, high = 0;
    for (const analysis::StudyBlock& block : result.blocks)
        for (const analysis::StudyRow& row : block.rows)
            if (row.timedChecks > 0 && row.cpuNs.ciLow > 0) {
                low = low == 0 ? row.cpuNs.ciLow : std::min(low, row.cpuNs.ciLow);
                high = std::max(high, row.cpuNs.ciHigh);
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

// Each method a row, top to bottom in the order given: its median as a dot, its 95% interval
// as a bar through it.
std::string SpeedChart(const analysis::StudyBlock& block, const TimeAxis& range)
{
    auto* chart = new QChart;
    StyleChart(*chart, QStringLiteral("ns per check: median and 95% interval"));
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
    auto* y = new QCategoryAxis;
    StyleAxis(*y);
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const auto rows = static_cast<int>(block.rows.size());
    y->setRange(-0.6, rows - 0.4);
    y->setStartValue(-0.6);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    std::map<analysis::Family, QScatterSeries*> medians;
    for (const analysis::Family family :
         {analysis::Family::Test, analysis::Family::Exact, analysis::Family::Peer}) {
        if (std::none_of(block.rows.begin(), block.rows.end(),
                         [&](const analysis::StudyRow& r) { return r.method->family == family; }))
            continue;
        auto* series = new QScatterSeries;
        series->setName(FamilyName(family));
        series->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        series->setMarkerSize(10);
        series->setColor(FamilyColour(family));
        series->setBorderColor(FamilyColour(family).darker(140));
        medians[family] = series;
    }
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
        interval->setPen(QPen(FamilyColour(row.method->family).lighter(130), 4, Qt::SolidLine, Qt::FlatCap));
        chart->addSeries(interval);
        interval->attachAxis(x);
        interval->attachAxis(y);
        for (QLegendMarker* marker : chart->legend()->markers(interval))
            marker->setVisible(false);
        medians[row.method->family]->append(row.cpuNs.median, at);
    }
    for (const auto& [family, series] : medians) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    return ChartSvg(chart, kChartWidth, ChartHeight(block.rows.size()),
                    Q(block.inputClass->name) + QStringLiteral(": ns per check of each method"));
}

struct WrongKind {
    const char* name;
    QColor colour;
    std::int64_t (*count)(const analysis::StudyCounts&);
};

const WrongKind kWrongKinds[] = {
    {"rounding", analysis::colors::kDisagrees, [](const analysis::StudyCounts& c) { return c.rounding; }},
    {"boundary", analysis::colors::kBoundary, [](const analysis::StudyCounts& c) { return c.boundary; }},
    {"division by zero", analysis::colors::kDivisionByZero,
     [](const analysis::StudyCounts& c) { return c.answers[analysis::Answer::DivisionByZero]; }},
    {"invalid operation", analysis::colors::kInvalidOperation,
     [](const analysis::StudyCounts& c) { return c.answers[analysis::Answer::InvalidOperation]; }},
    {"library error", analysis::colors::kLibraryError,
     [](const analysis::StudyCounts& c) { return c.answers[analysis::Answer::LibraryError]; }},
};

double Share(std::int64_t part, std::int64_t whole)
{
    return whole == 0 ? 0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// Each method a bar, top to bottom in the order given: the share of the class's points it got
// wrong or failed on, by kind.
std::string WrongChart(const analysis::StudyBlock& block)
{
    auto* chart = new QChart;
    StyleChart(*chart, QStringLiteral("wrong answers and errors, share of the points"));
    auto* series = new QHorizontalStackedBarSeries;
    series->setBarWidth(0.7);
    double most = 0;
    for (const analysis::StudyRow& row : block.rows) {
        double sum = 0;
        for (const WrongKind& kind : kWrongKinds)
            sum += Share(kind.count(row.counts), row.counts.answers.Points());
        most = std::max(most, sum);
    }
    for (const WrongKind& kind : kWrongKinds) {
        auto* set = new QBarSet(QString::fromLatin1(kind.name));
        set->setColor(kind.colour);
        set->setBorderColor(kind.colour);
        for (auto row = block.rows.rbegin(); row != block.rows.rend(); ++row)
            set->append(Share(kind.count(row->counts), row->counts.answers.Points()));
        series->append(set);
    }
    chart->addSeries(series);
    // Each label with its total, which a bar too short to see still has.
    auto* y = new QBarCategoryAxis;
    for (auto row = block.rows.rbegin(); row != block.rows.rend(); ++row) {
        std::int64_t wrong = 0;
        for (const WrongKind& kind : kWrongKinds)
            wrong += kind.count(row->counts);
        y->append(Q(std::string(row->method->name) + " " + Percent(wrong, row->counts.answers.Points())));
    }
    StyleAxis(*y);
    y->setGridLineVisible(false);
    auto* x = new QValueAxis;
    x->setRange(0, NiceCeiling(most));
    x->setTickCount(6);
    x->setLabelFormat(QStringLiteral("%g"));
    StyleAxis(*x, most == 0 ? QStringLiteral("% of the class's points: none wrong")
                            : QStringLiteral("% of the class's points"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return ChartSvg(chart, kChartWidth, ChartHeight(block.rows.size()),
                    Q(block.inputClass->name) + QStringLiteral(": wrong answers of each method"));
}

std::string Cell(const std::string& text, const char* kind = nullptr)
{
    return std::string("<td class=\"num\"") + (kind ? std::string(" data-count=\"") + kind + "\"" : "") +
           ">" + Html(text) + "</td>";
}

std::string CountsTable(const analysis::StudyBlock& block)
{
    std::ostringstream out;
    out << "<table class=\"counts\" data-class=\"" << Html(block.inputClass->name) << "\">\n"
        << "<thead><tr><th>method</th><th>ns</th><th>95% interval</th><th>right</th><th>rounding</th>"
           "<th>boundary</th><th>div/0</th><th>invalid</th><th>library</th><th>input</th><th>order</th>"
           "<th>points</th></tr></thead>\n<tbody>\n";
    for (const analysis::StudyRow& row : block.rows) {
        const analysis::Method& m = *row.method;
        const analysis::StudyCounts& c = row.counts;
        const bool timed = row.timedChecks > 0;
        out << "<tr data-method=\"" << Html(m.name) << "\"><th scope=\"row\">" << Html(m.name)
            << (m.boundary == analysis::Boundary::Open ? "*" : "") << "</th>"
            << Varies(Cell(timed ? Ns(row.cpuNs.median) : "-"))
            << Varies(Cell(timed ? Ns(row.cpuNs.ciLow) + "-" + Ns(row.cpuNs.ciHigh) : "-"))
            << Cell(Percent(c.right, Judged(c))) << Cell(std::to_string(c.rounding), "rounding")
            << Cell(std::to_string(c.boundary), "boundary")
            << Cell(std::to_string(c.answers[analysis::Answer::DivisionByZero]), "division_by_zero")
            << Cell(std::to_string(c.answers[analysis::Answer::InvalidOperation]), "invalid_operation")
            << Cell(std::to_string(c.answers[analysis::Answer::LibraryError]), "library_error")
            << Cell(m.input == analysis::Input::Float ? std::to_string(c.inputRounding) : "-",
                    "input_rounding")
            << Cell(Percent(c.orderInconsistent, c.answers.Points()))
            << Cell(std::to_string(c.answers.Points()), "points") << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
    return out.str();
}

std::string PngDataUrl(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("the map could not be encoded as PNG");
    return "data:image/png;base64," + png.toBase64().toStdString();
}

std::string Swatch(const QColor& colour)
{
    return "<span class=\"swatch\" style=\"background:" + colour.name().toStdString() + "\"></span>";
}

std::string MapSection(const analysis::MapOptions& o)
{
    analysis::MapCounts counts;
    const QImage image = analysis::RenderMap(o, &counts);
    const analysis::MapLayout layout = analysis::LayoutFor(o);
    std::ostringstream out;
    out << "<section id=\"maps\">\n<h2>Maps of " << Html(analysis::TriangleText(o.triangle)) << "</h2>\n"
        << "<p>Each point of the window from (" << o.originX << "," << o.originY << ") to ("
        << std::int64_t{o.originX} + o.width - 1 << "," << std::int64_t{o.originY} + o.height - 1 << "), "
        << o.zoom << " pixel" << (o.zoom == 1 ? "" : "s")
        << " a point each way, in the colour of what the method answers there; the exact boundary is drawn "
           "over them, and a red mark is an answer the exact one contradicts under the method's boundary "
           "rule.</p>\n<p class=\"legend\">";
    const std::pair<QColor, const char*> legend[] = {
        {analysis::colors::kInside, "inside"},
        {analysis::colors::kOutside, "outside"},
        {analysis::colors::kDivisionByZero, "division by zero"},
        {analysis::colors::kInvalidOperation, "invalid operation"},
        {analysis::colors::kLibraryError, "library error"},
        {analysis::colors::kDisagrees, "disagrees with exact"},
        {analysis::colors::kBoundary, "exact boundary"}};
    for (const auto& [colour, name] : legend)
        out << "<span class=\"key\">" << Swatch(colour) << name << "</span> ";
    out << "</p>\n<div class=\"maps\">\n";
    for (std::size_t i = 0; i < o.methods.size(); ++i) {
        const analysis::Method& m = *o.methods[i];
        const analysis::MapPanelCounts& c = counts.panels.at(i);
        const QImage panel = image.copy(QRect(layout.panelOrigin[i], layout.panel));
        out << "<figure class=\"map chart\" data-method=\"" << Html(m.name) << "\">\n"
            << "<figcaption><b>" << Html(m.name) << "</b> " << Html(m.caption)
            << (m.boundary == analysis::Boundary::Open ? " (the boundary is outside)" : "")
            << "</figcaption>\n"
            << "<img src=\"" << PngDataUrl(panel) << "\" width=\"" << layout.panel.width() << "\" height=\""
            << layout.panel.height() << "\" alt=\"" << Html(m.name) << ": where it says inside\">\n"
            << "<table class=\"map-counts\">";
        struct Row {
            const char* name;
            const char* key; // as study's tables name their counts
            std::int64_t count;
        };
        const Row rows[] = {{"inside", "inside", c.inside},
                            {"outside", "outside", c.outside},
                            {"division by zero", "division_by_zero", c.divisionByZero},
                            {"invalid operation", "invalid_operation", c.invalidOperation},
                            {"library error", "library_error", c.libraryError},
                            {"disagrees with exact", "disagrees", c.disagrees}};
        for (const Row& row : rows)
            out << "<tr><th scope=\"row\">" << row.name << "</th>" << Cell(std::to_string(row.count), row.key)
                << "</tr>";
        out << "</table>\n</figure>\n";
    }
    out << "</div>\n</section>\n";
    return out.str();
}

// Every field of the environment, as its JSON names it.
void EnvironmentRows(const nlohmann::json& json, const std::string& prefix, std::ostringstream& out)
{
    for (const auto& [key, value] : json.items()) {
        const std::string name = prefix.empty() ? key : prefix + "." + key;
        if (value.is_object()) {
            EnvironmentRows(value, name, out);
            continue;
        }
        std::string text;
        if (value.is_null())
            text = "none";
        else if (value.is_string())
            text = value.get<std::string>();
        else if (value.is_array())
            for (const nlohmann::json& item : value)
                text +=
                    (text.empty() ? "" : ", ") + (item.is_string() ? item.get<std::string>() : item.dump());
        else
            text = value.dump();
        out << "<tr><th scope=\"row\">" << Html(name) << "</th><td>" << Html(text) << "</td></tr>\n";
    }
}

constexpr const char* kStyle = R"(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; background: #fff; color: #111;
  font: 15px/1.45 "Liberation Sans", Arial, Helvetica, sans-serif; }
main { max-width: 1300px; margin: 0 auto; padding: 12px 20px 40px; }
h1 { font-size: 26px; margin: 8px 0 4px; }
h2 { font-size: 21px; margin: 28px 0 8px; border-bottom: 1px solid #bbb; padding-bottom: 2px; }
h3 { font-size: 17px; margin: 22px 0 6px; }
p { margin: 6px 0; max-width: 75em; }
code, pre { font-family: "Liberation Mono", "Courier New", monospace; font-size: 13px; }
pre { white-space: pre-wrap; overflow-wrap: anywhere; background: #f4f4f4; border: 1px solid #ddd;
  padding: 8px 10px; }
nav ul { margin: 4px 0; padding-left: 20px; columns: 2; }
.pair { display: grid; grid-template-columns: repeat(auto-fit, minmax(min(100%, 520px), 1fr)); gap: 12px; }
figure { margin: 0; }
figure.chart svg { display: block; width: 100%; height: auto; border: 1px solid #e2e2e2; }
table { border-collapse: collapse; font-size: 13px; margin: 8px 0; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
thead th { background: #eee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.environment td { overflow-wrap: anywhere; }
table.environment { width: 100%; table-layout: fixed; }
table.environment th { width: 19em; overflow-wrap: anywhere; }
.maps { display: grid; gap: 14px; grid-template-columns: repeat(auto-fill, minmax(min(100%, 380px), 1fr)); }
.maps img { display: block; max-width: 100%; height: auto; border: 1px solid #ccc; }
.maps figcaption { font-size: 14px; margin-bottom: 4px; }
table.map-counts { font-size: 12px; margin-top: 4px; }
.legend .key { margin-right: 14px; white-space: nowrap; }
.swatch { display: inline-block; width: 13px; height: 13px; border: 1px solid #333; margin-right: 5px;
  vertical-align: -2px; print-color-adjust: exact; -webkit-print-color-adjust: exact; }
.note { color: #7a3b00; }
@media print {
  @page { size: landscape; margin: 12mm; }
  body { font-size: 10pt; }
  main { max-width: none; padding: 0; }
  nav { display: none; }
  pre, thead th { background: none; }
  h2, h3 { break-after: avoid; }
  .class-block, figure, table, pre { break-inside: avoid; }
  .pair { grid-template-columns: 1fr 1fr; }
  table { font-size: 8pt; }
  .maps { grid-template-columns: repeat(4, 1fr); }
  .maps img, figure.chart svg, .swatch { print-color-adjust: exact; -webkit-print-color-adjust: exact; }
}
)";

std::string Report(const ReportOptions& o, const analysis::StudyResult& result,
                   const analysis::Environment& environment, const std::string& commandLine)
{
    const analysis::StudyOptions& s = o.study;
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
           "style-src 'unsafe-inline'\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<meta name=\"generator\" content=\"trilab-cli " << TRILAB_VERSION << "\">\n"
        << "<title>trilab report: " << Html(analysis::TriangleText(o.map.triangle)) << ", seed " << s.seed
        << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<main>\n"
        << "<h1>trilab report</h1>\n"
        << "<p>Every method on " << s.classes.size() << " class" << (s.classes.size() == 1 ? "" : "es")
        << " of input: " << s.cases << " cases of " << analysis::kPointsPerCase << " points a class, seed "
        << s.seed << ", each answer judged against the exact one; times over the first "
        << std::min(s.timedCases, s.cases) << " cases of each class, " << s.repetitions
        << " samples. Then where each method says inside for one triangle, and the conditions of the "
           "run.</p>\n";
    if (result.cpuShare < 0.9)
        out << Varies("<p class=\"note\">The timing thread had " +
                      std::to_string(std::lround(result.cpuShare * 100)) +
                      "% of a CPU: the machine was busy; the ratios of the times hold better than the "
                      "times.</p>\n");
    out << "<nav><ul>\n";
    for (const analysis::StudyBlock& block : result.blocks)
        out << "<li><a href=\"#class-" << Html(block.inputClass->name) << "\">"
            << Html(block.inputClass->name) << "</a>: " << Html(block.inputClass->description) << "</li>\n";
    out << "<li><a href=\"#maps\">maps</a></li>\n<li><a href=\"#environment\">environment</a> and "
           "<a href=\"#command\">command line</a></li>\n</ul></nav>\n";

    out << "<section id=\"study\">\n<h2>Speed and wrong answers by class of input</h2>\n"
        << "<p>Left: thread CPU time per check, the median of the samples (dot) and its 95% confidence "
           "interval (bar), on one scale for every class; each check converts its integers afresh and calls "
           "the method through a pointer, as the window's loop does. Right: the share of the class's points "
           "each method gets wrong or fails on: <b>rounding</b> (wrong inside or outside), <b>boundary</b> "
           "(wrong on an edge or at a vertex: its boundary rule not followed), and the errors raised instead "
           "of an answer. The table gives the counts: <b>right</b> is the share of the points judged (all "
           "but errors and input), <b>input</b> the float inputs whose exact class the conversion changed "
           "(not judged), <b>order</b> the share of points whose answer changes when the vertices are "
           "rotated or reversed; * marks an open boundary (an edge is outside).</p>\n";
    const TimeAxis timeAxis = TimeAxisFor(result);
    for (const analysis::StudyBlock& block : result.blocks) {
        out << "<section class=\"class-block\" id=\"class-" << Html(block.inputClass->name) << "\">\n<h3>"
            << Html(block.inputClass->name) << ": " << Html(block.inputClass->description) << "</h3>\n"
            << "<div class=\"pair\">\n"
            << Varies("<figure class=\"chart speed\" data-class=\"" + Html(block.inputClass->name) + "\">" +
                      SpeedChart(block, timeAxis) + "</figure>\n")
            << "<figure class=\"chart wrong\" data-class=\"" << Html(block.inputClass->name) << "\">"
            << WrongChart(block) << "</figure>\n</div>\n"
            << CountsTable(block) << "</section>\n";
    }
    out << "</section>\n";

    out << MapSection(o.map);

    std::ostringstream environmentRows;
    EnvironmentRows(EnvironmentJson(environment), "", environmentRows);
    std::string warnings;
    for (const std::string& warning : analysis::EnvironmentWarnings(environment))
        warnings += "<li>" + Html(warning) + "</li>\n";
    out << "<section id=\"environment\">\n<h2>Environment</h2>\n"
        << "<p>The conditions the times were taken under, as study's JSON records them.</p>\n"
        << Varies("<table class=\"environment\">\n<tbody>\n<tr><th scope=\"row\">trilab_version</th><td>" +
                  std::string(TRILAB_VERSION) + "</td></tr>\n" + environmentRows.str() +
                  "</tbody>\n</table>\n" +
                  (warnings.empty() ? "" : "<ul class=\"warnings\">\n" + warnings + "</ul>\n"))
        << "</section>\n";
    out << "<section id=\"command\">\n<h2>Command line</h2>\n<p>This report, again (the times will "
           "differ):</p>\n"
        << Varies("<pre><code>" + Html(commandLine) + "</code></pre>\n") << "</section>\n";
    out << "</main>\n</body>\n</html>\n";
    return out.str();
}

int Run(const ReportArgs& a, Streams io)
{
    const ReportOptions options = Options(a);
    OutputFile target(*a.output, io);
    const OffscreenGui gui(OffscreenGui::Toolkit::Widgets);
    analysis::StudyResult result;
    {
        Progress progress(io.err, io.errIsTerminal, "report", analysis::StudyUnits(options.study));
        result = analysis::RunStudy(options.study, [&progress](std::int64_t done) { progress.Add(done); });
    }
    const analysis::Environment environment =
        analysis::CurrentEnvironment(result.cpuShare, result.x87ControlWord);
    const std::string html = Report(options, result, environment, CommandLine(options, *a.output));
    target.Write(html, io.out);
    if (!target.SharesStdout())
        io.out << Quoted(*a.output) << ": " << html.size() << " bytes, " << options.study.classes.size()
               << (options.study.classes.size() == 1 ? " class x " : " classes x ")
               << options.study.methods.size() << (options.study.methods.size() == 1 ? " method" : " methods")
               << ", maps of " << analysis::TriangleText(options.map.triangle) << "\n";
    return kExitOk;
}

} // namespace

CommandRun AddReportCommand(CLI::App& app)
{
    auto a = std::make_shared<ReportArgs>();
    CLI::App* report = app.add_subcommand(
        "report",
        "One HTML page that needs nothing else: study's speed and wrong answers as charts, the maps "
        "of one triangle, and the conditions of the run");
    report->add_option("-o,--output", a->output, "The HTML file to write, or - for standard output")
        ->type_name("FILE")
        ->required();
    report
        ->add_option("--triangle", a->triangle,
                     "X1 Y1 X2 Y2 X3 Y3: the triangle of the maps (default: 10 10 200 50 60 180)")
        ->type_name("INT")
        ->expected(6);
    AddStudyOptions(*report, a->study);
    report->footer(StudyBounds() +
                   " The maps are drawn at 1 to 16 pixels a point, the triangle with a margin at most 4096 "
                   "points each way. At the defaults a report takes a few seconds on two cores.");
    return [a](Streams io) { return Run(*a, io); };
}

} // namespace cli

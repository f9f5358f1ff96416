// report's page: a study's speed and wrong answers as charts, the maps of one triangle and the
// conditions of the run, in one HTML file that needs nothing beyond itself.

#include "Report.h"

#include "Map.h"
#include "ReportCharts.h"
#include "ReportStyle.h"
#include "analysis/StudyFigures.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace drawing {

using analysis::Judged;
using analysis::Ns;
using analysis::Percent;

namespace {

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

// Parts that change from run to run of the same study (times, the machine's state, the command
// line as given) are marked, so that a comparison of two reports can leave them out.
std::string Varies(const std::string& html)
{
    return "<!--varies-->" + html + "<!--/varies-->";
}

// The fonts of the charts: named, so that the drawing does not depend on the machine's default,

std::string Cell(const std::string& text, const char* kind = nullptr)
{
    return std::string("<td class=\"num\"") + (kind ? std::string(" data-count=\"") + kind + "\"" : "") +
           ">" + Html(text) + "</td>";
}

std::string CountsTable(const analysis::StudyBlock& block)
{
    std::ostringstream out;
    out << "<table class=\"counts\" data-class=\"" << Html(block.inputClass->name) << "\">\n"
        << "<thead><tr><th>method</th><th>ns</th><th>95% interval</th><th>right</th>";
    for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
        out << "<th>" << column.header << "</th>";
    out << "<th>input</th><th>order</th><th>points</th></tr></thead>\n<tbody>\n";
    for (const analysis::StudyRow& row : block.rows) {
        const analysis::Method& m = *row.method;
        const analysis::StudyCounts& c = row.counts;
        const bool timed = row.timedChecks > 0;
        out << "<tr data-method=\"" << Html(m.name) << "\"><th scope=\"row\">" << Html(m.name)
            << (m.boundary == analysis::Boundary::Open ? "*" : "") << "</th>"
            << Varies(Cell(timed ? Ns(row.cpuNs.median) : "-"))
            << Varies(Cell(timed ? Ns(row.cpuNs.ciLow) + "-" + Ns(row.cpuNs.ciHigh) : "-"))
            << Cell(Percent(c.right, Judged(c)));
        for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
            out << Cell(std::to_string(column.count(c)), std::string(column.key).c_str());
        out << Cell(m.input == analysis::Input::Float ? std::to_string(c.inputRounding) : "-",
                    "input_rounding")
            << Cell(Percent(c.orderInconsistent, c.answers.Points()))
            << Cell(std::to_string(c.answers.Points()), "points")
            << "</tr>\n";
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
    MapCounts counts;
    const QImage image = RenderMap(o, &counts);
    const MapLayout layout = LayoutFor(o);
    std::ostringstream out;
    out << "<section id=\"maps\">\n<h2>Maps of " << Html(analysis::MapTriangleText(o)) << "</h2>\n"
        << "<p>Each point of the window from " << Html(analysis::MapWindowText(o)) << ", " << o.zoom
        << " pixel" << (o.zoom == 1 ? "" : "s")
        << " a point each way, in the colour of what the method answers there; the exact boundary is drawn "
           "over them, and a red mark is an answer the exact one contradicts under the method's boundary "
           "rule.</p>\n<p class=\"legend\">";
    const std::pair<QColor, const char*> legend[] = {
        {colors::kInside, "inside"},
        {colors::kOutside, "outside"},
        {colors::kDivisionByZero, "division by zero"},
        {colors::kInvalidOperation, "invalid operation"},
        {colors::kLibraryError, "library error"},
        {colors::kDisagrees, "disagrees with exact"},
        {colors::kBoundary, "exact boundary"}};
    for (const auto& [colour, name] : legend)
        out << "<span class=\"key\">" << Swatch(colour) << name << "</span> ";
    out << "</p>\n<div class=\"maps\">\n";
    for (std::size_t i = 0; i < o.methods.size(); ++i) {
        const analysis::Method& m = *o.methods[i];
        const MapPanelCounts& c = counts.panels.at(i);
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
        using analysis::Answer;
        const Row rows[] = {{"inside", "inside", c.answers[Answer::Inside]},
                            {"outside", "outside", c.answers[Answer::Outside]},
                            {"division by zero", "division_by_zero", c.answers[Answer::DivisionByZero]},
                            {"invalid operation", "invalid_operation", c.answers[Answer::InvalidOperation]},
                            {"library error", "library_error", c.answers[Answer::LibraryError]},
                            {"disagrees with exact", "disagrees", c.disagrees}};
        for (const Row& row : rows)
            out << "<tr><th scope=\"row\">" << row.name << "</th>" << Cell(std::to_string(row.count), row.key)
                << "</tr>";
        out << "</table>\n</figure>\n";
    }
    out << "</div>\n</section>\n";
    return out.str();
}

} // namespace

std::string ReportPage(const ReportContent& c)
{
    const analysis::StudyOptions& s = c.study;
    const analysis::StudyResult& result = c.result;
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
           "style-src 'unsafe-inline'\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<meta name=\"generator\" content=\"trilab-cli " << TRILAB_VERSION << "\">\n"
        << "<title>trilab report: " << Html(analysis::MapTriangleText(c.map)) << ", seed " << s.seed
        << "</title>\n<style>\n"
        << kReportStyle << "</style>\n</head>\n<body>\n<main>\n"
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

    out << MapSection(c.map);

    std::string environmentRows;
    for (const auto& [name, value] : c.environmentFields)
        environmentRows += "<tr><th scope=\"row\">" + Html(name) + "</th><td>" + Html(value) + "</td></tr>\n";
    std::string warnings;
    for (const std::string& warning : analysis::EnvironmentWarnings(c.environment))
        warnings += "<li>" + Html(warning) + "</li>\n";
    out << "<section id=\"environment\">\n<h2>Environment</h2>\n"
        << "<p>The conditions the times were taken under, as study's JSON records them.</p>\n"
        << Varies("<table class=\"environment\">\n<tbody>\n<tr><th scope=\"row\">trilab_version</th><td>" +
                  std::string(TRILAB_VERSION) + "</td></tr>\n" + environmentRows +
                  "</tbody>\n</table>\n" +
                  (warnings.empty() ? "" : "<ul class=\"warnings\">\n" + warnings + "</ul>\n"))
        << "</section>\n";
    out << "<section id=\"command\">\n<h2>Command line</h2>\n<p>This report, again (the times will "
           "differ):</p>\n"
        << Varies("<pre><code>" + Html(c.commandLine) + "</code></pre>\n") << "</section>\n";
    out << "</main>\n</body>\n</html>\n";
    return out.str();
}

} // namespace drawing

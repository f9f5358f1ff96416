// map's run in the process that draws: the output file, the progress line and the summary
// around the drawing library's picture. Linked by map's helper and the tests.

#include "Command.h"
#include "Drawing.h"
#include "OutputFile.h"
#include "Progress.h"
#include "drawing/Map.h"
#include "drawing/Offscreen.h"
#include "formats/Columns.h"
#include "formats/EnvironmentJson.h"
#include "geometry/RealNumbers.h"
#include "helpers/DrawingRuns.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

namespace cli {

namespace {

// A panel's counts with its method, a row of the legend's table.
struct CountsRow {
    const analysis::Method* method;
    drawing::MapPanelCounts counts;
};

std::vector<Column<CountsRow>> CountsColumns()
{
    using analysis::Answer;
    auto count = [](std::int64_t n) { return Cell{n, std::to_string(n)}; };
    auto answers = [count](Answer answer) {
        return [count, answer](const CountsRow& r) { return count(r.counts.answers[answer]); };
    };
    return {
        {"method", "method",
         [](const CountsRow& r) {
             return Cell{std::string(r.method->name), std::string(r.method->name)};
         },
         kLeft},
        {"inside", "inside", answers(Answer::Inside)},
        {"outside", "outside", answers(Answer::Outside)},
        {"division by zero", "division_by_zero", answers(Answer::DivisionByZero)},
        {"invalid operation", "invalid_operation", answers(Answer::InvalidOperation)},
        {"library error", "library_error", answers(Answer::LibraryError)},
        {"input rounding", "input_rounding",
         [count](const CountsRow& r) { return count(r.counts.inputRounding); }},
        {"disagrees", "disagrees", [count](const CountsRow& r) { return count(r.counts.disagrees); }},
        {"points", "points", [count](const CountsRow& r) { return count(r.counts.Points()); }},
        {"boundary", "boundary",
         [](const CountsRow& r) {
             const std::string rule(analysis::Describe(r.method->boundary));
             return Cell{rule, rule};
         },
         kLeft},
    };
}

// The window's first point, its step and its last point, as the JSON of either map gives them.
void PutWindow(const analysis::MapOptions& o, nlohmann::json& j)
{
    if (const auto* w = std::get_if<analysis::RealWindow>(&o.window)) {
        j["origin"] = {w->originX, w->originY};
        j["step"] = w->step;
        j["last"] = {w->RealX(o.width - 1), w->RealY(o.height - 1)};
    } else {
        const auto& plane = std::get<analysis::IntWindow>(o.window);
        j["origin"] = {plane.originX, plane.originY};
        j["step"] = 1;
        j["last"] = {std::int64_t{plane.originX} + o.width - 1, std::int64_t{plane.originY} + o.height - 1};
    }
}

// The picture's line, the numbers read, and the legend's counts, as --format asks: `described`
// is what the JSON says of the map beyond its window, `heading` what the table says before its
// rows.
template <typename Row>
void WriteLegend(const MapRun& run, QSize size, const std::vector<Row>& rows,
                 const std::vector<Column<Row>>& columns, nlohmann::json described, std::string_view heading,
                 std::ostream& out)
{
    const analysis::MapOptions& o = run.options;
    if (run.format == OutputFormat::Csv) {
        WriteCsvRows<Row>(columns, rows, out);
        return;
    }
    if (run.format == OutputFormat::Json) {
        nlohmann::json& j = described;
        j["output"] = run.output;
        j["pixels"] = {size.width(), size.height()};
        j["zoom"] = o.zoom;
        j["size"] = {o.width, o.height};
        PutWindow(o, j);
        j["methods"] = JsonRows<Row>(columns, rows);
        out << JsonText(j) << "\n";
        return;
    }
    std::ostringstream text;
    text << Quoted(run.output) << ": " << size.width() << "x" << size.height() << " pixels, points "
         << analysis::MapWindowText(o) << ", zoom " << o.zoom << "\n"
         << run.readAs << heading;
    WriteTextLines(text.str(), run.format, out);
    WriteTableRows<Row>(columns, rows, out, run.format);
}

void WriteCounts(const MapRun& run, QSize size, const drawing::MapCounts& counts, std::ostream& out)
{
    const analysis::MapOptions& o = run.options;
    std::vector<CountsRow> rows;
    for (std::size_t i = 0; i < std::min(o.methods.size(), counts.panels.size()); ++i)
        rows.push_back({o.methods[i], counts.panels[i]});
    nlohmann::json described;
    if (const auto* w = std::get_if<analysis::RealWindow>(&o.window)) {
        described["triangle"] = w->triangle;
        // The doubles themselves, which a decimal can only approximate.
        nlohmann::json& hex = described["hex"];
        for (const double c : w->triangle)
            hex["triangle"].push_back(geometry::HexFloat(c));
        hex["origin"] = {geometry::HexFloat(w->originX), geometry::HexFloat(w->originY)};
        hex["step"] = geometry::HexFloat(w->step);
    } else {
        described["triangle"] = std::get<analysis::IntWindow>(o.window).triangle;
    }
    WriteLegend<CountsRow>(run, size, rows, CountsColumns(), std::move(described), "", out);
}

// A mesh's panel with its method, a row of the legend's table.
struct MeshRow {
    const analysis::Method* method;
    drawing::MeshPanelCounts counts;
};

std::vector<Column<MeshRow>> MeshColumns()
{
    auto count = [](auto member) {
        return [member](const MeshRow& r) {
            const std::int64_t n = r.counts.*member;
            return Cell{n, std::to_string(n)};
        };
    };
    using Counts = drawing::MeshPanelCounts;
    return {
        {"method", "method",
         [](const MeshRow& r) {
             return Cell{std::string(r.method->name), std::string(r.method->name)};
         },
         kLeft},
        {"once", "once", count(&Counts::once)},
        {"cracks", "cracks", count(&Counts::cracks)},
        {"overlaps", "overlaps", count(&Counts::overlaps)},
        {"outside", "outside", count(&Counts::outside)},
        {"points", "points",
         [](const MeshRow& r) {
             return Cell{r.counts.Points(), std::to_string(r.counts.Points())};
         }},
        {"boundary", "boundary",
         [](const MeshRow& r) {
             const std::string rule(analysis::Describe(r.method->boundary));
             return Cell{rule, rule};
         },
         kLeft},
    };
}

// A mesh's map's line, the numbers read, and the legend's counts, as --format asks.
void WriteMeshCounts(const MapRun& run, QSize size, const drawing::MeshMapCounts& counts, std::ostream& out)
{
    const analysis::MapOptions& o = run.options;
    std::vector<MeshRow> rows;
    for (std::size_t i = 0; i < std::min(o.methods.size(), counts.panels.size()); ++i)
        rows.push_back({o.methods[i], counts.panels[i]});
    nlohmann::json described;
    described["mesh"] = {{"file", o.meshName}, {"triangles", o.mesh.size()}};
    const std::string heading = Quoted(o.meshName) + ": " + std::to_string(o.mesh.size()) +
                                " triangles; at each point, how many claim it: once, none inside the mesh "
                                "(cracks), two or more (overlaps), none outside it\n\n";
    WriteLegend<MeshRow>(run, size, rows, MeshColumns(), std::move(described), heading, out);
}

int DrawMeshMap(const MapRun& run, Streams io)
{
    const analysis::MapOptions& o = run.options;
    OutputFile target(run.output, io);
    const drawing::OffscreenGui gui;
    drawing::MeshMapCounts counts;
    const QByteArray png = drawing::RenderMeshMapPng(o, &counts);
    target.Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), io.out);
    if (!target.SharesStdout())
        WriteMeshCounts(run, drawing::LayoutFor(o).image, counts, io.out);
    return kExitOk;
}

int DrawMap(const MapRun& run, Streams io)
{
    const analysis::MapOptions& o = run.options;
    if (o.Mesh())
        return DrawMeshMap(run, io);
    OutputFile target(run.output, io);
    const drawing::OffscreenGui gui;
    // Drawn and encoded in memory first, so that a write error is the system's own, not the encoder's.
    QByteArray png;
    drawing::MapCounts counts;
    {
        Progress progress(io.err, io.errIsTerminal, "map", o.height);
        png = drawing::RenderMapPng(
            o, [&progress](std::size_t rows) { progress.Add(static_cast<std::int64_t>(rows)); }, &counts);
    }
    target.Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), io.out);

    // With the picture on standard output there is no room for the summary and the counts.
    if (!target.SharesStdout())
        WriteCounts(run, drawing::LayoutFor(o).image, counts, io.out);
    return kExitOk;
}

} // namespace

void DrawMapsInThisProcess()
{
    DrawMapsWith(DrawMap);
}

} // namespace cli

// map's and report's runs that draw: the output file, the progress line and the summary around
// the drawing library's picture and page. Only the drawing helper and the tests link them.

#include "DrawingRuns.h"

#include "Command.h"
#include "Drawing.h"
#include "OutputFile.h"
#include "Progress.h"
#include "Timings.h"
#include "drawing/Map.h"
#include "drawing/Offscreen.h"
#include "drawing/Report.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

namespace {

int DrawMap(const MapRun& run, Streams io)
{
    const analysis::MapOptions& o = run.options;
    OutputFile target(run.output, io);
    const drawing::OffscreenGui gui;
    // Drawn and encoded in memory first, so that a write error is the system's own, not the encoder's.
    QByteArray png;
    {
        Progress progress(io.err, io.errIsTerminal, "map", o.height);
        png = drawing::RenderMapPng(
            o, [&progress](std::size_t rows) { progress.Add(static_cast<std::int64_t>(rows)); });
    }
    target.Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())), io.out);
    const QSize size = drawing::LayoutFor(o).image;

    // With the picture on standard output there is no room for the summary.
    if (!target.SharesStdout())
        io.out << Quoted(run.output) << ": " << size.width() << "x" << size.height() << " pixels, points ("
               << o.originX << "," << o.originY << ") to (" << std::int64_t{o.originX} + o.width - 1 << ","
               << std::int64_t{o.originY} + o.height - 1 << "), zoom " << o.zoom << "\n";
    return kExitOk;
}

// Every field of the environment, as study's JSON names it, with its value as text.
void EnvironmentFields(const nlohmann::json& json, const std::string& prefix,
                       std::vector<std::pair<std::string, std::string>>& fields)
{
    for (const auto& [key, value] : json.items()) {
        const std::string name = prefix.empty() ? key : prefix + "." + key;
        if (value.is_object()) {
            EnvironmentFields(value, name, fields);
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
        fields.emplace_back(name, std::move(text));
    }
}

int WriteReport(const ReportRun& run, Streams io)
{
    OutputFile target(run.output, io);
    const drawing::OffscreenGui gui(drawing::OffscreenGui::Toolkit::Widgets);
    analysis::StudyResult result;
    {
        Progress progress(io.err, io.errIsTerminal, "report", analysis::StudyUnits(run.study));
        result = analysis::RunStudy(run.study, [&progress](std::int64_t done) { progress.Add(done); });
    }
    const analysis::Environment environment =
        analysis::CurrentEnvironment(result.cpuShare, result.x87ControlWord);
    std::vector<std::pair<std::string, std::string>> fields;
    EnvironmentFields(EnvironmentJson(environment), "", fields);
    const std::string html =
        drawing::ReportPage({run.study, run.map, result, environment, fields, run.commandLine});
    target.Write(html, io.out);
    if (!target.SharesStdout())
        io.out << Quoted(run.output) << ": " << html.size() << " bytes, " << run.study.classes.size()
               << (run.study.classes.size() == 1 ? " class x " : " classes x ") << run.study.methods.size()
               << (run.study.methods.size() == 1 ? " method" : " methods") << ", maps of "
               << analysis::TriangleText(run.map.triangle) << "\n";
    return kExitOk;
}

} // namespace

void DrawInThisProcess()
{
    SetDrawing({DrawMap, WriteReport});
}

} // namespace cli

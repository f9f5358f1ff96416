// map's run in the process that draws: the output file, the progress line and the summary
// around the drawing library's picture. Linked by map's helper and the tests.

#include "Command.h"
#include "Drawing.h"
#include "DrawingRuns.h"
#include "OutputFile.h"
#include "Progress.h"
#include "drawing/Map.h"
#include "drawing/Offscreen.h"

#include <ostream>
#include <string_view>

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

} // namespace

void DrawMapsInThisProcess()
{
    DrawMapsWith(DrawMap);
}

} // namespace cli

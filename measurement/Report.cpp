#include "Report.h"

#include "RunTimeLib.h"

namespace measurement {

std::string ReportText(std::string_view message)
{
    // Every byte of a UTF-8 sequence sorts after '.', as does the character it encodes.
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

std::string CheckCommand(const RunScene& scene)
{
    std::string command = "trilab-cli check";
    for (const std::int32_t coordinate : scene.triangle)
        command += ' ' + FormatInt(coordinate);
    return command + ' ' + FormatInt(scene.point.X) + ' ' + FormatInt(scene.point.Y);
}

} // namespace measurement

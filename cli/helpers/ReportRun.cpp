// report's run in the process that draws: the output file, the progress line, the study, the
// environment and the summary around the drawing library's page. Linked by report's helper and
// the tests.

#include "Command.h"
#include "Drawing.h"
#include "OutputFile.h"
#include "Progress.h"
#include "drawing/Offscreen.h"
#include "drawing/Report.h"
#include "formats/EnvironmentJson.h"
#include "helpers/DrawingRuns.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <utility>
#include <vector>

namespace cli {

namespace {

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
    const drawing::OffscreenWidgets gui;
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
               << analysis::MapTriangleText(run.map) << "\n";
    return kExitOk;
}

} // namespace

void WriteReportsInThisProcess()
{
    WriteReportsWith(WriteReport);
}

} // namespace cli

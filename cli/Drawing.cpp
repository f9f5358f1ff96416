#include "Drawing.h"

#include "Command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <vector>

#include <unistd.h>

namespace cli {

namespace {

Drawing inProcess;

// The drawing helper's path from the folder of the running trilab-cli: the same in the build tree
// as where the package installs them.
constexpr std::string_view kDrawingHelperFromBin = TRILAB_DRAWING_HELPER;

// Replaces this process with the drawing helper, found beside the running program itself, never
// through PATH or the environment: what runs must not depend on outside input. Returns only
// where it cannot be run, after one line on `err`.
int RunDrawingHelper(std::string_view command, Streams io)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path helper =
        (self.parent_path() / std::filesystem::path(kDrawingHelperFromBin)).lexically_normal();
    int reason = error.value();
    if (!error) {
        io.out.flush(); // nothing is written before a command draws; the helper writes after it
        std::vector<char*> argv;
        for (const char* arg : io.args)
            argv.push_back(const_cast<char*>(arg)); // execv's own signature; it writes nothing
        argv.push_back(nullptr);
        ::execv(helper.c_str(), argv.data());
        reason = errno;
    }
    io.err << "trilab-cli: " << command << " cannot run its drawing program "
           << (error ? std::string("beside trilab-cli") : Quoted(helper.string())) << ": "
           << std::strerror(reason) << "\n";
    return kExitFailure;
}

} // namespace

void SetDrawing(const Drawing& drawing)
{
    inProcess = drawing;
}

int RunMap(const MapRun& run, Streams io)
{
    return inProcess.map ? inProcess.map(run, io) : RunDrawingHelper("map", io);
}

int RunReport(const ReportRun& run, Streams io)
{
    return inProcess.report ? inProcess.report(run, io) : RunDrawingHelper("report", io);
}

} // namespace cli

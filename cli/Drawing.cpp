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

int (*mapRun)(const MapRun&, Streams) = nullptr;
int (*reportRun)(const ReportRun&, Streams) = nullptr;

// The helpers' folder from the folder of the running trilab-cli: the same in the build tree as
// where the package installs them.
constexpr std::string_view kHelpersFromBin = TRILAB_HELPERS_FROM_BIN;

// Replaces this process with the command's helper, trilab-cli-COMMAND, found from the running
// program itself, never through PATH or the environment: what runs must not depend on outside
// input. Returns only where it cannot be run, after one line on `err`.
int RunHelper(std::string_view command, Streams io)
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path helper =
        (self.parent_path() / kHelpersFromBin / ("trilab-cli-" + std::string(command))).lexically_normal();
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
    io.err << "trilab-cli: " << command << " cannot run its helper "
           << (error ? std::string("beside trilab-cli") : Quoted(helper.string())) << ": "
           << std::strerror(reason) << "\n";
    return kExitFailure;
}

} // namespace

void DrawMapsWith(int (*run)(const MapRun&, Streams))
{
    mapRun = run;
}

void WriteReportsWith(int (*run)(const ReportRun&, Streams))
{
    reportRun = run;
}

int RunMap(const MapRun& run, Streams io)
{
    return mapRun ? mapRun(run, io) : RunHelper("map", io);
}

int RunReport(const ReportRun& run, Streams io)
{
    return reportRun ? reportRun(run, io) : RunHelper("report", io);
}

} // namespace cli

#pragma once

// map and report draw with Qt, which trilab-cli itself never loads, so that the commands that
// draw nothing start fast. trilab-cli checks their whole command line, then hands it to the
// command's helper, trilab-cli-map or trilab-cli-report: a program of its own that parses it
// again with the same parser and runs the same command, drawing in its own process (as do the
// tests) after DrawMapsWith() or WriteReportsWith(). Two helpers, so that map loads only Qt Gui.

#include "Cli.h"
#include "analysis/MapOptions.h"
#include "analysis/Study.h"
#include "formats/OutputFormat.h"

#include <string>

namespace cli {

/// map's command line, checked.
struct MapRun {
    analysis::MapOptions options;
    std::string output;                        // -o
    OutputFormat format = OutputFormat::Table; // of the legend's counts on standard output
    std::string readAs;                        // the numbers not read exactly, as the doubles they became
};

/// report's command line, checked.
struct ReportRun {
    analysis::StudyOptions study;
    analysis::MapOptions map;
    std::string output;      // -o
    std::string commandLine; // the command line that writes this very report again
};

/// From now on map, or report, draws in this process with this run. Called by the command's
/// helper and the tests before any command runs; trilab-cli never calls them.
void DrawMapsWith(int (*run)(const MapRun&, Streams));
void WriteReportsWith(int (*run)(const ReportRun&, Streams));

/// map and report once checked: run in this process where a run was given above, else by the
/// command's helper on the same command line (io.args).
int RunMap(const MapRun& run, Streams io);
int RunReport(const ReportRun& run, Streams io);

} // namespace cli

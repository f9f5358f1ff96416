#pragma once

// map and report draw with Qt, which trilab-cli itself never loads, so that the commands that
// draw nothing start fast. trilab-cli checks their whole command line, then hands it to the
// drawing helper, a program of its own that parses it again with the same parser and runs the
// same commands; it draws in its own process (as do the tests), having called SetDrawing().

#include "Cli.h"
#include "analysis/MapOptions.h"
#include "analysis/Study.h"

#include <string>

namespace cli {

/// map's command line, checked.
struct MapRun {
    analysis::MapOptions options;
    std::string output; // -o
};

/// report's command line, checked.
struct ReportRun {
    analysis::StudyOptions study;
    analysis::MapOptions map;
    std::string output;      // -o
    std::string commandLine; // the command line that writes this very report again
};

/// The runs that draw in this process.
struct Drawing {
    int (*map)(const MapRun&, Streams) = nullptr;
    int (*report)(const ReportRun&, Streams) = nullptr;
};

/// From now on map and report draw in this process, with these runs. Called by the drawing
/// helper and the tests before any command runs; trilab-cli never calls it.
void SetDrawing(const Drawing& drawing);

/// map and report once checked: drawn in this process after SetDrawing(), else by the drawing
/// helper on the same command line (io.args).
int RunMap(const MapRun& run, Streams io);
int RunReport(const ReportRun& run, Streams io);

} // namespace cli

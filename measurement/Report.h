#pragma once

// What every front end shows the same way: the standard error report's text and the
// command that Ctrl+C copies to repeat the last run on the command line.

#include "FormModel.h"

#include <string>
#include <string_view>

namespace measurement {

/// The report's text: the message, with "." appended when its last character sorts after ".".
std::string ReportText(std::string_view message);

/// "trilab-cli check X1 Y1 X2 Y2 X3 Y3 PX PY": the vertices in the window's order, then the
/// point. The window shows no coordinates, and the vertices' order changes the answers.
std::string CheckCommand(const RunScene& scene);

} // namespace measurement

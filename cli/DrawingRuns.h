#pragma once

// map's and report's runs that draw in this process: the drawing helper's, and the tests'.

namespace cli {

/// Makes map and report draw in this process from now on (see Drawing.h).
void DrawInThisProcess();

} // namespace cli

#pragma once

// map's and report's runs in the process that draws: their helpers' and the tests'.

namespace cli {

/// map draws in this process from now on (see Drawing.h).
void DrawMapsInThisProcess();

/// report writes its page in this process from now on (see Drawing.h).
void WriteReportsInThisProcess();

} // namespace cli

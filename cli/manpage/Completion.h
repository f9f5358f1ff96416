#pragma once

// trilab-cli's bash completion, written from the very parser the program runs, as its manual
// page is: a command or an option added to the program completes at once.

#include <string>

namespace CLI {
class App;
}

namespace cli {

/// A bash script that completes `app`'s commands, each command's options, the choices of an
/// option that has them (--format), the names of --methods and --classes after each comma, and
/// file names after an option that takes a file.
std::string BashCompletion(const CLI::App& app);

} // namespace cli

#pragma once

// check --input: the cases of a file or of standard input, one record each, streamed.

#include "Cli.h"
#include "OutputFormat.h"

#include <string>

namespace CLI {
class App;
}

namespace cli {

struct CheckInputArgs {
    std::string input; // a file, or "-" for standard input; empty: the command line's one case
    std::string inputFormat;
    bool skipInvalid = false;
    std::string threads;
};

/// --input, --input-format, --skip-invalid and --threads on check.
void AddCheckInputOptions(CLI::App& check, CheckInputArgs& args);

/// Every case of args.input with `methods` (as --methods names them), as `format` writes them:
/// exit 0, 2 where a regular file holds a record that cannot be read (nothing run), 1 where such
/// a record arrives on a stream after rows were written.
int CheckInputRun(const CheckInputArgs& args, const std::string& methods, OutputFormat format, Streams io);

} // namespace cli

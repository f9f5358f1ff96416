#pragma once

// check --input: the cases of a file or of standard input, one record each, streamed.

#include "Cli.h"
#include "formats/OutputFormat.h"

#include <cstddef>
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
    // A regular file's cases are held, once read, while they take at most this many bytes:
    // read once, not twice, and checked through before any case runs.
    std::size_t heldBytes = std::size_t{128} << 20;
};

/// --input, --input-format, --skip-invalid and --threads on check.
void AddCheckInputOptions(CLI::App& check, CheckInputArgs& args);

/// Every case of args.input with `methods` (as --methods names them), as `format` writes them:
/// exit 0, 2 where a regular file holds a record that cannot be read (nothing run), 1 where such
/// a record arrives on a stream after rows were written. A regular file whose cases take more
/// than args.heldBytes is read twice, first for its problems alone.
int CheckInputRun(const CheckInputArgs& args, const std::string& methods, OutputFormat format, Streams io);

} // namespace cli

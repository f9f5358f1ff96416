#pragma once

// trilab-cli's command line run in this process, as its main() runs it, with what it writes kept
// for the test.

#include "Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct CliRun {
    int status;
    std::string out, err;
};

/// Runs "trilab-cli ARGS..."; standard error is never a terminal, standard output is one when
/// `outIsTerminal` says so.
inline CliRun Cli(const std::vector<std::string>& args, bool outIsTerminal = false)
{
    std::vector<const char*> argv{"trilab-cli"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status =
        cli::RunCli(static_cast<int>(argv.size()), argv.data(), {out, err, false, outIsTerminal});
    return {status, out.str(), err.str()};
}

/// The text's lines, without their ends.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The text with each run of spaces made one, so that a check reads past a table's padding.
inline std::string SingleSpaced(const std::string& text)
{
    std::string s;
    for (const char c : text)
        if (c != ' ' || s.empty() || s.back() != ' ')
            s += c;
    return s;
}

} // namespace testing_support

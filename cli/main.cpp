// trilab-cli: the four point-in-triangle tests on the command line.

#include "Cli.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    cli::EndRunOnInterrupt(isatty(STDERR_FILENO) == 1);
    cli::FdOutputBuffer results(STDOUT_FILENO);
    std::ostream out(&results);
    const int status =
        cli::RunCli(argc, argv, {out, std::cerr, isatty(STDERR_FILENO) == 1, isatty(STDOUT_FILENO) == 1});
    return cli::FinishOutput(results, status, std::cerr);
}

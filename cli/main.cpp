// trilab-cli: the four point-in-triangle tests on the command line.

#include "Cli.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    return cli::RunCli(argc, argv, {std::cout, std::cerr, isatty(STDERR_FILENO) == 1});
}

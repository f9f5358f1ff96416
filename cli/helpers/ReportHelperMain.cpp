// trilab-cli-report: the helper trilab-cli runs, once the command line of report is checked, on that
// same command line; it runs the same commands, drawing the report in its own process. Installed
// outside PATH, in the package's libexec folder.

#include "Cli.h"
#include "helpers/DrawingRuns.h"

int main(int argc, char** argv)
{
    cli::WriteReportsInThisProcess();
    return cli::Main(argc, argv);
}

// trilab-cli-map: the helper trilab-cli runs, once the command line of map is checked, on that
// same command line; it runs the same commands, drawing the map in its own process. Installed
// outside PATH, in the package's libexec folder.

#include "Cli.h"
#include "helpers/DrawingRuns.h"

int main(int argc, char** argv)
{
    cli::DrawMapsInThisProcess();
    return cli::Main(argc, argv);
}

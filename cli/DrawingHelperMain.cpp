// trilab-cli-draw: trilab-cli's drawing helper. trilab-cli runs it, once the command line of map
// or report is checked, on that same command line; it runs the same commands, drawing in its own
// process. Installed outside PATH, in the package's libexec folder.

#include "Cli.h"
#include "DrawingRuns.h"

int main(int argc, char** argv)
{
    cli::DrawInThisProcess();
    return cli::Main(argc, argv);
}

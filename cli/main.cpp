// trilab-cli: the four point-in-triangle tests on the command line. map and report run in the
// drawing helper (see Drawing.h), so that this program loads no Qt.

#include "Cli.h"

int main(int argc, char** argv)
{
    return cli::Main(argc, argv);
}

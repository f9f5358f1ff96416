// Writes trilab-cli(1) at build time from the page's frame and the program's own parser, and
// from the same parser its bash completion.
//
//   trilab_man_page FRAME OUTPUT
//   trilab_man_page --bash-completion OUTPUT

#include "Command.h"
#include "manpage/Completion.h"
#include "manpage/ManPage.h"
#include "trilab/Version.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: trilab_man_page FRAME OUTPUT | --bash-completion OUTPUT\n";
        return 2;
    }
    CLI::App app;
    cli::BuildApp(app);
    std::ofstream out(argv[2]);
    if (std::string_view(argv[1]) == "--bash-completion") {
        out << cli::BashCompletion(app);
    } else {
        std::ifstream frame(argv[1]);
        std::ostringstream page;
        page << frame.rdbuf();
        if (!frame) {
            std::cerr << "trilab_man_page: cannot read " << argv[1] << "\n";
            return 1;
        }
        out << cli::ManPage(app, page.str(), TRILAB_VERSION);
    }
    out.close();
    if (!out) {
        std::cerr << "trilab_man_page: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}

#pragma once

// trilab-cli(1), made from the very parser the program runs: a command added to the program
// gets its section in the page with its synopsis, arguments and options.

#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace cli {

/// An example of a command: the whole command line and what it shows.
struct ManExample {
    std::string_view command; // "check"
    std::string_view line;    // "trilab-cli check 10 10 ..."
    std::string_view result;
};

/// One example per command; a command without one still gets its section.
inline constexpr ManExample kManExamples[] = {
    {"check", "trilab-cli check 10 10 200 50 60 180 105 30",
     "Each method's answer for a point on edge A-B, beside the exact one."},
    {"bench", "trilab-cli bench --triangle 10 10 200 50 60 180 --point 80 80",
     "Nanoseconds of CPU time per check for each method and the loop alone."},
    {"map", "trilab-cli map 7494 51 4824 3057 1009 247 --origin 4790 3000 --size 100 70 --zoom 4 -o map.png",
     "Where each test says inside, outside or fails, as a PNG of 4 pixels a point."},
    {"agree", "trilab-cli agree --triangles 1000 --points 100 --range 2147483648 --format csv",
     "How often each method agrees with the exact answer, by class of point, as CSV."},
    {"study", "trilab-cli study --classes near-edge,sliver --methods sides,cgal,double",
     "Speed and wrong answers of three methods next to edges and on thin triangles."},
    {"report", "trilab-cli report --triangle 10 10 200 50 60 180 -o report.html",
     "One HTML page with the study's charts, the maps of the triangle and the environment."},
};

/// The roff of one command: a subsection with its synopsis, description, arguments, options
/// (their bounds are in their help texts), the footer's rules and its example, if it has one.
std::string ManSection(const CLI::App& command);

/// `page` with "@VERSION@" replaced by `version` and the line "@COMMANDS@" by the section of
/// each command of `app`, in the order the program lists them.
std::string ManPage(const CLI::App& app, std::string_view page, std::string_view version);

} // namespace cli

// trilab-cli check: each method's answer for one point, beside the exact answer.

#include "Command.h"
#include "analysis/Explain.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iomanip>
#include <memory>
#include <ostream>

namespace cli {

namespace {

// Coordinates are kept as text and turned into integers in Check; the flags matter to the output
// alone, and hex just within the explanation.
struct CheckArgs {
    std::vector<std::string> coordinates;
    std::string methods = "all";
    bool explain = false;
    bool hex = false;
};

// Classifies the point exactly once, then sets each method's answer against that. Coordinates and
// method names are parsed before anything is written, so a bad one leaves no partial output. A
// method that disagrees is a finding, not a failure: the exit code is still kExitOk.
int Check(const CheckArgs& a, std::ostream& out)
{
    const auto c = Coordinates<8>(a.coordinates, "check");
    const std::vector<const analysis::Method*> methods = MethodList(a.methods);
    const geometry::IntTriangle t{c[0], c[1], c[2], c[3], c[4], c[5]};
    const analysis::IntPoint p{c[6], c[7]};
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, p.x, p.y);

    // At least 8, so that "exact" on the first line lines up with the methods; a name of 10
    // characters makes the column 12 wide.
    std::size_t nameWidth = 8;
    for (const analysis::Method* m : methods)
        nameWidth = std::max(nameWidth, m->name.size() + 2);

    out << "triangle " << analysis::TriangleText(t) << ", point (" << p.x << "," << p.y << ")\n";
    out << std::left << std::setw(static_cast<int>(nameWidth)) << "exact" << geometry::Describe(exact.region);
    if (exact.shape != geometry::Shape::Proper)
        out << " (the triangle is degenerate: " << geometry::Describe(exact.shape) << " vertices)";
    out << "\n\n";
    for (const analysis::Method* m : methods) {
        if (m->family == analysis::Family::Exact)
            continue; // the line above
        std::string libraryMessage;
        // The message is used just for a LibraryError, where it follows the answer after a colon;
        // the other errors are fully told by their description.
        const analysis::Answer answer = analysis::Ask(*m, t, p, &libraryMessage);
        std::string said(analysis::Describe(answer));
        if (answer == analysis::Answer::LibraryError)
            said += ": " + libraryMessage;
        // IsError comes first because an error is no answer that could agree or disagree. Agrees
        // is given the method's boundary, so the same point on an edge can be right for one method
        // as inside and for another as outside.
        out << std::left << std::setw(static_cast<int>(nameWidth)) << m->name << std::setw(34) << said
            << (analysis::IsError(answer)                      ? "error"
                : analysis::Agrees(answer, exact, m->boundary) ? "agrees"
                                                               : "disagrees");
        if (m->boundary == analysis::Boundary::Open)
            out << " (its boundary is outside)";
        out << "\n";
    }
    // The explanation comes after the table and is limited to the methods chosen by --methods.
    if (a.explain) {
        analysis::ExplainFormat format;
        format.hex = a.hex;
        for (const analysis::Method* m : methods)
            format.methods.push_back(m->name);
        out << "\n" << analysis::FormatExplanation(analysis::Explain(t, p.x, p.y), format);
    }
    return kExitOk;
}

} // namespace

CommandRun AddCheckCommand(CLI::App& app)
{
    // Shared with the function returned below, which reads the arguments after parsing, when this
    // scope is gone.
    auto a = std::make_shared<CheckArgs>();
    CLI::App* check =
        app.add_subcommand("check", "Each method's answer for one point, beside the exact answer");
    check
        ->add_option("X1 Y1 X2 Y2 X3 Y3 PX PY", a->coordinates,
                     "The triangle's vertices and the point (32-bit integers)")
        ->type_name("INT")
        ->required()
        ->expected(8);
    check->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    // Kept so that --hex can require it: hexadecimal values appear nowhere but in the explanation.
    CLI::Option* explain = check->add_flag(
        "--explain", a->explain,
        "Then each test of --methods step by step: every value it computes, exactly, beside the exact value, "
        "the comparison that decided its answer, and where the answer is not the exact one, why, in one "
        "line");
    check->add_flag("--hex", a->hex, "With --explain, every value also in hexadecimal floating point")
        ->needs(explain);
    // Joined from the method table, with ", " before every name but the first, so that the help
    // follows when a method's boundary rule changes there.
    std::string open;
    for (const analysis::Method& m : analysis::AllMethods())
        if (m.boundary == analysis::Boundary::Open)
            open += (open.empty() ? "" : ", ") + std::string(m.name);
    check->footer(
        "\"agrees\" judges each method by its own boundary rule: an edge or a vertex counts as inside, "
        "but as outside for " +
        open + ".");
    return [a](Streams io) { return Check(*a, io.out); };
}

} // namespace cli

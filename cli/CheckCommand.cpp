// trilab-cli check: each test's answer for one point, beside the exact answer.

#include "Answer.h"
#include "Command.h"
#include "analysis/Explain.h"

#include <CLI/CLI.hpp>

#include <iomanip>
#include <memory>
#include <ostream>

namespace cli {

namespace {

int Check(const std::vector<std::string>& args, bool explain, std::ostream& out)
{
    const auto c = Coordinates<8>(args, "check");
    const geometry::IntTriangle t{c[0], c[1], c[2], c[3], c[4], c[5]};
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, c[6], c[7]);

    out << "triangle " << TriangleText(t) << ", point (" << c[6] << "," << c[7] << ")\n";
    out << "exact    " << geometry::Describe(exact.region);
    if (exact.shape != geometry::Shape::Proper)
        out << " (the triangle is degenerate: " << geometry::Describe(exact.shape) << " vertices)";
    out << "\n\n";
    for (std::size_t test = 0; test < kTestIds.size(); ++test) {
        const geometry::Outcome answer = Ask(test, t, c[6], c[7]);
        out << std::left << std::setw(8) << kTestIds[test] << std::setw(34) << Describe(answer)
            << (geometry::IsError(answer) ? "error"
                : Agrees(answer, exact)   ? "agrees"
                                          : "disagrees")
            << "\n";
    }
    if (explain)
        out << "\n" << analysis::FormatExplanation(analysis::Explain(t, c[6], c[7]));
    return kExitOk;
}

} // namespace

CommandRun AddCheckCommand(CLI::App& app)
{
    auto args = std::make_shared<std::vector<std::string>>();
    auto explain = std::make_shared<bool>(false);
    CLI::App* check =
        app.add_subcommand("check", "Each test's answer for one point, beside the exact answer");
    check
        ->add_option("X1 Y1 X2 Y2 X3 Y3 PX PY", *args,
                     "The triangle's vertices and the point (32-bit integers)")
        ->type_name("INT")
        ->required()
        ->expected(8);
    check->add_flag("--explain", *explain,
                    "Then each test step by step: every value it computes, exactly, beside the exact value, "
                    "and the comparison that decided its answer");
    return [args, explain](Streams io) { return Check(*args, *explain, io.out); };
}

} // namespace cli

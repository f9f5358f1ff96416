/*
 * Turns the examples a study kept into output: a JSON array for one row, or indented text for a
 * whole result. Both take their check line from ExampleCheckLine with the row's method, so the two
 * forms show the same command.
 */
#include "commands/StudyExamples.h"

#include "Command.h"
#include "analysis/StudyFigures.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace cli {

namespace {

} // namespace

nlohmann::json ExamplesJson(const analysis::StudyRow& row)
{
    // Starts as an explicit array so that a row with no examples gives [] and not null.
    nlohmann::json examples = nlohmann::json::array();
    for (const analysis::StudyExample& e : row.examples)
        examples.push_back({{"kind", e.kind},
                            {"answer", analysis::Describe(e.answer)},
                            {"exact", analysis::RegionKey(e.exact)},
                            {"check", analysis::ExampleCheckLine(e, *row.method)}});
    return examples;
}

std::string ExamplesTable(const analysis::StudyResult& result)
{
    std::string out;
    for (const analysis::StudyBlock& block : result.blocks) {
        // A class whose rows are all without examples gets no heading; if no class has any, the
        // result is an empty string.
        const bool any = std::any_of(block.rows.begin(), block.rows.end(),
                                     [](const analysis::StudyRow& r) { return !r.examples.empty(); });
        if (!any)
            continue;
        out += "\n" + std::string(block.inputClass->name) + ": examples, each as the check that shows it\n";
        for (const analysis::StudyRow& row : block.rows) {
            if (row.examples.empty())
                continue;
            out += std::string(row.method->name) + "\n";
            // The region is worded for a reader here, while the JSON holds its RegionKey.
            for (const analysis::StudyExample& e : row.examples)
                out += "  " + std::string(e.kind) + ", " + std::string(analysis::Describe(e.answer)) +
                       " where it is " + std::string(geometry::Describe(e.exact)) + ": " +
                       analysis::ExampleCheckLine(e, *row.method) + "\n";
        }
    }
    return out;
}

// CLI11 keeps a reference to `text` and fills it during parsing, so the string must outlive the
// parse.
void AddExamplesOption(CLI::App& study, std::string& text)
{
    study
        .add_option(
            "--examples", text,
            "The first N points of each kind of wrong answer and error kept for each class and method, "
            "each as the trilab-cli check line that shows it: in the JSON (default 3), and, when "
            "given, below the table (at most 100)")
        ->type_name("N");
}

} // namespace cli

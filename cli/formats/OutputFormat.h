#pragma once

// The output formats, as one table: --format is parsed into an OutputFormat by one helper that
// every command shares, so that a format is named, listed in the help, completed and refused
// from this one place.

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace cli {

enum class OutputFormat { Table, Csv, Json, Jsonl, Markdown };

struct OutputFormatRow {
    OutputFormat format;
    std::string_view name; // as --format spells it
};

/// Every format, in the order that help, completion and messages list them.
inline constexpr OutputFormatRow kOutputFormats[] = {{OutputFormat::Table, "table"},
                                                     {OutputFormat::Csv, "csv"},
                                                     {OutputFormat::Json, "json"},
                                                     {OutputFormat::Jsonl, "jsonl"},
                                                     {OutputFormat::Markdown, "markdown"}};

/// What a command with a table of results offers: the table, CSV, JSON and Markdown.
inline constexpr OutputFormat kTableFormats[] = {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Json,
                                                 OutputFormat::Markdown};

/// The name --format gives the format.
std::string_view FormatName(OutputFormat format);

/// The format of a name, or none.
std::optional<OutputFormat> FormatNamed(std::string_view name);

/// The names of `formats` in the table's order, for a help text: "table, csv, json or markdown".
std::string FormatList(std::span<const OutputFormat> formats);

/// --format FORMAT on `command`, read into `format`, which holds the default; any other name
/// than those of `formats` is a usage error that lists them, and completion offers them. The
/// help is "<FormatList> (default <name>)", or `help` where one is given.
CLI::Option* AddFormatOption(CLI::App& command, OutputFormat& format, std::span<const OutputFormat> formats,
                             const std::string& help = {});

} // namespace cli

#include "formats/OutputFormat.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <vector>

namespace cli {

std::string_view FormatName(OutputFormat format)
{
    for (const OutputFormatRow& row : kOutputFormats)
        if (row.format == format)
            return row.name;
    return "?";
}

std::optional<OutputFormat> FormatNamed(std::string_view name)
{
    for (const OutputFormatRow& row : kOutputFormats)
        if (row.name == name)
            return row.format;
    return std::nullopt;
}

namespace {

// The names of `formats` in the table's order, whatever order the command gave them in.
std::vector<std::string> Names(std::span<const OutputFormat> formats)
{
    std::vector<std::string> names;
    for (const OutputFormatRow& row : kOutputFormats)
        if (std::find(formats.begin(), formats.end(), row.format) != formats.end())
            names.emplace_back(row.name);
    return names;
}

} // namespace

std::string FormatList(std::span<const OutputFormat> formats)
{
    const std::vector<std::string> names = Names(formats);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

CLI::Option* AddFormatOption(CLI::App& command, OutputFormat& format, std::span<const OutputFormat> formats,
                             const std::string& help)
{
    // The validator runs before the callback, so that the callback only meets a known name.
    return command
        .add_option_function<std::string>(
            "--format", [&format](const std::string& name) { format = FormatNamed(name).value(); },
            help.empty() ? FormatList(formats) + " (default " + std::string(FormatName(format)) + ")" : help)
        ->type_name("FORMAT")
        ->check(CLI::IsMember(Names(formats)));
}

} // namespace cli

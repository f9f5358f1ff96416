// The lines around a result's table, as each format writes them.

#include "formats/Columns.h"

namespace cli {

std::string MarkdownText(std::string_view line)
{
    std::string text;
    // What opens a block at the start of a line: a heading, a quote, a list item ("-", "+", "1."
    // or "1)" and a space), a rule or a heading's underline.
    const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    const auto spaceAfter = [&](std::size_t at) { return at + 1 >= line.size() || line[at + 1] == ' '; };
    const bool opens =
        !line.empty() && (line[0] == '#' || line[0] == '>' ||
                          ((line[0] == '-' || line[0] == '+' || line[0] == '=') &&
                           (spaceAfter(0) || line.find_first_not_of(line[0]) == std::string_view::npos)) ||
                          (digits > 0 && digits < line.size() &&
                           (line[digits] == '.' || line[digits] == ')') && spaceAfter(digits)));
    if (opens) {
        text.append(line.substr(0, digits));
        line.remove_prefix(digits);
        text += '\\';
    }
    for (const char c : line) {
        if (std::string_view("\\`*_[]<~|").find(c) != std::string_view::npos)
            text += '\\';
        text += c;
    }
    return text;
}

void WriteTextLines(std::string_view text, OutputFormat format, std::ostream& out)
{
    if (format != OutputFormat::Markdown) {
        out << text;
        return;
    }
    // Lines that follow each other make a paragraph, each ending in a hard break (a backslash),
    // so that a line stays a line; an empty line ends the paragraph.
    std::string paragraph;
    const auto end = [&] {
        if (!paragraph.empty())
            out << paragraph << "\n\n";
        paragraph.clear();
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, stop - start);
        line.remove_prefix(std::min(line.size(), line.find_first_not_of(' ')));
        if (line.empty())
            end();
        else
            paragraph += (paragraph.empty() ? "" : "\\\n") + MarkdownText(line);
        start = stop + 1;
    }
    end();
}

} // namespace cli

#pragma once

// One list of columns, many writers: a result's rows are written as a table, Markdown, CSV or
// JSON from the same columns, so that a column is added in one place and the formats cannot
// drift apart. Records that stream out a batch at a time (check --input's) have columns of
// their own kind and a writer that builds no values on the way. A command that writes its own
// lines around a table (a heading, a legend) writes them through WriteTextLines, which Markdown
// makes paragraphs.

#include "Command.h"
#include "formats/OutputFormat.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cli {

/// A value as JSON and CSV hold it, and as a table shows it.
struct Cell {
    nlohmann::json value;  // JSON's value, CSV's text; null is empty in CSV, Absent() too
    std::string shown;     // the table's text
    bool endsLine = false; // the table's row ends with this text, which then widens no column
};

/// A value this row's JSON leaves out, and CSV leaves empty.
inline nlohmann::json Absent()
{
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

enum class Align { Left, Right };

/// Where a column stands in a table: aligned in a field at least `width` characters wide, and
/// where `fit`, as wide as its widest text (the heading's too) and `margin` more; `gap` spaces
/// before it, except at the start of a line. A line ends at its last character: the last
/// field is never padded on the right.
struct Layout {
    Align align;
    std::size_t width;
    bool fit;
    std::size_t margin;
    std::size_t gap;
    bool untitled; // in the table with no heading: the heading is empty
};

/// As wide as its widest text, two spaces after the column before: right-aligned (numbers) or
/// left-aligned (words).
inline constexpr Layout kRight{Align::Right, 0, true, 0, 2, false};
inline constexpr Layout kLeft{Align::Left, 0, true, 0, 2, false};

/// A field exactly as wide as `width` (wider only where its text is), as setw makes it.
constexpr Layout Fixed(Align align, std::size_t width)
{
    return {align, width, false, 0, 0, false};
}

/// A field as wide as its widest text and `margin`, at least `width`, right after the one before.
constexpr Layout Fitted(Align align, std::size_t width, std::size_t margin)
{
    return {align, width, true, margin, 0, false};
}

/// One column: its heading in a table and in Markdown (none: not in either, unless the layout
/// is `untitled`), its name in CSV
/// (none: not in CSV), its cell for a row, where it stands in the table, and its place in
/// JSON: `key` unless `json` says otherwise ("" for none; "a.b" is b in the object a).
template <typename Row>
struct Column {
    Column(std::string header_, std::string key_, std::function<Cell(const Row&)> cell_,
           Layout layout_ = kRight, std::optional<std::string> json_ = std::nullopt)
        : header(std::move(header_)),
          key(std::move(key_)),
          cell(std::move(cell_)),
          layout(layout_),
          json(std::move(json_))
    {
    }

    std::string header;
    std::string key;
    std::function<Cell(const Row&)> cell;
    Layout layout;
    std::optional<std::string> json;

    bool InTable() const { return !header.empty() || layout.untitled; }
    std::string_view JsonKey() const { return json ? std::string_view(*json) : std::string_view(key); }
};

/// One row as a JSON object, from the columns with a JSON key.
template <typename Row>
nlohmann::json JsonRow(std::span<const Column<Row>> columns, const Row& row)
{
    nlohmann::json object = nlohmann::json::object();
    for (const Column<Row>& column : columns) {
        const std::string_view path = column.JsonKey();
        if (path.empty())
            continue;
        nlohmann::json value = column.cell(row).value;
        if (value.is_discarded())
            continue;
        nlohmann::json* at = &object;
        for (std::size_t start = 0;;) {
            const std::size_t dot = path.find('.', start);
            at = &(*at)[std::string(path.substr(start, dot - start))];
            if (dot == std::string_view::npos)
                break;
            start = dot + 1;
        }
        *at = std::move(value);
    }
    return object;
}

/// The rows as JSON objects.
template <typename Row>
nlohmann::json JsonRows(std::span<const Column<Row>> columns, std::span<const Row> rows)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Row& row : rows)
        list.push_back(JsonRow(columns, row));
    return list;
}

/// A CSV field: texts quoted where they must be, numbers as a stream writes them.
inline std::string CsvText(const nlohmann::json& value)
{
    if (value.is_string())
        return CsvField(value.get_ref<const std::string&>());
    if (value.is_null() || value.is_discarded())
        return "";
    if (value.is_number_float()) {
        std::ostringstream text;
        text << value.get<double>();
        return text.str();
    }
    return value.dump();
}

/// The line of CSV's keys.
template <typename Row>
void WriteCsvHeader(std::span<const Column<Row>> columns, std::ostream& out)
{
    std::string line;
    bool first = true;
    for (const Column<Row>& column : columns)
        if (!column.key.empty()) {
            line.append(first ? "" : ",").append(CsvField(column.key));
            first = false;
        }
    out << line << "\n";
}

/// The rows as CSV lines, without the keys.
template <typename Row>
void WriteCsvLines(std::span<const Column<Row>> columns, std::span<const Row> rows, std::ostream& out)
{
    std::string line;
    for (const Row& row : rows) {
        line.clear();
        bool first = true;
        for (const Column<Row>& column : columns)
            if (!column.key.empty()) {
                line.append(first ? "" : ",").append(CsvText(column.cell(row).value));
                first = false;
            }
        out << line << "\n";
    }
}

/// The rows as CSV with a line of keys first.
template <typename Row>
void WriteCsvRows(std::span<const Column<Row>> columns, std::span<const Row> rows, std::ostream& out)
{
    WriteCsvHeader(columns, out);
    WriteCsvLines(columns, rows, out);
}

/// Characters, not bytes, so that a text in UTF-8 keeps the columns.
inline std::size_t TextWidth(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

/// A table's text laid out: `cells` a line each, the first the headings where there are.
/// Each field is padded as its layout says, to `widths`.
inline std::string TableLine(std::span<const Layout> layouts, std::span<const std::size_t> widths,
                             std::span<const std::string> cells, std::span<const char> ends)
{
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Layout& layout = layouts[i];
        if (i > 0)
            text.append(layout.gap, ' ');
        const std::size_t width = TextWidth(cells[i]);
        const std::size_t pad = widths[i] > width ? widths[i] - width : 0;
        const bool last = i + 1 == cells.size() || ends[i];
        if (layout.align == Align::Right)
            text.append(pad, ' ');
        text.append(cells[i]);
        if (layout.align == Align::Left && !last)
            text.append(pad, ' ');
        if (ends[i])
            break;
    }
    return text;
}

/// A Markdown table's cell: `|` escaped, so that it cannot end the cell.
inline std::string MarkdownCell(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string cell;
    for (const char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

/// The rows as a table (`headings`: with a line of headings first), or as a GitHub-style
/// Markdown table: a row of headings, a row of dashes with colons as the table aligns each
/// column, and a row each.
template <typename Row>
void WriteTableRows(std::span<const Column<Row>> columns, std::span<const Row> rows, std::ostream& out,
                    OutputFormat format = OutputFormat::Table, bool headings = true)
{
    std::vector<const Column<Row>*> shown;
    std::vector<Layout> layouts;
    for (const Column<Row>& column : columns)
        if (column.InTable()) {
            shown.push_back(&column);
            layouts.push_back(column.layout);
        }
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<char>> ends;
    for (const Row& row : rows) {
        std::vector<std::string>& line = cells.emplace_back();
        std::vector<char>& end = ends.emplace_back();
        for (const Column<Row>* column : shown) {
            Cell cell = column->cell(row);
            line.push_back(std::move(cell.shown));
            end.push_back(cell.endsLine);
            if (cell.endsLine)
                break;
        }
    }
    std::vector<std::string> titles;
    for (const Column<Row>* column : shown)
        titles.push_back(column->header);
    if (format == OutputFormat::Markdown) {
        // A column with no heading that is empty in every row (notes that no row has) is left out.
        std::vector<char> kept;
        for (std::size_t i = 0; i < shown.size(); ++i)
            kept.push_back(!titles[i].empty() ||
                           std::any_of(cells.begin(), cells.end(), [i](const auto& line) {
                               return i < line.size() && !line[i].empty();
                           }));
        const auto write = [&](const std::vector<std::string>& line) {
            std::string text = "|";
            for (std::size_t i = 0; i < shown.size(); ++i)
                if (kept[i])
                    text.append(" ").append(i < line.size() ? MarkdownCell(line[i]) : "").append(" |");
            out << text << "\n";
        };
        write(titles);
        std::string rule = "|";
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (kept[i])
                rule += layouts[i].align == Align::Left ? " :--- |" : " ---: |";
        out << rule << "\n";
        for (const std::vector<std::string>& line : cells)
            write(line);
        out << "\n"; // a block ends with an empty line, so that a paragraph after it is not a row
        return;
    }
    std::vector<std::size_t> widths;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Layout& layout = layouts[i];
        std::size_t widest = headings ? TextWidth(titles[i]) : 0;
        for (std::size_t r = 0; r < cells.size(); ++r)
            if (i < cells[r].size() && !ends[r][i])
                widest = std::max(widest, TextWidth(cells[r][i]));
        widths.push_back(layout.fit ? std::max(layout.width, widest + layout.margin) : layout.width);
    }
    if (headings)
        out << TableLine(layouts, widths, titles, std::vector<char>(titles.size(), 0)) << "\n";
    for (std::size_t r = 0; r < cells.size(); ++r)
        out << TableLine(std::span<const Layout>(layouts).first(cells[r].size()), widths, cells[r], ends[r])
            << "\n";
}

/// A column of records that stream out a batch at a time, where no width can wait for the
/// widest: a fixed field in the table, and text appended straight into the output, so that a
/// million records cost their text and no values built on the way. `text` appends the table's
/// and Markdown's text (none: not in either), `value` the text of CSV's field (`key`, none: not
/// in CSV) and of JSON's value at `json` ("a.b" is b in the object a; quoted where `quoted`);
/// both get `index`, which tells apart the columns that share a function (a method's).
template <typename Row>
struct StreamColumn {
    using Append = void (*)(std::string& out, const Row& row, std::size_t index);

    std::string header;
    std::string key;
    std::string json;
    Layout layout;
    Append text;
    Append value; // for CSV and JSON; none where `write` gives it
    std::size_t index = 0;
    bool quoted = true; // a string: quoted in JSON, and in CSV where it must be
    bool plain = false; // a number or a word of ours: nothing in it to quote or escape
    // The value written at `at`, at most kMaxWritten characters, returning its end: where every
    // column of a record has one and is plain, CSV and JSON lines are built in place.
    char* (*write)(char* at, const Row& row, std::size_t index) = nullptr;
};

/// The most characters a StreamColumn's `write` puts down.
inline constexpr std::size_t kMaxWritten = 32;

/// `text` at `at`, returning its end.
inline char* Put(char* at, std::string_view text)
{
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

/// A JSON string's characters, escaped, without its quotes.
inline void AppendJsonEscaped(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out.append(1, '\\').append(1, c);
        else if (byte < 0x20)
            out.append("\\u00").append(1, kHex[byte >> 4]).append(1, kHex[byte & 15]);
        else
            out += c;
    }
}

/// A JSON string's text, quotes and all.
inline void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    AppendJsonEscaped(out, text);
    out += '"';
}

/// A field of a table's line at its layout's width; `first` without the gap before it.
inline void AppendField(std::string& out, std::string_view text, const Layout& layout, bool first)
{
    if (!first)
        out.append(layout.gap, ' ');
    const std::size_t width = TextWidth(text);
    const std::size_t pad = layout.width > width ? layout.width - width : 0;
    if (layout.align == Align::Right)
        out.append(pad, ' ');
    out += text;
    if (layout.align == Align::Left)
        out.append(pad, ' ');
}

/// Streamed records as one format writes them, from their columns: a table's lines, Markdown's
/// rows, CSV's lines, or a JSON object a line with its keys in the columns' order.
template <typename Row>
class StreamWriter {
public:
    StreamWriter(std::vector<StreamColumn<Row>> columns, OutputFormat format)
        : columns_(std::move(columns)), format_(format)
    {
        if (format_ == OutputFormat::Json || format_ == OutputFormat::Jsonl)
            PlanJson();
        // Built in place where the line's most fits the buffer Append keeps on the stack.
        std::size_t most = jsonEnd_.size() + 2;
        inPlace_ = true;
        for (std::size_t j = 0; j < columns_.size(); ++j) {
            const bool used =
                format_ == OutputFormat::Csv ? !columns_[j].key.empty() : !columns_[j].json.empty();
            if (!used)
                continue;
            inPlace_ = inPlace_ && columns_[j].write && columns_[j].plain;
            most += kMaxWritten + 1 + (j < jsonBefore_.size() ? jsonBefore_[j].size() : 0);
        }
        inPlace_ =
            inPlace_ && most <= kInPlace &&
            (format_ == OutputFormat::Csv || format_ == OutputFormat::Json || format_ == OutputFormat::Jsonl);
    }

    /// The line of headings (none for JSON lines).
    std::string Header() const
    {
        std::string out;
        switch (format_) {
        case OutputFormat::Csv:
            for (const StreamColumn<Row>& column : columns_)
                if (!column.key.empty())
                    out.append(out.empty() ? "" : ",").append(CsvField(column.key));
            return out + "\n";
        case OutputFormat::Markdown: {
            std::string rule = "|";
            out = "|";
            for (const StreamColumn<Row>& column : columns_)
                if (column.text) {
                    out.append(" ").append(MarkdownCell(column.header)).append(" |");
                    rule += column.layout.align == Align::Left ? " :--- |" : " ---: |";
                }
            return out + "\n" + rule + "\n";
        }
        case OutputFormat::Table: {
            bool first = true;
            for (const StreamColumn<Row>& column : columns_)
                if (column.text) {
                    AppendField(out, column.header, column.layout, first);
                    first = false;
                }
            while (!out.empty() && out.back() == ' ') // a line ends at its last character
                out.pop_back();
            return out + "\n";
        }
        case OutputFormat::Json:
        case OutputFormat::Jsonl:
            break;
        }
        return out;
    }

    /// One record appended to `out`.
    void Append(const Row& row, std::string& out) const
    {
        if (inPlace_) {
            char line[kInPlace];
            out.append(line, static_cast<std::size_t>(WriteInPlace(row, line) - line));
            return;
        }
        std::string cell;
        bool first = true;
        switch (format_) {
        case OutputFormat::Table:
            for (const StreamColumn<Row>& column : columns_)
                if (column.text) {
                    cell.clear();
                    column.text(cell, row, column.index);
                    AppendField(out, cell, column.layout, first);
                    first = false;
                }
            while (!out.empty() && out.back() == ' ') // a line ends at its last character
                out.pop_back();
            out += '\n';
            return;
        case OutputFormat::Markdown:
            out += '|';
            for (const StreamColumn<Row>& column : columns_)
                if (column.text) {
                    cell.clear();
                    column.text(cell, row, column.index);
                    out.append(" ").append(MarkdownCell(cell)).append(" |");
                }
            out += '\n';
            return;
        case OutputFormat::Csv:
            // Each value straight into the line, quoted afterwards in the rare case it must be.
            for (const StreamColumn<Row>& column : columns_)
                if (!column.key.empty()) {
                    if (!first)
                        out += ',';
                    const std::size_t start = out.size();
                    AppendValue(out, column, row);
                    if (column.quoted && !column.plain &&
                        std::any_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                                    [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; })) {
                        const std::string field = CsvField(std::string_view(out).substr(start));
                        out.replace(start, std::string::npos, field);
                    }
                    first = false;
                }
            out += '\n';
            return;
        case OutputFormat::Json:
        case OutputFormat::Jsonl:
            // The text between values holds the quotes around them: a value goes straight in,
            // escaped afterwards in the rare case it must be.
            for (std::size_t j = 0; j < columns_.size(); ++j)
                if (!columns_[j].json.empty()) {
                    out += jsonBefore_[j];
                    const std::size_t start = out.size();
                    AppendValue(out, columns_[j], row);
                    if (columns_[j].quoted && !columns_[j].plain &&
                        std::any_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), [](char c) {
                            return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
                        })) {
                        cell.assign(out, start);
                        out.resize(start);
                        AppendJsonEscaped(out, cell);
                    }
                }
            out += jsonEnd_;
            return;
        }
    }

private:
    static constexpr std::size_t kInPlace = 4096;

    // A column's value appended, by `value` or, where it has none, by `write`.
    static void AppendValue(std::string& out, const StreamColumn<Row>& column, const Row& row)
    {
        if (column.value) {
            column.value(out, row, column.index);
            return;
        }
        char written[kMaxWritten];
        out.append(written, static_cast<std::size_t>(column.write(written, row, column.index) - written));
    }

    // A CSV or JSON line at `at`, each value written where it goes; returns its end.
    char* WriteInPlace(const Row& row, char* at) const
    {
        if (format_ == OutputFormat::Csv) {
            bool first = true;
            for (const StreamColumn<Row>& column : columns_)
                if (!column.key.empty()) {
                    if (!first)
                        *at++ = ',';
                    at = column.write(at, row, column.index);
                    first = false;
                }
            *at++ = '\n';
            return at;
        }
        for (std::size_t j = 0; j < columns_.size(); ++j)
            if (!columns_[j].json.empty()) {
                at = Put(at, jsonBefore_[j]);
                at = columns_[j].write(at, row, columns_[j].index);
            }
        return Put(at, jsonEnd_);
    }

    // The text before each value is the same in every record: the quote that ends the value
    // before it, the braces that close and open objects as a key's path leaves the one before
    // it ("a.b" then "a.c" share the object a), the comma, the key and the value's own quote.
    void PlanJson()
    {
        std::string_view open; // the path of the object the last key went into, "" for the record
        std::string text = "{";
        bool first = true;
        jsonBefore_.resize(columns_.size());
        const auto closeTo = [&](std::size_t shared) {
            for (std::size_t i = shared; i < open.size(); ++i)
                if (open[i] == '.' || i == shared)
                    text += '}';
        };
        for (std::size_t j = 0; j < columns_.size(); ++j) {
            const std::string_view path = columns_[j].json;
            if (path.empty())
                continue;
            const std::size_t dot = path.rfind('.');
            const std::string_view parent = dot == std::string_view::npos ? "" : path.substr(0, dot);
            std::size_t shared = 0; // where the objects both paths are in end: whole names only
            for (std::size_t i = 0;; ++i) {
                const bool openEnds = i == open.size(), parentEnds = i == parent.size();
                if ((openEnds || open[i] == '.') && (parentEnds || parent[i] == '.'))
                    shared = i;
                if (openEnds || parentEnds || open[i] != parent[i])
                    break;
            }
            closeTo(shared);
            if (!first)
                text += ',';
            for (std::size_t start = shared; start < parent.size();) {
                if (parent[start] == '.')
                    ++start;
                const std::size_t end = std::min(parent.find('.', start), parent.size());
                AppendJsonString(text, parent.substr(start, end - start));
                text += ":{";
                start = end;
            }
            open = parent;
            AppendJsonString(text, path.substr(dot == std::string_view::npos ? 0 : dot + 1));
            text += columns_[j].quoted ? ":\"" : ":";
            jsonBefore_[j] = std::exchange(text, columns_[j].quoted ? "\"" : "");
            first = false;
        }
        closeTo(0);
        jsonEnd_ = text + "}\n";
    }

    std::vector<StreamColumn<Row>> columns_;
    OutputFormat format_;
    std::vector<std::string> jsonBefore_; // a JSON column's: the text before its value
    std::string jsonEnd_;                 // after the last value, its quote included
    bool inPlace_ = false;                // lines built in place (WriteInPlace)
};

/// Lines of text around a table, as the table's format writes them: as they are, or in
/// Markdown as paragraphs, each followed by an empty line as a Markdown table is: lines that
/// follow each other make one, a hard break (a backslash) ending each but its last, their
/// leading spaces dropped and their characters that Markdown would read as markup escaped.
void WriteTextLines(std::string_view text, OutputFormat format, std::ostream& out);

/// A line of text in Markdown: a backslash before each character that would be markup (`\`,
/// `` ` ``, `*`, `_`, `[`, `]`, `<`, `|`) and before a line's first character where it would
/// start a heading, a quote, a list or a rule.
std::string MarkdownText(std::string_view line);

} // namespace cli

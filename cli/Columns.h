#pragma once

// One list of columns, many writers: a result's rows are written as a table, CSV or JSON from the
// same columns, so that a column is added in one place and the formats cannot drift apart.

#include "Command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <iomanip>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace cli {

/// A value as JSON and CSV hold it, and as a table shows it.
struct Cell {
    nlohmann::json value; // JSON's value; CSV writes its text
    std::string shown;    // the table's text
};

/// One column: its heading in a table (none: not in the table), its name in CSV and JSON (none:
/// only in the table), and its cell for a row.
template <typename Row>
struct Column {
    std::string header;
    std::string key;
    std::function<Cell(const Row&)> cell;
};

/// The rows as JSON objects, each column with a key.
template <typename Row>
nlohmann::json JsonRows(std::span<const Column<Row>> columns, std::span<const Row> rows)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Row& row : rows) {
        nlohmann::json object = nlohmann::json::object();
        for (const Column<Row>& column : columns)
            if (!column.key.empty())
                object[column.key] = column.cell(row).value;
        list.push_back(std::move(object));
    }
    return list;
}

/// A CSV field: texts quoted where they must be, numbers as a stream writes them.
inline std::string CsvText(const nlohmann::json& value)
{
    if (value.is_string())
        return CsvField(value.get_ref<const std::string&>());
    if (value.is_null())
        return "";
    if (value.is_number_float()) {
        std::ostringstream text;
        text << value.get<double>();
        return text.str();
    }
    return value.dump();
}

/// The rows as CSV with a line of keys first.
template <typename Row>
void WriteCsvRows(std::span<const Column<Row>> columns, std::span<const Row> rows, std::ostream& out)
{
    std::string line;
    for (const Column<Row>& column : columns)
        if (!column.key.empty())
            line.append(line.empty() ? "" : ",").append(CsvField(column.key));
    out << line << "\n";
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

/// The rows as a table: the first column left-aligned, the others right-aligned, each as wide as
/// its widest text and two spaces; the last column left-aligned after two spaces, since it is
/// words.
template <typename Row>
void WriteTableRows(std::span<const Column<Row>> columns, std::span<const Row> rows, std::ostream& out)
{
    std::vector<const Column<Row>*> shown;
    for (const Column<Row>& column : columns)
        if (!column.header.empty())
            shown.push_back(&column);
    std::vector<std::vector<std::string>> cells;
    std::vector<std::size_t> widths;
    for (const Column<Row>* column : shown)
        widths.push_back(column->header.size());
    for (const Row& row : rows) {
        std::vector<std::string>& line = cells.emplace_back();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            line.push_back(shown[i]->cell(row).shown);
            widths[i] = std::max(widths[i], line.back().size());
        }
    }
    const auto write = [&](const std::vector<std::string>& line) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i == 0)
                text.append(line[i]).append(widths[i] + 2 - line[i].size(), ' ');
            else if (i + 1 == line.size())
                text.append("  ").append(line[i]);
            else
                text.append(widths[i] + (i == 1 ? 0 : 2) - line[i].size(), ' ').append(line[i]);
        }
        out << text << "\n";
    };
    std::vector<std::string> headers;
    for (const Column<Row>* column : shown)
        headers.push_back(column->header);
    write(headers);
    for (const std::vector<std::string>& line : cells)
        write(line);
}

} // namespace cli

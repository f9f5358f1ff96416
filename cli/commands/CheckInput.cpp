#include "commands/CheckInput.h"

#include "Command.h"
#include "InputFile.h"
#include "analysis/CaseRun.h"
#include "analysis/StudyFigures.h"
#include "cases/CaseReader.h"
#include "formats/Columns.h"
#include "formats/EnvironmentJson.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace cli {

namespace {

// An error's column among study's counts, whose names the records use: the table's heading,
// and CSV's and JSON's key.
const analysis::StudyCountColumn* ErrorColumn(analysis::Answer answer)
{
    const auto columns = analysis::StudyCountColumns();
    switch (answer) {
    case analysis::Answer::DivisionByZero:
        return &columns[2];
    case analysis::Answer::InvalidOperation:
        return &columns[3];
    case analysis::Answer::LibraryError:
        return &columns[4];
    case analysis::Answer::Inside:
    case analysis::Answer::Outside:
        break;
    }
    return nullptr;
}

// Each answer's word, found once: a record asks for it at every method.
using AnswerWords = std::array<std::string_view, analysis::kAnswerKinds>;

AnswerWords Words(std::string_view analysis::StudyCountColumn::*name)
{
    AnswerWords words;
    for (std::size_t a = 0; a < words.size(); ++a) {
        const auto answer = static_cast<analysis::Answer>(a);
        const analysis::StudyCountColumn* error = ErrorColumn(answer);
        words[a] = error ? error->*name : analysis::Describe(answer);
    }
    return words;
}

std::string_view TableWord(analysis::Answer answer)
{
    static const AnswerWords words = Words(&analysis::StudyCountColumn::header);
    return words[static_cast<std::size_t>(answer)];
}

std::string_view Key(analysis::Answer answer)
{
    static const AnswerWords words = Words(&analysis::StudyCountColumn::key);
    return words[static_cast<std::size_t>(answer)];
}

enum class Verdict { Agrees, Disagrees, Error, InputRounding };

// The exact answer has a column of its own, before the methods; other exact methods, with
// another boundary rule, are methods like the rest.
bool IsTheExactColumn(const analysis::Method& m)
{
    return analysis::IsTheExactAnswer(m);
}

// As check judges a row: an error is the method's own whatever its input, and where float(x)
// moved the point the four tests answered for another one.
Verdict Judge(analysis::Answer answer, const analysis::Method& m, const geometry::ExactAnswer& exact,
              const geometry::RealTriangle& triangle, bool moved)
{
    if (analysis::IsError(answer))
        return Verdict::Error;
    if (moved && m.input == analysis::Input::Float)
        return Verdict::InputRounding;
    return analysis::Agrees(answer, exact, m.boundary, triangle) ? Verdict::Agrees : Verdict::Disagrees;
}

std::string_view Key(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Agrees:
        return "agrees";
    case Verdict::Disagrees:
        return "disagrees";
    case Verdict::Error:
        return "error";
    case Verdict::InputRounding:
        return "input_rounding";
    }
    return "?";
}

void AppendNumber(std::string& out, std::uint64_t n)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// A case of a batch, as its record's columns read it.
struct Record {
    const analysis::CaseBatch* batch;
    std::size_t i;
    std::span<const analysis::Method* const> methods;
    geometry::RealTriangle triangle; // the rules judge by the triangle itself (top-left by its edges)
    bool moved;                      // float(x) moved the point: the four tests answered for another
};

// Method m's answer for the record's case.
analysis::Answer AnswerOf(const Record& r, std::size_t m)
{
    return r.batch->answers[r.i * r.methods.size() + m];
}

// A method's counts over every case, a row of the closing summary.
struct SummaryRow {
    const analysis::Method* method;
    const analysis::StudyCounts* counts;
};

// Each output format's records of a batch, its header and its closing summary, from one list of
// columns for the records and one for the summary.
class Records {
public:
    Records(OutputFormat format, std::vector<const analysis::Method*> methods)
        : format_(format), methods_(std::move(methods)), writer_(RecordColumns(methods_), format)
    {
    }

    std::string Header() const
    {
        std::ostringstream out;
        if (format_ == OutputFormat::Table || format_ == OutputFormat::Markdown)
            WriteTextLines(
                "each method's answer; ! wrong, ~ input rounding: float(x) moved the point, not judged\n",
                format_, out);
        return out.str() + writer_.Header();
    }

    void Format(analysis::CaseBatch& batch) const
    {
        std::string& out = batch.text;
        out.reserve(batch.cases.size() * (24 + 32 * methods_.size())); // a record's most, nearly
        for (std::size_t i = 0; i < batch.cases.size(); ++i) {
            // An integer triangle is the same triangle of doubles.
            const std::array<double, 8>& v = batch.cases[i].coordinates;
            const Record record{
                &batch, i, methods_, {v[0], v[1], v[2], v[3], v[4], v[5]}, batch.moved[i] != 0};
            writer_.Append(record, out);
        }
    }

    std::string Summary(const analysis::CaseRunResult& r, const std::string& name) const
    {
        std::vector<SummaryRow> rows;
        for (std::size_t m = 0; m < methods_.size(); ++m)
            rows.push_back({methods_[m], &r.counts[m]});
        const std::vector<Column<SummaryRow>> columns = SummaryColumns();
        if (format_ == OutputFormat::Jsonl) {
            nlohmann::json s;
            s["cases"] = r.cases;
            s["invalid"] = r.invalid;
            s["first_invalid_line"] =
                r.invalid > 0 && r.firstProblem ? nlohmann::json(r.firstProblem->line) : nlohmann::json();
            s["methods"] = JsonRows<SummaryRow>(columns, rows);
            return "{\"summary\":" + s.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}\n";
        }
        if (format_ != OutputFormat::Table && format_ != OutputFormat::Markdown)
            return {};
        std::ostringstream out;
        std::string text = name + ": " + std::to_string(r.cases) + " cases";
        if (r.invalid > 0 && r.firstProblem)
            text += "; " + std::to_string(r.invalid) + " invalid records skipped, the first at line " +
                    std::to_string(r.firstProblem->line);
        text += "\nright: share of the cases where the answer is right\n"
                "rounding, boundary: wrong inside or outside; wrong on an edge or at a vertex\n"
                "div/0, invalid, library: the errors raised instead of an answer\n"
                "input: float inputs whose exact class the conversion changed, not judged\n";
        out << "\n"; // after the records: in Markdown, the end of their table
        WriteTextLines(text, format_, out);
        WriteTableRows<SummaryRow>(columns, rows, out, format_);
        WriteTextLines("* open boundary: an edge or a vertex is outside; the others count it inside\n",
                       format_, out);
        return out.str();
    }

private:
    static constexpr std::size_t kLineWidth = 6;
    static constexpr std::size_t kExactWidth = 14;

    // Each case's columns: its line, the exact answer, and each method's answer and verdict.
    static std::vector<StreamColumn<Record>>
    RecordColumns(const std::vector<const analysis::Method*>& methods)
    {
        using Column = StreamColumn<Record>;
        std::vector<Column> columns;
        const auto line = [](std::string& out, const Record& r, std::size_t) {
            AppendNumber(out, r.batch->cases[r.i].line);
        };
        // Each column writes its CSV and JSON value in place (at most kMaxWritten characters: a
        // line's number and our words are shorter), so that those lines are built without a call a
        // piece.
        columns.push_back({"line", "line", "line", Fixed(Align::Right, kLineWidth), line, nullptr, 0, false,
                           true, [](char* at, const Record& r, std::size_t) {
                               return std::to_chars(at, at + 20, r.batch->cases[r.i].line).ptr;
                           }});
        columns.push_back({"exact",
                           "exact",
                           "exact",
                           {Align::Left, kExactWidth, false, 0, 2, false},
                           [](std::string& out, const Record& r, std::size_t) {
                               const geometry::ExactAnswer& exact = r.batch->exact[r.i];
                               out += geometry::Describe(exact.region);
                               if (exact.shape != geometry::Shape::Proper)
                                   out += '*';
                           },
                           nullptr,
                           0,
                           true,
                           true,
                           [](char* at, const Record& r, std::size_t) {
                               return Put(at, analysis::RegionKey(r.batch->exact[r.i].region));
                           }});
        columns.push_back({"", "shape", "shape", Fixed(Align::Left, 0), nullptr, nullptr, 0, true, true,
                           [](char* at, const Record& r, std::size_t) {
                               return Put(at, geometry::Describe(r.batch->exact[r.i].shape));
                           }});
        // Method m's columns, `m` their index. Each value is a word of ours: plain.
        const Column::Append shown = [](std::string& out, const Record& r, std::size_t m) {
            const analysis::Answer answer = AnswerOf(r, m);
            out += TableWord(answer);
            const Verdict v = Judge(answer, *r.methods[m], r.batch->exact[r.i], r.triangle, r.moved);
            out += v == Verdict::Disagrees ? "!" : v == Verdict::InputRounding ? "~" : "";
        };
        for (std::size_t m = 0; m < methods.size(); ++m) {
            const std::string name(methods[m]->name);
            // The exact column before them stands for the exact method.
            columns.push_back(
                {name, name, "methods." + name + ".answer",
                 Fixed(Align::Left, std::max<std::size_t>(name.size(), 8) + 2),
                 IsTheExactColumn(*methods[m]) ? nullptr : shown, nullptr, m, true, true,
                 [](char* at, const Record& r, std::size_t i) { return Put(at, Key(AnswerOf(r, i))); }});
            columns.push_back({"", name + "_verdict", "methods." + name + ".verdict", Fixed(Align::Left, 0),
                               nullptr, nullptr, m, true, true, [](char* at, const Record& r, std::size_t i) {
                                   return Put(at, Key(Judge(AnswerOf(r, i), *r.methods[i],
                                                            r.batch->exact[r.i], r.triangle, r.moved)));
                               }});
        }
        return columns;
    }

    static std::vector<Column<SummaryRow>> SummaryColumns()
    {
        std::vector<Column<SummaryRow>> columns = {
            {"method", "",
             [](const SummaryRow& r) {
                 const std::string name(r.method->name);
                 return Cell{name, name + (r.method->boundary == analysis::Boundary::Open ? "*" : "")};
             },
             Fixed(Align::Left, 18), "name"},
            {"", "",
             [](const SummaryRow& r) {
                 return Cell{r.counts->answers.Points(), ""};
             },
             kRight, "points"},
            {"right", "",
             [](const SummaryRow& r) {
                 return Cell{r.counts->right, analysis::Percent(r.counts->right, r.counts->answers.Points())};
             },
             Fixed(Align::Right, 8), "right"},
        };
        for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
            columns.push_back({std::string(column.header), "",
                               [count = column.count](const SummaryRow& r) {
                                   return Cell{count(*r.counts), std::to_string(count(*r.counts))};
                               },
                               Fixed(Align::Right, static_cast<std::size_t>(column.width)),
                               std::string(column.key)});
        columns.push_back({"input", "",
                           [](const SummaryRow& r) {
                               return Cell{r.counts->inputRounding,
                                           r.method->input == analysis::Input::Float
                                               ? std::to_string(r.counts->inputRounding)
                                               : "-"};
                           },
                           Fixed(Align::Right, 7), "input_rounding"});
        return columns;
    }

    OutputFormat format_;
    std::vector<const analysis::Method*> methods_;
    StreamWriter<Record> writer_;
};

std::optional<cases::Format> NamedFormat(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return text == "wkt" ? cases::Format::Wkt : cases::Format::Rows;
}

} // namespace

void AddCheckInputOptions(CLI::App& check, CheckInputArgs& a)
{
    CLI::Option* input = check.add_option(
        "--input", a.input,
        "Check every case of FILE (- for standard input) instead of one: rows of X1 Y1 X2 Y2 X3 Y3 PX PY "
        "split by spaces, tabs or commas, with an optional header, # comments and blank lines, six empty "
        "triangle cells repeating the triangle above; or WKT, a POLYGON of a triangle followed by POINT or "
        "MULTIPOINT lines, or a GEOMETRYCOLLECTION of the two. Lines of at most 1 MiB, at most 10^15 cases. "
        "One record a case, each with its line number, then the counts per method (default: none; the one "
        "case "
        "of the command line)");
    input->type_name("FILE");
    check
        .add_option(
            "--input-format", a.inputFormat,
            "rows or wkt (default: the first line holding a record decides); a line in the other format "
            "is an error")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(std::vector<std::string>{"rows", "wkt"}))
        ->needs(input);
    check
        .add_flag(
            "--skip-invalid", a.skipInvalid,
            "Count the records that cannot be read and go on, rather than stop at the first; the summary "
            "gives their number and the first one's line")
        ->needs(input);
    check.add_option("--threads", a.threads, ThreadsHelp())->type_name("N")->needs(input);
}

int CheckInputRun(const CheckInputArgs& a, const std::string& methodNames, OutputFormat format, Streams io)
{
    analysis::CaseRunOptions options;
    options.methods = MethodList(methodNames);
    options.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    options.skipInvalid = a.skipInvalid;
    const std::optional<cases::Format> named = NamedFormat(a.inputFormat);

    InputFile file(a.input, "check: --input");
    const Records records(format, options.methods);
    const auto formatBatch = [&records](analysis::CaseBatch& batch) { records.Format(batch); };
    const auto writeBatch = [&io](const analysis::CaseBatch& batch) {
        io.out << batch.text;
        io.out.flush(); // each batch as it is done, for a reader at the other end of a pipe
        return static_cast<bool>(io.out);
    };
    const auto badFile = [&](const cases::Problem& problem) {
        io.err << "trilab-cli: " << Where(file.Name(), problem) << "\n";
        return kExitUsage;
    };

    std::optional<analysis::CaseRunResult> ran;
    if (file.Regular() && !a.skipInvalid) {
        // A record that cannot be read is a usage error before any case runs, rather than a
        // failure after half the output: the cases are held as they are read, and where they
        // would take too much memory the rest of the file is only checked, then read again.
        cases::CaseReader reader(file.Source(), named);
        cases::Problem problem;
        analysis::HeldCases held;
        const cases::CaseReader::Status status = held.Read(reader, a.heldBytes, options.batchCases, problem);
        if (status == cases::CaseReader::Status::Problem)
            return badFile(problem);
        if (status == cases::CaseReader::Status::End) {
            io.out << records.Header();
            ran = analysis::RunCases(held.Feed(), options, formatBatch, writeBatch);
        } else {
            held = {};
            if (reader.Skim(problem) == cases::CaseReader::Status::Problem)
                return badFile(problem);
            file.Rewind();
        }
    }
    if (!ran) {
        io.out << records.Header();
        cases::CaseReader reader(file.Source(), named);
        ran = analysis::RunCases(reader, options, formatBatch, writeBatch);
    }
    const analysis::CaseRunResult& result = *ran;
    if (result.stopped && !io.out)
        return kExitFailure; // the failed write is reported as the program ends
    if (result.stopped && result.firstProblem) {
        io.err << "trilab-cli: " << Where(file.Name(), *result.firstProblem) << "\n";
        return kExitFailure;
    }
    io.out << records.Summary(result, file.Name());
    if (format == OutputFormat::Csv && result.invalid > 0 && result.firstProblem)
        io.err << "trilab-cli: " << file.Name() << ": " << result.invalid
               << " invalid records skipped, the first at line " << result.firstProblem->line << "\n";
    return kExitOk;
}

} // namespace cli

/*
 * Judges a whole file or stream of triangle-and-point cases, writes one record for each valid case
 * and, for the table and JSON Lines, closes with counts per method. CheckInputRun leads: it skims
 * a regular file for an unreadable record first, unless those are to be skipped, then lets
 * RunCases pull cases from the reader. RunCases passes batches to two callbacks, the first turning
 * a batch into text through Records and the second writing that text out. Records and RunCases
 * must be given the same methods in the same order, since answers, counts and column widths are
 * all found by a method's position.
 */
#include "CheckInput.h"

#include "Command.h"
#include "EnvironmentJson.h"
#include "InputFile.h"
#include "analysis/CaseRun.h"
#include "analysis/StudyFigures.h"
#include "cases/CaseReader.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>


#include <charconv>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace cli {

namespace {


// An error's column among study's counts, whose names the records use: the table's heading,
// and CSV's and JSON's key.
const analysis::StudyCountColumn* ErrorColumn(analysis::Answer answer)
{
    // The positions 2, 3 and 4 are tied to the order of StudyCountColumns: a column inserted or
    // moved there would put wrong names on the errors here without any compile error.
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
    // Null means that the method did answer, inside or outside; TableWord and Key then fall back
    // on the answer's own description.
    return nullptr;
}

std::string_view TableWord(analysis::Answer answer)
{
    const analysis::StudyCountColumn* error = ErrorColumn(answer);
    return error ? error->header : analysis::Describe(answer);
}

// For CSV and JSON. The word an error gets here is also the key of its count in the JSON summary,
// so records and summary can be matched by name.
std::string_view Key(analysis::Answer answer)
{
    const analysis::StudyCountColumn* error = ErrorColumn(answer);
    return error ? error->key : analysis::Describe(answer);
}

// InputRounding is neither right nor wrong: the method was given another point than the one the
// exact answer is about, so comparing the two would prove nothing.
enum class Verdict { Agrees, Disagrees, Error, InputRounding };

// The exact answer has a column of its own, before the methods; other exact methods, with
// another boundary rule, are methods like the rest.
bool IsTheExactColumn(const analysis::Method& m)
{
    // Applied by the table alone: CSV and JSON Lines list such a method among the others as well,
    // when it was chosen, beside their own "exact" field.
    return m.family == analysis::Family::Exact && m.boundary == analysis::Boundary::Closed;
}

// As check judges a row: an error is the method's own whatever its input, and where float(x)
// moved the point the four tests answered for another one.
Verdict Judge(analysis::Answer answer, const analysis::Method& m, const geometry::ExactAnswer& exact,
              const geometry::RealTriangle& triangle, bool moved)
{
    // The order of the tests matters: a method that raised an error at a moved point counts as an
    // error, not as input rounding.
    if (analysis::IsError(answer))
        return Verdict::Error;
    // A float holds 24 significant bits, so 16777217 becomes 16777216, and a test can be right
    // about the point it received yet differ from the exact answer. Methods with another kind of
    // input are judged even when the point moved.
    if (moved && m.input == analysis::Input::Float)
        return Verdict::InputRounding;
    return analysis::Agrees(answer, exact, m.boundary, triangle) ? Verdict::Agrees : Verdict::Disagrees;
}

// These words are part of the CSV and JSON output, so programs may read them. The "?" is reached
// by no named verdict.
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

// The largest 64-bit number has 20 digits, so 24 characters are always enough and the error code
// of to_chars needs no look. to_chars writes no terminating zero, hence the append by a pair of
// pointers.
void AppendNumber(std::string& out, std::uint64_t n)
{
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// Pads but never cuts: "42" in a width of 6 gets four spaces, while a text as long as the width or
// longer is added whole, with none, and shifts what follows. Without the test the unsigned
// subtraction would wrap round to a huge pad.
void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right = false)
{
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    if (right)
        out.append(pad, ' ');
    out += text;
    if (!right)
        out.append(pad, ' ');
}

// Each output format's records of a batch, its header and its closing summary.
class Records {
public:
    Records(OutputFormat format, std::vector<const analysis::Method*> methods)
        : format_(format), methods_(std::move(methods))
    {
        // Reads methods_, as the parameter has been moved from by now. Each width holds the name,
        // or 8 characters if that is more, and two spaces: a name of 5 gives 10, one of 12 gives
        // 14. widths_ stays parallel to methods_.
        for (const analysis::Method* m : methods_)
            widths_.push_back(std::max<std::size_t>(m->name.size(), 8) + 2);
    }

    // CSV gets two columns per method, the answer and its verdict, in the order in which Format
    // writes them. JSON Lines has no header, as every record names its own fields.
    std::string Header() const
    {
        std::string out;
        if (format_ == OutputFormat::Csv) {
            out = "line,exact,shape";
            for (const analysis::Method* m : methods_)
                out += "," + std::string(m->name) + "," + std::string(m->name) + "_verdict";
            return out + "\n";
        }
        if (format_ != OutputFormat::Table)
            return out;
        out = "each method's answer; ! wrong, ~ input rounding: float(x) moved the point, not judged\n";
        AppendPadded(out, "line", kLineWidth, true);
        out += "  ";
        AppendPadded(out, "exact", kExactWidth);
        // Skips by the same test as Format does, while m still counts all the methods; with a
        // different test the headings would stand over the wrong columns.
        for (std::size_t m = 0; m < methods_.size(); ++m)
            if (!IsTheExactColumn(*methods_[m])) // the exact column before them
                AppendPadded(out, methods_[m]->name, widths_[m]);
        TrimEnd(out);
        return out + "\n";
    }

    // Appends the records of one batch to batch.text, which has to arrive empty or old records
    // would be written again. It changes nothing else, so the text of a batch does not depend on
    // the batches before it.
    void Format(analysis::CaseBatch& batch) const
    {
        std::string& out = batch.text;
        // An estimate to spare repeated growth, not a limit: with four methods it is 16 + 48 = 64
        // bytes a case, and the string still grows if the records are longer.
        out.reserve(batch.cases.size() * (16 + 12 * methods_.size()));
        const std::size_t k = methods_.size();
        for (std::size_t i = 0; i < batch.cases.size(); ++i) {
            const geometry::ExactAnswer& exact = batch.exact[i];
            const bool moved = batch.moved[i] != 0;
            // The rules judge by the triangle itself (top-left by its edges' directions); an
            // integer triangle is the same triangle of doubles.
            const std::array<double, 8>& v = batch.cases[i].coordinates;
            // The first six of the eight coordinates; the last two are the point, which judging
            // does not need, as the exact answer already covers it.
            const geometry::RealTriangle triangle{v[0], v[1], v[2], v[3], v[4], v[5]};
            if (format_ == OutputFormat::Table) {
                std::string line;
                AppendNumber(line, batch.cases[i].line);
                AppendPadded(out, line, kLineWidth, true);
                out += "  ";
                std::string where(geometry::Describe(exact.region));
                // The star marks a degenerate triangle here; in the summary the same sign after a
                // method's name marks an open boundary.
                if (exact.shape != geometry::Shape::Proper)
                    where += "*";
                AppendPadded(out, where, kExactWidth);
                for (std::size_t m = 0; m < k; ++m) {
                    if (IsTheExactColumn(*methods_[m]))
                        continue;
                    // The answers lie case by case, with k in a row for each: with four methods,
                    // method 1 of case 2 is at 2 x 4 + 1 = 9. The exact column is skipped in the
                    // output, but its place in the array still counts.
                    const analysis::Answer answer = batch.answers[i * k + m];
                    std::string cell(TableWord(answer));
                    const Verdict verdict = Judge(answer, *methods_[m], exact, triangle, moved);
                    // An error gets no mark, since its cell already holds the error's name instead
                    // of an answer.
                    cell += verdict == Verdict::Disagrees       ? "!"
                            : verdict == Verdict::InputRounding ? "~"
                                                                : "";
                    AppendPadded(out, cell, widths_[m]);
                }
                TrimEnd(out);
                out += '\n';
            } else if (format_ == OutputFormat::Csv) {
                AppendNumber(out, batch.cases[i].line);
                out += ',';
                out += analysis::RegionKey(exact.region);
                out += ',';
                out += geometry::Describe(exact.shape);
                for (std::size_t m = 0; m < k; ++m) {
                    const analysis::Answer answer = batch.answers[i * k + m];
                    out += ',';
                    out += Key(answer);
                    out += ',';
                    out += Key(Judge(answer, *methods_[m], exact, triangle, moved));
                }
                out += '\n';
            } else {
                // Method names and the words are plain ASCII: nothing to escape.
                out += "{\"line\":";
                AppendNumber(out, batch.cases[i].line);
                out += ",\"exact\":\"";
                out += analysis::RegionKey(exact.region);
                out += "\",\"shape\":\"";
                out += geometry::Describe(exact.shape);
                out += "\",\"methods\":{";
                for (std::size_t m = 0; m < k; ++m) {
                    const analysis::Answer answer = batch.answers[i * k + m];
                    // The comma goes before every method but the first, so the object stays valid
                    // for one method as for many. Each case is one complete object on a line of
                    // its own.
                    out += m > 0 ? ",\"" : "\"";
                    out += methods_[m]->name;
                    out += "\":{\"answer\":\"";
                    out += Key(answer);
                    out += "\",\"verdict\":\"";
                    out += Key(Judge(answer, *methods_[m], exact, triangle, moved));
                    out += "\"}";
                }
                out += "}}\n";
            }
        }
    }

    // Gives the closing counts in the form that suits the format, and nothing for CSV, whose rows
    // would otherwise be followed by a line of another shape. Every chosen method has a row here,
    // the closed exact one too, though the table's records leave it out.
    std::string Summary(const analysis::CaseRunResult& r, const std::string& name) const
    {
        if (format_ == OutputFormat::Jsonl) {
            nlohmann::json s;
            s["cases"] = r.cases;
            s["invalid"] = r.invalid;
            // Null when no record was invalid, so that the key is there in every summary.
            s["first_invalid_line"] =
                r.invalid > 0 && r.firstProblem ? nlohmann::json(r.firstProblem->line) : nlohmann::json();
            s["methods"] = nlohmann::json::array();
            for (std::size_t m = 0; m < methods_.size(); ++m) {
                const analysis::StudyCounts& c = r.counts[m];
                nlohmann::json row = {
                    {"name", methods_[m]->name}, {"points", c.answers.Points()}, {"right", c.right}};
                for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
                    row[std::string(column.key)] = column.count(c);
                row["input_rounding"] = c.inputRounding;
                s["methods"].push_back(std::move(row));
            }
            // One object on one line, like the records, told apart by its "summary" key. The
            // replace handler puts a substitute character for bytes that are not UTF-8, where the
            // default would throw at the end of a long run.
            return "{\"summary\":" + s.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}\n";
        }
        if (format_ != OutputFormat::Table)
            return {};
        std::string out = "\n" + name + ": " + std::to_string(r.cases) + " cases";
        if (r.invalid > 0 && r.firstProblem)
            out += "; " + std::to_string(r.invalid) + " invalid records skipped, the first at line " +
                   std::to_string(r.firstProblem->line);
        out += "\nright: share of the cases where the answer is right\n"
               "rounding, boundary: wrong inside or outside; wrong on an edge or at a vertex\n"
               "div/0, invalid, library: the errors raised instead of an answer\n"
               "input: float inputs whose exact class the conversion changed, not judged\n";
        // The widths 18, 8 and 7 are repeated for the rows below, and those between come from the
        // columns themselves; heading and rows must be changed together.
        AppendPadded(out, "method", 18);
        AppendPadded(out, "right", 8, true);
        for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
            AppendPadded(out, column.header, static_cast<std::size_t>(column.width), true);
        AppendPadded(out, "input", 7, true);
        out += "\n";
        for (std::size_t m = 0; m < methods_.size(); ++m) {
            const analysis::StudyCounts& c = r.counts[m];
            const analysis::Method& method = *methods_[m];
            AppendPadded(
                out, std::string(method.name) + (method.boundary == analysis::Boundary::Open ? "*" : ""), 18);
            AppendPadded(out, analysis::Percent(c.right, c.answers.Points()), 8, true);
            for (const analysis::StudyCountColumn& column : analysis::StudyCountColumns())
                AppendPadded(out, std::to_string(column.count(c)), static_cast<std::size_t>(column.width),
                             true);
            // The dash says that the count cannot apply to a method that takes no floats, where a
            // 0 would read as a measured result.
            AppendPadded(out, method.input == analysis::Input::Float ? std::to_string(c.inputRounding) : "-",
                         7, true);
            out += "\n";
        }
        return out + "* open boundary: an edge or a vertex is outside; the others count it inside\n";
    }

private:
    static constexpr std::size_t kLineWidth = 6;
    static constexpr std::size_t kExactWidth = 14;

    static void TrimEnd(std::string& out)
    {
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
    }

    OutputFormat format_;
    std::vector<const analysis::Method*> methods_;
    std::vector<std::size_t> widths_;
};

// No format leaves the choice to the reader, which goes by the first line holding a record. Any
// text but "wkt" means rows, which is sufficient because the option accepts just these two words.
std::optional<cases::Format> NamedFormat(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    return text == "wkt" ? cases::Format::Wkt : cases::Format::Rows;
}

} // namespace

// The parser keeps references to the fields of a and fills them later, so a must live until
// parsing is done. The other options need --input, since they mean nothing for a single case.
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
    // 0 stands for an option that was not given and leaves the number of threads to RunCases.
    options.threads = a.threads.empty() ? 0 : static_cast<int>(Count(a.threads, "--threads", kMaxThreads));
    options.skipInvalid = a.skipInvalid;
    const std::optional<cases::Format> named = NamedFormat(a.inputFormat);

    InputFile file(a.input, "check: --input");
    // Standard input or a pipe cannot be read again, so there an unreadable record is found during
    // the run, after earlier records may have been written, and ends it with kExitFailure instead
    // of kExitUsage. With --skip-invalid such a record does not stop anything, so the first
    // reading would be wasted.
    if (file.Regular() && !a.skipInvalid) {
        // A file can be read twice: a record that cannot be read is a usage error before any
        // case runs, rather than a failure after half the output.
        cases::CaseReader check(file.Source(), named);
        cases::Problem problem;
        if (check.Skim(problem) == cases::CaseReader::Status::Problem) {
            io.err << "trilab-cli: " << Where(file.Name(), problem) << "\n";
            return kExitUsage;
        }
        // The skim has moved the file's position; without this the real reader would start where
        // the skim ended. That reader is a new object, so nothing of the first one's state carries
        // over.
        file.Rewind();
    }

    // Must outlive RunCases, whose first callback holds a reference to it. The header goes out
    // before the first batch.
    const Records records(format, options.methods);
    io.out << records.Header();
    cases::CaseReader reader(file.Source(), named);
    const analysis::CaseRunResult result = analysis::RunCases(
        reader, options, [&records](analysis::CaseBatch& batch) { records.Format(batch); },
        [&io](const analysis::CaseBatch& batch) {
            io.out << batch.text;
            io.out.flush(); // each batch as it is done, for a reader at the other end of a pipe
            // False once a write has failed, for example when the reader of a pipe has gone, so
            // that the run stops instead of working through the remaining cases for nobody.
            return static_cast<bool>(io.out);
        });
    // Tested before the problem below: with --skip-invalid a first problem can be recorded
    // although it was the output that stopped the run, and it would then be blamed wrongly.
    if (result.stopped && !io.out)
        return kExitFailure; // the failed write is reported as the program ends
    if (result.stopped && result.firstProblem) {
        io.err << "trilab-cli: " << Where(file.Name(), *result.firstProblem) << "\n";
        return kExitFailure;
    }
    io.out << records.Summary(result, file.Name());
    // The CSV summary is empty, so the skipped records are reported on standard error, where they
    // do not mix with the rows; the other formats give the number in their summary. Skipped
    // records still end in kExitOk, as the caller asked for them to be passed over.
    if (format == OutputFormat::Csv && result.invalid > 0 && result.firstProblem)
        io.err << "trilab-cli: " << file.Name() << ": " << result.invalid
               << " invalid records skipped, the first at line " << result.firstProblem->line << "\n";
    return kExitOk;
}

} // namespace cli

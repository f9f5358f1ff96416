// trilab-cli check: each method's answer for one point, beside the exact answer.

#include "Command.h"
#include "analysis/Explain.h"
#include "commands/CheckInput.h"
#include "formats/Columns.h"
#include "formats/EnvironmentJson.h"
#include "geometry/ExactDouble.h"
#include "geometry/RealNumbers.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

// One point's formats, --input's, and both as --format takes them.
constexpr OutputFormat kPointFormats[] = {OutputFormat::Table, OutputFormat::Json, OutputFormat::Markdown};
// Json is missing on purpose: Check refuses it with --input. FormatList prints this list both in
// that refusal and in the --format help, so it has to match what Check lets through to
// CheckInputRun.
constexpr OutputFormat kInputFormats[] = {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Jsonl,
                                          OutputFormat::Markdown};
// The union of the two lists above, since one --format option serves both modes. Check narrows it
// afterwards: Csv and Jsonl are refused without --input, and Json with it.
constexpr OutputFormat kCheckFormats[] = {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Json,
                                          OutputFormat::Jsonl, OutputFormat::Markdown};

// The order is shared with CheckInput::read and with the array from FloatInputs: vertex v has its
// x at 2v and its y at 2v + 1, and the point is at 6 and 7. One index therefore names a coordinate
// in all of them.
constexpr const char* kArgumentNames[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};

// AddCheckCommand binds the options straight to these fields, so the initial values are what Check
// sees when an option is not given.
struct CheckArgs {
    std::vector<std::string> coordinates;
    std::string methods = "all";
    OutputFormat format = OutputFormat::Table;
    bool explain = false;
    bool hex = false;
    CheckInputArgs file;
};

// The coordinates as read: 32-bit integers when the window's conversion takes all eight, so
// that such a check runs exactly as it always has; doubles otherwise.
struct CheckInput {
    std::array<RealCoordinate, 8> read{};
    // Starts true so that ReadInput can AND each coordinate into it. A single 0.5 among seven
    // integers makes it false, and the whole check then runs on doubles.
    bool integers = true;

    // Call it only while `integers` is true: converting a double outside the 32-bit range to
    // std::int32_t is undefined behaviour. Rows and Check both test the flag first.
    geometry::IntTriangle IntTriangle() const
    {
        geometry::IntTriangle t{};
        for (std::size_t i = 0; i < 6; ++i)
            t[i] = static_cast<std::int32_t>(read[i].value); // each is a 32-bit integer here
        return t;
    }
    // Usable for both kinds of input, because a double holds every 32-bit integer exactly.
    // CheckJson relies on this to handle integers and doubles with the same code.
    geometry::RealTriangle RealTriangle() const
    {
        return {read[0].value, read[1].value, read[2].value, read[3].value, read[4].value, read[5].value};
    }
};

CheckInput ReadInput(const std::vector<std::string>& texts)
{
    // The positional option is not required, so a run with neither coordinates nor --input arrives
    // here with an empty list. The indexing below, and in everything that takes a CheckInput,
    // depends on there being exactly eight.
    if (texts.size() != 8)
        throw UsageError("check: expected 8 coordinates, or --input FILE");
    CheckInput input;
    for (std::size_t i = 0; i < 8; ++i) {
        input.read[i] = ReadCoordinate(texts[i], "check", kArgumentNames[i]);
        // The flag can only go from true to false, so the order of the coordinates does not
        // matter.
        input.integers = input.integers && input.read[i].integer;
    }
    return input;
}

using analysis::ShortestDecimal;

// Where float(x) of the coordinates is input rounding (analysis::IsInputRounding), the four
// tests answer for another point, not by their arithmetic: from where to where it moved it.
// Empty where it is not.
std::string FloatRounding(const geometry::RealTriangle& t, double px, double py,
                          const geometry::ExactAnswer& exact)
{
    const std::array<double, 8> rounded = analysis::FloatInputs(t, px, py);
    const auto moved = analysis::FloatRegion(rounded);
    // No region for the rounded point is reported as an overflow, naming each coordinate that
    // became infinite. With X1 = 1e39, above the largest float of about 3.4e38, the text is "input
    // rounding: float overflows X1 to infinity".
    if (!moved) {
        std::string overflowed;
        for (std::size_t i = 0; i < rounded.size(); ++i)
            if (std::isinf(rounded[i]))
                overflowed += (overflowed.empty() ? "" : ", ") + std::string(kArgumentNames[i]);
        return "input rounding: float overflows " + overflowed + " to infinity";
    }
    // A change that does not count as input rounding also gives the empty string, and the caller
    // then judges the method's answer as usual.
    if (!analysis::IsInputRounding(analysis::WhereOf(exact.region), analysis::WhereOf(*moved)))
        return {};
    return "input rounding: float moves the point from " + std::string(geometry::Describe(exact.region)) +
           " to " + std::string(geometry::Describe(*moved));
}

// Each method's answer, asked as its users ask it, and judged.
struct Row {
    // Not owned: it is the pointer Rows was given in its method list, and copies of a Row share
    // it.
    const analysis::Method* method;
    analysis::Answer answer;
    // Filled in through the pointer passed to Ask or AskReal. It is shown only when the answer is
    // LibraryError.
    std::string libraryMessage;
    std::string rounding; // for the four tests, where float(x) moves the point
    // Holds the bare comparison with the exact answer, whatever the rounding, so JSON can give
    // "agrees": true beside the verdict "input rounding".
    bool agrees = false;
    std::string verdict;     // the table's: with 32-bit integers, by the answer alone
    std::string jsonVerdict; // JSON's: "input rounding" where float(x) moved the point
};

// As study counts it: an arithmetic or library error is the method's own, whatever the
// rounding of its input; otherwise a point that float(x) moved is input rounding.
std::string Verdict(const Row& row, const geometry::ExactAnswer& exact, const geometry::RealTriangle& t)
{
    // The error test has to come before the rounding test: a method that fails on a point float(x)
    // moved is reported as "error", not as input rounding.
    if (analysis::IsError(row.answer))
        return "error";
    if (!row.rounding.empty())
        return row.rounding;
    // The method's own boundary rule goes into the comparison, so two methods giving different
    // answers for a point on an edge can both agree.
    return analysis::Agrees(row.answer, exact, row.method->boundary, t) ? "agrees" : "disagrees";
}

// What a method said: its answer, and a library's message on the same line, its control
// characters escaped.
std::string Said(analysis::Answer answer, const std::string& libraryMessage)
{
    std::string said(analysis::Describe(answer));
    // Only a library error carries a message. OneLine keeps it from breaking the table's row.
    if (answer == analysis::Answer::LibraryError)
        said += ": " + OneLine(libraryMessage);
    return said;
}

std::string_view InputName(analysis::Input input)
{
    // There is no default case, so a compiler that checks switches over enums can point out an
    // enumerator added later. The return after the switch covers a value outside the enum.
    switch (input) {
    case analysis::Input::Float:
        return "float";
    case analysis::Input::Double:
        return "double";
    case analysis::Input::Integer:
        return "as read"; // the integers, or the doubles through the form its row states
    }
    return "?";
}

// Asks every method about the same point and judges each answer twice, once for the table and once
// for JSON. The result keeps the order of `methods`, and `exact` must belong to the same input.
std::vector<Row> Rows(const std::vector<const analysis::Method*>& methods, const CheckInput& input,
                      const geometry::ExactAnswer& exact)
{
    const geometry::RealTriangle t = input.RealTriangle();
    const double px = input.read[6].value, py = input.read[7].value;
    // Depends on the point and the triangle alone, so it is worked out once and copied into the
    // rows that take floats.
    const std::string rounding = FloatRounding(t, px, py, exact);
    std::vector<Row> rows;
    for (const analysis::Method* m : methods) {
        // Outside is only a placeholder, overwritten by the next statement before anything reads
        // it.
        Row row{m, analysis::Answer::Outside, {}, {}, false, {}, {}};
        // Integer input goes to the methods as integers, without a detour through AskReal. The
        // casts of px and py rely on `integers`, as IntTriangle does.
        row.answer = input.integers
                         ? analysis::Ask(*m, input.IntTriangle(),
                                         {static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)},
                                         &row.libraryMessage)
                         : analysis::AskReal(*m, t, px, py, &row.libraryMessage);
        if (m->input == analysis::Input::Float)
            row.rounding = rounding;
        row.agrees = analysis::Agrees(row.answer, exact, m->boundary, t);
        // JSON has the full sentence under "input_rounding", so its verdict is cut to the two
        // words. Verdict is called only where it cannot return that sentence: there is none, or
        // the answer is an error.
        row.jsonVerdict =
            row.rounding.empty() || analysis::IsError(row.answer) ? Verdict(row, exact, t) : "input rounding";
        // The two verdicts can differ for integers. 16777217 becomes 16777216 as a float; if that
        // moves the point off an edge, the table says "disagrees" for a wrong answer where JSON
        // says "input rounding".
        if (!input.integers)
            row.verdict = Verdict(row, exact, t);
        else // 32-bit integers run exactly as they always have, judged by the answer alone
            row.verdict = analysis::IsError(row.answer) ? "error"
                          : analysis::Agrees(row.answer, exact, m->boundary, input.IntTriangle())
                              ? "agrees"
                              : "disagrees";
        rows.push_back(std::move(row));
    }
    return rows;
}

// Every column of a method's row: the table's lines under the exact answer, its name in a field
// `nameWidth` wide and its answer in one at least 34 wide and as wide as the longest, so that
// no verdict joins a long message; and JSON's objects.
std::vector<Column<Row>> CheckColumns(std::size_t nameWidth)
{
    // Makes a column that matters to JSON only: its heading and its table text are empty. `of` is
    // captured by value because the column outlives this call.
    const auto json = [](std::string key, auto of) {
        return Column<Row>{"", "", [of](const Row& r) { return Cell{of(r), ""}; }, kRight, std::move(key)};
    };
    return {
        {"method", "",
         [](const Row& r) {
             // A Cell holds the JSON value first and the table's text second. They are the same
             // here but differ for the answer and the verdict below.
             return Cell{std::string(r.method->name), std::string(r.method->name)};
         },
         Fixed(Align::Left, nameWidth), "name"},
        json("input", [](const Row& r) { return std::string(InputName(r.method->input)); }),
        json("boundary", [](const Row& r) { return std::string(analysis::Describe(r.method->boundary)); }),
        {"answer", "",
         [](const Row& r) {
             // JSON gets the bare answer, with any message under its own key, while the table gets
             // both joined by Said.
             return Cell{std::string(analysis::Describe(r.answer)), Said(r.answer, r.libraryMessage)};
         },
         Fitted(Align::Left, 34, 2), "answer"},
        json("error", [](const Row& r) { return analysis::IsError(r.answer); }),
        json("agrees", [](const Row& r) { return r.agrees; }),
        json("library_message",
             [](const Row& r) {
                 // Decided by the answer, not by whether the text is empty, so a library error
                 // with an empty message still gives a string.
                 return r.answer == analysis::Answer::LibraryError ? nlohmann::json(r.libraryMessage)
                                                                   : Absent();
             }),
        {"verdict",
         "",
         [](const Row& r) {
             // The note goes into the table's text only, as in "agrees (its boundary is outside)".
             // JSON states the rule under "boundary" instead.
             const std::string note =
                 r.method->boundary == analysis::Boundary::Open      ? " (its boundary is outside)"
                 : r.method->boundary == analysis::Boundary::TopLeft ? " (inside on its top and left edges)"
                                                                     : "";
             return Cell{r.jsonVerdict, r.verdict + note};
         },
         {Align::Left, 0, true, 0, 0, false},
         "verdict"},
        json("input_rounding",
             [](const Row& r) { return r.rounding.empty() ? nlohmann::json() : nlohmann::json(r.rounding); }),
    };
}

// The lines under the exact answer: every method's but the exact answer's own, which the line
// above gives.
void WriteMethodLines(const std::vector<Row>& rows, std::size_t nameWidth, OutputFormat format,
                      std::ostream& out)
{
    // Filters a copy, so the caller's rows stay complete. The exact answer's own method is still
    // asked and judged in Rows, and only its line is dropped here.
    std::vector<Row> lines;
    for (const Row& row : rows)
        if (!analysis::IsTheExactAnswer(*row.method))
            lines.push_back(row);
    // When --methods names nothing but the exact answer there are no lines left, and Markdown then
    // gets no table at all. The other formats make the call even with an empty list.
    if (!lines.empty() || format != OutputFormat::Markdown)
        WriteTableRows<Row>(CheckColumns(nameWidth), lines, out, format, false);
}

// Puts the text as typed beside the value it became. For 0.1 the exact decimal is the long
// expansion of the nearest double, 0.1000000000000000055..., and "read_exactly" is false.
nlohmann::json CoordinateJson(const std::string& text, const RealCoordinate& c)
{
    return {{"text", text},
            {"hex", geometry::HexFloat(c.value)},
            {"decimal", ShortestDecimal(c.value)},
            {"exact_decimal", geometry::ExactDecimal(c.value)},
            {"read_exactly", c.exact}};
}

// Serves integers and doubles alike: the exact answer is computed from the double triangle in both
// cases, and only Rows looks at `integers` again.
int CheckJson(const CheckArgs& a, const CheckInput& input,
              const std::vector<const analysis::Method*>& methods, std::ostream& out)
{
    const geometry::RealTriangle t = input.RealTriangle();
    const double px = input.read[6].value, py = input.read[7].value;
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, px, py);
    const std::array<int, 3> sides = geometry::EdgeSides(t, px, py);
    nlohmann::json j;
    j["input"] = input.integers ? "32-bit integers" : "doubles";
    // v = 1 gives the key "B" and takes coordinates 2 and 3, which are X2 and Y2.
    for (std::size_t v = 0; v < 3; ++v)
        j["triangle"][std::string(1, static_cast<char>('A' + v))] = {
            {"x", CoordinateJson(a.coordinates[2 * v], input.read[2 * v])},
            {"y", CoordinateJson(a.coordinates[2 * v + 1], input.read[2 * v + 1])}};
    j["point"] = {{"x", CoordinateJson(a.coordinates[6], input.read[6])},
                  {"y", CoordinateJson(a.coordinates[7], input.read[7])}};
    j["exact"] = {{"region", analysis::RegionKey(exact.region)},
                  {"description", geometry::Describe(exact.region)},
                  {"shape", geometry::Describe(exact.shape)},
                  // Each the sign of (P - U) x (V - U) for the edge from U to V, exactly.
                  {"edge_sides", {{"AB", sides[0]}, {"BC", sides[1]}, {"CA", sides[2]}}}};
    // The name width only shapes table text, so 0 will do. The rows do not pass through
    // WriteMethodLines, so the exact answer's own method stays in the JSON.
    j["methods"] = JsonRows<Row>(CheckColumns(0), Rows(methods, input, exact));
    out << JsonText(j) << "\n";
    // The exit code does not depend on the verdicts: a method that disagrees or fails still ends
    // in kExitOk, here and in the two table paths.
    return kExitOk;
}

// --explain for doubles: each coordinate exactly, the float the four tests get for it, and the
// exact sign of the point's side of each edge, which decides the exact answer.
std::string RealExplanation(const CheckInput& input)
{
    std::ostringstream out;
    out << "The coordinates as doubles, exactly, and as the floats the four tests get:\n";
    for (std::size_t i = 0; i < 8; ++i) {
        const double value = input.read[i].value;
        // Widening a float to double is exact, so the comparison and the digits below show the
        // float's own value.
        const auto rounded = static_cast<double>(analysis::AsFloat(value));
        // Signs are compared as well because -0.0 == 0.0 is true, and a zero that changed sign
        // would otherwise pass as the same. So 0.5 prints "the same", while 0.1 prints the digits
        // of its float and "(rounded)".
        out << "  " << kArgumentNames[i] << "  " << geometry::ExactDecimal(value) << "  "
            << geometry::HexFloat(value) << "\n      float "
            << (rounded == value && std::signbit(rounded) == std::signbit(value)
                    ? "the same"
                    : geometry::ExactDecimal(rounded) + "  " + geometry::HexFloat(rounded) +
                          (std::isinf(rounded) ? "  (overflows)" : "  (rounded)"))
            << "\n";
    }
    const geometry::RealTriangle t = input.RealTriangle();
    const std::array<int, 3> sides = geometry::EdgeSides(t, input.read[6].value, input.read[7].value);
    out << "The exact sign of (P - U) x (V - U) for each edge from U to V (0: on its line):\n";
    // Must stay in the order EdgeSides returns its signs, the order CheckJson also uses for AB, BC
    // and CA.
    const char* edges[3] = {"A-B", "B-C", "C-A"};
    for (std::size_t e = 0; e < 3; ++e)
        out << "  " << edges[e] << "  " << (sides[e] > 0 ? "+1" : sides[e] < 0 ? "-1" : "0") << "\n";
    // The orientation is needed to read the signs above. For A (0,0), B (1,0), C (0,1), which is
    // counter-clockwise, a point inside gives -1 on all three edges; for a clockwise triangle it
    // gives +1.
    out << "The orientation of A, B, C: " << geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5])
        << " (1 counter-clockwise, -1 "
        << "clockwise, 0 degenerate)\n";
    return out.str();
}

// Doubles: the rows as for integers, each number shown as the double it became, and the four
// tests' rows saying where float(x) moved the point rather than judging their arithmetic.
int CheckReal(const CheckArgs& a, const CheckInput& input,
              const std::vector<const analysis::Method*>& methods, std::ostream& out)
{
    // The heading is gathered as text first, because WriteTextLines lays it out for the chosen
    // format.
    std::ostringstream text;
    const geometry::RealTriangle t = input.RealTriangle();
    const double px = input.read[6].value, py = input.read[7].value;
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, px, py);

    // At least 8, or the longest name plus two spaces: a name of 12 characters makes the field 14
    // wide. "exact" is padded to the same width, so its answer lines up with those of the methods
    // below.
    std::size_t nameWidth = 8;
    for (const analysis::Method* m : methods)
        nameWidth = std::max(nameWidth, m->name.size() + 2);

    text << "triangle " << analysis::TriangleText(t) << ", point (" << ShortestDecimal(px) << ","
         << ShortestDecimal(py) << ")\n";
    text << ReadAsLines(a.coordinates, input.read);
    text << std::left << std::setw(static_cast<int>(nameWidth)) << "exact"
         << geometry::Describe(exact.region);
    if (exact.shape != geometry::Shape::Proper)
        text << " (the triangle is degenerate: " << geometry::Describe(exact.shape) << " vertices)";
    text << "\n\n";
    WriteTextLines(text.str(), a.format, out);
    WriteMethodLines(Rows(methods, input, exact), nameWidth, a.format, out);
    // Check has already refused --explain for every format but Table, so this plain text cannot
    // end up in Markdown.
    if (a.explain) {
        out << "\n" << RealExplanation(input) << "\n";
        analysis::ExplainFormat format;
        format.hex = true; // a double's digits are only exact in full, and a float's as well
        // The explanation covers the methods chosen with --methods, in the same order as the rows.
        for (const analysis::Method* m : methods)
            format.methods.push_back(m->name);
        out << analysis::FormatExplanation(analysis::ExplainReal(t, px, py), format);
    }
    return kExitOk;
}

// Settles conflicts between options before any output, then picks one of four paths: a whole input
// file, JSON, doubles, or the integer table that makes up the rest of the function.
int Check(const CheckArgs& a, Streams io)
{
    std::ostream& out = io.out;
    const bool stream = a.format == OutputFormat::Csv || a.format == OutputFormat::Jsonl;
    // Has to come before ReadInput, which would refuse a run that names a file and gives no
    // coordinates.
    if (!a.file.input.empty()) {
        if (!a.coordinates.empty())
            throw UsageError("check: --input or 8 coordinates, not both");
        if (a.explain || a.format == OutputFormat::Json)
            throw UsageError("check: --input writes " + FormatList(kInputFormats) + ", without --explain");
        return CheckInputRun(a.file, a.methods, a.format, io);
    }
    // Only a run without --input gets this far, and a single point has no Csv or Jsonl form.
    if (stream)
        throw UsageError("check: --format " + std::string(FormatName(a.format)) + " is for --input");
    // Coordinates are read before the method list and before the --explain test, so when several
    // things are wrong the coordinates are reported first.
    const CheckInput input = ReadInput(a.coordinates);
    const std::vector<const analysis::Method*> methods = MethodList(a.methods);
    if (a.explain && a.format != OutputFormat::Table)
        throw UsageError("check: --explain is for the table, not --format " +
                         std::string(FormatName(a.format)));
    // Comes before the split on `integers` because CheckJson handles both kinds.
    if (a.format == OutputFormat::Json)
        return CheckJson(a, input, methods, out);
    if (!input.integers)
        return CheckReal(a, input, methods, out);

    // All eight coordinates are 32-bit integers from here on, since CheckReal has taken everything
    // else. The conversions here and for the point depend on that.
    const geometry::IntTriangle t = input.IntTriangle();
    const analysis::IntPoint p{static_cast<std::int32_t>(input.read[6].value),
                               static_cast<std::int32_t>(input.read[7].value)};
    const geometry::ExactAnswer exact = geometry::ClassifyExactly(t, p.x, p.y);

    std::size_t nameWidth = 8;
    for (const analysis::Method* m : methods)
        nameWidth = std::max(nameWidth, m->name.size() + 2);

    std::ostringstream text;
    text << "triangle " << analysis::TriangleText(t) << ", point (" << p.x << "," << p.y << ")\n";
    text << std::left << std::setw(static_cast<int>(nameWidth)) << "exact"
         << geometry::Describe(exact.region);
    if (exact.shape != geometry::Shape::Proper)
        text << " (the triangle is degenerate: " << geometry::Describe(exact.shape) << " vertices)";
    text << "\n\n";
    WriteTextLines(text.str(), a.format, out);
    WriteMethodLines(Rows(methods, input, exact), nameWidth, a.format, out);
    if (a.explain) {
        analysis::ExplainFormat format;
        // Unlike CheckReal, which always turns hexadecimal on, integers follow the --hex flag.
        format.hex = a.hex;
        for (const analysis::Method* m : methods)
            format.methods.push_back(m->name);
        out << "\n" << analysis::FormatExplanation(analysis::Explain(t, p.x, p.y), format);
    }
    return kExitOk;
}

} // namespace

// Registers the subcommand and returns what runs it. Nothing is checked or computed here: the
// argument fields get their values when the caller parses the command line, and only then may the
// returned function be called.
CommandRun AddCheckCommand(CLI::App& app)
{
    // Shared because CLI11 keeps references to these fields and writes to them after this function
    // has returned. The returned lambda then holds the struct, so the caller must keep it alive
    // until parsing is over.
    auto a = std::make_shared<CheckArgs>();
    CLI::App* check =
        app.add_subcommand("check", "Each method's answer for one point, beside the exact answer");
    check
        ->add_option("X1 Y1 X2 Y2 X3 Y3 PX PY", a->coordinates,
                     "The triangle's vertices and the point: 32-bit integers as the window reads them ($FF "
                     "and x32 too), decimals (0.1, -2.5e+10) or hex floats "
                     "(0x1.999999999999ap-4), each read as the nearest double")
        ->type_name("NUMBER")
        ->expected(8);
    check->add_option("--methods", a->methods, MethodsHelp("all"))->type_name("LIST");
    CLI::Option* explain = check->add_flag(
        "--explain", a->explain,
        "Then each test of --methods step by step: every value it computes, exactly, beside the exact value, "
        "the comparison that decided its answer, and where the answer is not the exact one, why, in one "
        "line. With doubles: first each coordinate exactly (decimal and hex float), the float the four tests "
        "get for it, and the exact sign of the point's side of each edge; then the same steps on those "
        "floats, with exact values where the floats are integers, and one line instead where float "
        "overflows a coordinate");
    // `needs` makes the parser itself refuse --hex without --explain, so Check has no test for
    // that.
    check
        ->add_flag(
            "--hex", a->hex,
            "With --explain, every value also in hexadecimal floating point (with doubles it always is)")
        ->needs(explain);
    AddFormatOption(*check, a->format, kCheckFormats,
                    FormatList(kPointFormats) +
                        " (default table); json gives the coordinates as read (hex float and decimal), each "
                        "method's answer, the exact region and the exact sign of each edge; with --input: " +
                        FormatList(kInputFormats) + ", jsonl an object a line, the last the counts");
    AddCheckInputOptions(*check, a->file);
    // The names in the footer come from the method table, so a method added with either boundary
    // rule appears in the help without an edit here.
    std::string open, topLeft;
    for (const analysis::Method& m : analysis::AllMethods()) {
        if (m.boundary == analysis::Boundary::Open)
            open += (open.empty() ? "" : ", ") + std::string(m.name);
        if (m.boundary == analysis::Boundary::TopLeft)
            topLeft += (topLeft.empty() ? "" : ", ") + std::string(m.name);
    }
    check->footer(
        "\"agrees\" judges each method by its own boundary rule: an edge or a vertex counts as inside, "
        "but as outside for " +
        open + ", and for " + topLeft +
        " only on a top or a left edge (y growing downwards, as in the window). When the coordinates are not "
        "all 32-bit integers, each number not read exactly is shown as the double it became; the four tests "
        "get float(x) of each, and where that moves the point between inside, boundary and outside (input "
        "rounding) their row says so instead of judging them; a move along the boundary, an edge to a "
        "vertex, is judged.");
    // Captures the shared pointer by value, which is what keeps the arguments alive between
    // parsing and running.
    return [a](Streams io) { return Check(*a, io); };
}

} // namespace cli

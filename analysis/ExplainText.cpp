/*
 * Turns an already computed explanation into aligned plain text, and supplies the number
 * formatting this needs. FormatExplanation drives the work: it builds one filter from the
 * requested methods, writes either the heading for doubles or the integer inputs and the exact
 * answer, and then a section for each test that passes the filter. All sections append to one
 * string stream, so the order of the calls is the order of the report. Tables are made in two
 * passes: the texts are measured first, then formatted again and padded to the widest. No state is
 * kept between calls.
 */
#include "ExplainParts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iomanip>
#include <sstream>

namespace analysis {

using namespace explain;

namespace {

using geometry::Outcome;

// Exact for the fixed form with enough places; the general form rounds to `digits`.
std::string Chars(Ext value, std::chars_format format, int digits)
{
    std::string text(static_cast<std::size_t>(digits) + 64, '\0');
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value, format, digits);
    // to_chars writes no terminator, so the text is cut to the characters it wrote.
    text.resize(error == std::errc{} ? static_cast<std::size_t>(end - text.data()) : 0);
    return text;
}

// A step's distance from its exact value, where both are whole numbers.
std::optional<Wide> Error(Ext value, const std::optional<Exact>& exact)
{
    // A step with a fractional part gets no error, because the cast below would silently drop the
    // fraction.
    if (!exact || exact->den != 1 || value != std::trunc(value))
        return std::nullopt;
    // Positive when the step came out too high: 16777216 against an exact 16777217 gives -1.
    return static_cast<Wide>(value) - exact->num;
}

std::string SignedText(Wide v)
{
    std::string text = WideText(v);
    if (v > 0)
        text.insert(text.begin(), '+');
    return text;
}

char SignChar(int sign)
{
    return sign > 0 ? '+' : sign < 0 ? '-' : '0';
}

// Text already at or over the width is returned whole, never cut. With `right` set the spaces go
// in front, so the text ends at the column's right edge, as numbers need.
std::string Padded(std::string text, std::size_t width, bool right = false)
{
    if (text.size() < width)
        text.insert(right ? text.begin() : text.end(), width - text.size(), ' ');
    return text;
}

std::string_view PrecisionText(Precision p)
{
    return p == Precision::Float ? "float" : "ext";
}

// Where the value is from its threshold: in float ulps where it is near, else "far".
std::string Distance(const TestComparison& c)
{
    const std::string value = DecimalText(c.value, c.precision);
    const std::string& threshold = c.thresholdText;
    const Wide ulps = UlpsFrom(c.precision, c.value, c.threshold);
    // Tested before nearness, so a value that sits on its threshold is reported as exact and never
    // as a count of 0 ulps.
    if (ulps == 0)
        return value + ", exactly " + threshold;
    if (!Near(c))
        return value + ", far from " + threshold;
    std::string count = WideText(Abs(ulps));
    if (c.precision == Precision::Extended) { // a fraction of a float ulp, to 3 digits
        std::ostringstream text;
        text << std::setprecision(3) << Nearness(c);
        count = text.str();
    }
    // The side comes from the sign of `ulps` even where the count shown was replaced by the
    // fractional one. The singular is chosen by the printed text, so 0.25 reads "0.25 ulps".
    return value + ", " + count + (count == "1" ? " ulp " : " ulps ") + (ulps > 0 ? "above " : "below ") +
           threshold;
}

} // namespace

namespace explain {

// Collects the digits from the lowest up and returns them reversed. The sign is taken off each
// remainder rather than off the whole value, since negating the most negative value would
// overflow. For -120 the remainders 0, -2 and -1 give "021", the minus is appended, and the
// reversal yields "-120".
std::string WideText(Wide v)
{
    if (v == 0)
        return "0";
    const bool negative = v < 0;
    std::string digits;
    for (; v != 0; v /= 10)
        digits.push_back(static_cast<char>('0' + Abs(v % 10)));
    if (negative)
        digits.push_back('-');
    return {digits.rbegin(), digits.rend()};
}

std::string_view OutcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Inside:
        return "inside";
    case Outcome::Outside:
        return "outside";
    case Outcome::DivisionByZero:
        return "Floating point division by zero";
    case Outcome::InvalidOperation:
        return "Invalid floating point operation";
    }
    return "?";
}

} // namespace explain

std::string DistanceText(const TestComparison& comparison)
{
    return Distance(comparison);
}

std::string DecimalText(long double value, Precision precision)
{
    // Negative zero compares equal to 0, so only its sign bit can tell the two apart.
    if (value == 0)
        return std::signbit(value) ? "-0" : "0";
    // A binary fraction of n bits has exactly n decimal places.
    int places = 0;
    // Each doubling moves one fraction bit into the integer part, so the number of doublings is
    // the number of places: 0.375 goes to 0.75, 1.5 and 3, which makes 3 places.
    for (Ext scaled = value; scaled != std::trunc(scaled); scaled *= 2)
        ++places;
    const std::string exact = Chars(value, std::chars_format::fixed, places);
    // The limit counts sign and point as well as digits. The float nearest 0.1 has 27 places and
    // 29 characters, so it is printed in full; 2^-40 would take 42 characters and becomes
    // "~9.09494702e-13" as a float.
    constexpr std::size_t kLongest = 32;
    if (exact.size() <= kLongest)
        return exact;
    // 21 significant digits identify an extended value, 9 a float.
    std::string rounded = Chars(value, std::chars_format::general, precision == Precision::Float ? 9 : 21);
    rounded.insert(rounded.begin(), '~');
    return rounded;
}

// Writes the value as 1.xxx times a power of two, without trailing zero digits. For 10, frexp
// gives 0.625 and exponent 4; scaling by 2^64 sets the top bit, the shift drops that leading 1 and
// leaves the hex digit 4, and the power is 3: "0x1.4p+3".
std::string HexText(long double value)
{
    if (value == 0)
        return std::signbit(value) ? "-0x0p+0" : "0x0p+0";
    int exponent = 0;
    const Ext half = std::frexp(std::fabs(value), &exponent); // in [0.5, 1)
    // The 64-bit significand below its leading 1, as 16 hex digits.
    std::uint64_t fraction = static_cast<std::uint64_t>(std::ldexp(half, 64)) << 1;
    std::string digits;
    // The top four bits are the next digit. Stopping once the rest is zero is what leaves out
    // trailing zeros, and a power of two gets no digits and no point.
    for (; fraction != 0; fraction <<= 4)
        digits.push_back("0123456789abcdef"[fraction >> 60]);
    // frexp's significand starts at 0.5 but the text starts at 1, so the power is one lower.
    const int power = exponent - 1;
    return std::string(value < 0 ? "-" : "") + "0x1" + (digits.empty() ? "" : "." + digits) + "p" +
           (power < 0 ? "-" : "+") + std::to_string(power < 0 ? -power : power);
}

std::string ExactText(const Exact& value)
{
    return value.den == 1 ? WideText(value.num) : WideText(value.num) + "/" + WideText(value.den);
}

namespace {

// Whether a test or peer is among those shown.
using Shown = std::function<bool(std::string_view)>;

// The integers and the floats the tests receive.
void FormatIntegerInputs(const Explanation& x, const ExplainFormat& format, std::ostringstream& out)
{
    const auto& t = x.triangle;
    out << "explain  triangle A(" << t[0] << "," << t[1] << ") B(" << t[2] << "," << t[3] << ") C(" << t[4]
        << "," << t[5] << "), point (" << x.px << "," << x.py << ")\n";
    out << "comparisons: the distance from the threshold in float ulps where it is at most " << kNearUlps
        << ", else \"far\"\n";

    // The inputs the tests receive.
    out << "\ninputs   as the tests receive them: float\n";
    // Must keep the order of `kInputNames` and `x.inputs`, because one index reads all three
    // below.
    const std::int32_t ints[8] = {t[0], t[1], t[2], t[3], t[4], t[5], x.px, x.py};
    std::size_t inputWidth = 0;
    for (float f : x.inputs)
        inputWidth = std::max(inputWidth, DecimalText(f, Precision::Float).size());
    for (std::size_t i = 0; i < 8; ++i) {
        out << "  " << kInputNames[i] << "  "
            << Padded(DecimalText(x.inputs[i], Precision::Float), inputWidth, true);
        if (format.hex)
            out << "  " << HexText(x.inputs[i]);
        // Compared in 64 bits because rounding can leave the 32-bit range: 2147483647 becomes the
        // float 2147483648. An input of 16777217 is held as 16777216 and gets the note "rounded
        // from 16777217".
        if (static_cast<std::int64_t>(x.inputs[i]) != ints[i])
            out << "  rounded from " << ints[i];
        out << "\n";
    }
}

// The exact answer, and the orientations every method shown that decides by them computes.
void FormatExactAnswer(const Explanation& x, const Shown& shown, std::ostringstream& out)
{
    out << "\nexact    " << geometry::Describe(x.exact.region);
    if (x.exact.shape != geometry::Shape::Proper)
        out << " (the triangle is degenerate: " << geometry::Describe(x.exact.shape) << " vertices)";
    out << "\n  twice the area (B - A) x (C - A) = " << WideText(x.twiceArea) << "\n";
    // One row a method: its three signs, then the values where it has them.
    std::size_t methodWidth = 0, valueWidth = 0;
    std::vector<const OrientationRow*> rows;
    // The exact row is kept whatever the filter says, so the other methods' signs have something
    // to be compared with.
    for (const OrientationRow& row : x.orientations)
        if (row.method == "exact" || shown(row.method))
            rows.push_back(&row);
    for (const OrientationRow* shownRow : rows) {
        const OrientationRow& row = *shownRow;
        methodWidth = std::max(methodWidth, row.method.size());
        // A row may have signs but no values; it then adds nothing to the width and prints its
        // signs alone.
        if (row.values)
            for (Wide v : *row.values)
                valueWidth = std::max(valueWidth, WideText(v).size());
    }
    out << "  orientations (P - U) x (V - U) of the edges A->B, B->C, C->A\n";
    for (const OrientationRow* shownRow : rows) {
        const OrientationRow& row = *shownRow;
        std::string line = "    " + Padded(row.method, methodWidth) + "  signs " + SignChar(row.signs[0]) +
                           " " + SignChar(row.signs[1]) + " " + SignChar(row.signs[2]);
        if (row.values)
            for (Wide v : *row.values)
                line += "  " + Padded(WideText(v), valueWidth, true);
        out << line << "\n";
    }
}

// For doubles the caller has shown the coordinates, their floats and the exact signs.
void FormatRealHeading(const Explanation& x, std::ostringstream& out)
{
    out << "explain  each test on the floats above\n"
        << "comparisons: the distance from the threshold in float ulps where it is at most " << kNearUlps
        << ", else \"far\"\n"
        << (x.exactSteps
                ? "exact: the exact value of each step from the float inputs, which are integers\n"
                : "exact: not shown, nor whether rounding decided a comparison: the float inputs are "
                  "not all integers, and the exact values of their products can need more than 128 "
                  "bits\n");
}

// One column width for every step of every test shown, so that the whole reads as one table.
struct StepWidths {
    std::size_t label = 0, decimal = 0, hex = 0;
};

// Measures with the same DecimalText and HexText calls that StepLine prints with; if the two
// differ, the columns no longer line up. The hex width is measured even when that column is not
// printed.
StepWidths WidthsOf(const std::vector<const TestExplanation*>& tests)
{
    StepWidths widths;
    for (const TestExplanation* test : tests)
        for (const Block& block : test->blocks)
            for (const Step& step : block.steps) {
                widths.label = std::max(widths.label, step.label.size());
                widths.decimal = std::max(widths.decimal, DecimalText(step.value, step.precision).size());
                widths.hex = std::max(widths.hex, HexText(step.value).size());
            }
    return widths;
}

// One step's line: its label, precision and value, then its exact value and the error.
std::string StepLine(const Step& step, const StepWidths& widths, bool hex)
{
    std::string line = "    " + Padded(step.label, widths.label) + "  " +
                       Padded(std::string(PrecisionText(step.precision)), 5) + "  " +
                       Padded(DecimalText(step.value, step.precision), widths.decimal, true);
    if (hex)
        line += "  " + Padded(HexText(step.value), widths.hex);
    // The error of the arithmetic itself is measured against the exact value of the float
    // inputs; the integers' value shows what rounding the inputs cost.
    auto offBy = [&step](const Exact& exact) {
        // No note is added for an error of zero or for one that cannot be measured, so a missing
        // "off by" does not by itself prove the step exact.
        const auto error = Error(step.value, exact);
        return error && *error != 0 ? ", off by " + SignedText(*error) : std::string();
    };
    if (step.exact) {
        line += "  exact " + ExactText(*step.exact);
        if (step.exactOfFloats)
            line +=
                " (of the float inputs: " + ExactText(*step.exactOfFloats) + offBy(*step.exactOfFloats) + ")";
        else
            line += offBy(*step.exact);
    }
    // The hex column is padded on the right, which would leave blanks at the end of a line with no
    // exact value after it.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void FormatComparisons(const TestExplanation& test, std::ostringstream& out)
{
    if (test.comparisons.empty())
        return;
    out << "  comparisons, in the order made\n";
    std::size_t textWidth = 0;
    for (const TestComparison& c : test.comparisons)
        textWidth = std::max(textWidth, c.text.size());
    for (std::size_t i = 0; i < test.comparisons.size(); ++i) {
        const TestComparison& c = test.comparisons[i];
        // `deciding` is optional, and an empty one equals no index, so then no row gets the arrow.
        // Both markers are five characters wide to keep the texts aligned.
        out << (test.deciding == i ? "  => " : "     ") << Padded(c.text, textWidth) << "  "
            << Padded(c.result ? "true" : "false", 5) << "  " << Distance(c) << "\n";
    }
}

// What stopped the steps, the answer, what decided it and why it is not the exact one.
void FormatAnswer(const TestExplanation& test, std::ostringstream& out)
{
    if (!test.unexplained.empty())
        out << "  steps    not shown: " << test.unexplained << "\n";
    if (!test.failedDivision.empty())
        out << "  fails    " << test.failedDivision << "\n";
    out << "  answer   " << OutcomeText(test.outcome);
    if (test.deciding) {
        // `deciding` must be a valid index into `comparisons`; it is not checked here.
        const TestComparison& c = test.comparisons[*test.deciding];
        out << ", decided by " << c.text << " (" << (c.result ? "true" : "false") << ")";
    }
    // Agreement is read from `reason` alone, not by comparing outcomes: whoever fills the
    // explanation must leave it empty exactly when the test gave the exact answer.
    out << (test.reason.empty() ? ", as the exact answer" : ", not the exact answer") << "\n";
    if (!test.reason.empty())
        out << "  why      " << test.reason << "\n";
}

void FormatTests(const Explanation& x, const ExplainFormat& format, const Shown& shown,
                 std::ostringstream& out)
{
    std::vector<const TestExplanation*> tests;
    for (const TestExplanation& test : x.tests)
        if (shown(test.id))
            tests.push_back(&test);
    // Measured after filtering, so a hidden test cannot widen the columns.
    const StepWidths widths = WidthsOf(tests);
    for (const TestExplanation* test : tests) {
        out << "\n"
            << Padded(std::string(test->id), 8) << " " << test->function << ": " << test->rule << "\n";
        for (const Block& block : test->blocks) {
            out << "  " << block.title << "\n";
            for (const Step& step : block.steps)
                out << StepLine(step, widths, format.hex) << "\n";
        }
        FormatComparisons(*test, out);
        FormatAnswer(*test, out);
    }
}

} // namespace

std::string FormatExplanation(const Explanation& x, const ExplainFormat& format)
{
    // An empty list of methods means that all are shown. The lambda refers to `format` rather than
    // copying it, so it must not outlive this call.
    const Shown shown = [&format](std::string_view method) {
        return format.methods.empty() ||
               std::find(format.methods.begin(), format.methods.end(), method) != format.methods.end();
    };
    std::ostringstream out;
    if (x.fromDoubles) {
        FormatRealHeading(x, out);
    } else {
        FormatIntegerInputs(x, format, out);
        FormatExactAnswer(x, shown, out);
    }
    FormatTests(x, format, shown, out);
    return out.str();
}

} // namespace analysis

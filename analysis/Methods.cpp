/*
 * Holds the constant table of ways to decide whether a point is in a triangle, and asks any of its
 * rows about points given as integers or as doubles. A row carries its check as a variant; the
 * asking functions visit it, convert the coordinates to the type that check takes, and turn a
 * bool, an outcome value or a caught exception into one Answer. Checks that may throw go through a
 * catch, the others are called bare, and the batch functions convert the triangle once or classify
 * many points together. The rest applies a boundary rule to an exact classification, and tells
 * whether narrowing to float alone moved a point to another place. The only shared state is the
 * table, fixed at compile time, so pointers into it stay valid for the whole run.
 */
#include "Methods.h"

#include "measurement/Texts.h"
#include "peers/Peers.h"

#include "geometry/RealNumbers.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <type_traits>

namespace analysis {

namespace {

// Pairs two forms of one test by the same index, so kPointTests and kOutcomeTests must list the
// tests in the same order, which is also the order of the captions used in the rows below.
constexpr TestChecks TestForms(std::size_t index)
{
    return {geometry::kPointTests[index], geometry::kOutcomeTests[index]};
}

// The baseline's test: called as the four tests are, it decides nothing.
bool DoesNothing(float, float, float, float, float, float, float, float)
{
    return false;
}

// A library that cannot answer at all answers each point with the same library error; as a
// throw per point, that took several times longer than the method itself.
bool Unavailable(const Method& m, std::string* libraryMessage)
{
    // A row without this function pointer counts as available. The message is written only when
    // there is a reason, so a caller's string is left as it was otherwise.
    const char* why = m.unavailable ? m.unavailable() : nullptr;
    if (why != nullptr && libraryMessage)
        *libraryMessage = why;
    return why != nullptr;
}

// The answer of a check that may throw, under a catch that makes its throw (or its library's
// absence) a library error. Kept out of line: the answers of checks that cannot throw are
// counted by the million.
template <typename Check, typename... Args>
[[gnu::noinline]] Answer CalledUnderCatch(const Method& m, std::string* libraryMessage, Check check,
                                          Args... args)
{
    // Asked before the check, so an absent library costs a pointer test and a call per point and
    // the check itself is not entered.
    if (Unavailable(m, libraryMessage))
        return Answer::LibraryError;
    try {
        return check(args...) ? Answer::Inside : Answer::Outside;
    } catch (const std::exception& e) {
        if (libraryMessage)
            *libraryMessage = e.what();
        return Answer::LibraryError;
    } catch (...) {
        // Catches what does not derive from std::exception too, so that one point's failure
        // becomes an answer and the points after it are still asked.
        if (libraryMessage)
            *libraryMessage = "an exception that is not a std::exception";
        return Answer::LibraryError;
    }
}

// The answer of a check that says inside or not: called bare, or under a catch where its row
// says it may throw.
template <typename Check, typename... Args>
Answer Called(const Method& m, std::string* libraryMessage, Check check, Args... args)
{
    // The row's flag alone decides this: a check that throws while its row says mayThrow = false
    // is not caught here, and the exception leaves through Ask or AskReal.
    if (m.mayThrow)
        return CalledUnderCatch(m, libraryMessage, check, args...);
    return check(args...) ? Answer::Inside : Answer::Outside;
}

using measurement::texts::kTestCaptions;

// The four tests are judged as the window's user would: the edge is in. A peer may throw,
// whatever it receives: its library's errors are answers of their own.
constexpr Method kMethods[] = {
    {.name = "area",
     .caption = kTestCaptions[0],
     .family = Family::Test,
     .input = Input::Float,
     .mayThrow = false,
     .boundary = Boundary::Closed,
     .check = TestForms(0)},
    {.name = "sides",
     .caption = kTestCaptions[1],
     .family = Family::Test,
     .input = Input::Float,
     .mayThrow = false,
     .boundary = Boundary::Closed,
     .check = TestForms(1)},
    {.name = "vector",
     .caption = kTestCaptions[2],
     .family = Family::Test,
     .input = Input::Float,
     .mayThrow = false,
     .boundary = Boundary::Closed,
     .check = TestForms(2)},
    {.name = "lines",
     .caption = kTestCaptions[3],
     .family = Family::Test,
     .input = Input::Float,
     .mayThrow = false,
     .boundary = Boundary::Closed,
     .check = TestForms(3)},
    {.name = "exact",
     .caption = "exact orientation signs, the closed triangle",
     .family = Family::Exact,
     .input = Input::Integer,
     .mayThrow = false,
     .boundary = Boundary::Closed,
     .check = ExactChecks{&geometry::InClosedTriangle, &geometry::InClosedTriangle}},
    {.name = "topleft",
     .caption = "exact orientation signs, ties by the top-left rule",
     .family = Family::Exact,
     .input = Input::Integer,
     .mayThrow = false,
     .boundary = Boundary::TopLeft,
     .check = ExactChecks{&geometry::InTopLeftTriangle, &geometry::InTopLeftTriangle}},
    {.name = "cgal",
     .caption = "CGAL's filtered exact orientation (Epick), three calls",
     .family = Family::Peer,
     .input = Input::Double,
     .mayThrow = true,
     .boundary = Boundary::Closed,
     .check = &peers::CgalContains,
     .library = "CGAL",
     .version = &peers::CgalVersion},
    {.name = "geos",
     .caption = "GEOS's orientation index through its C API, three calls",
     .family = Family::Peer,
     .input = Input::Double,
     .mayThrow = true,
     .boundary = Boundary::Closed,
     .check = &peers::GeosContains,
     .library = "GEOS",
     .version = &peers::GeosVersion,
     .unavailable = &peers::GeosUnavailable},
    {.name = "boost-covered-by",
     .caption = "Boost.Geometry's covered_by, default strategies",
     .family = Family::Peer,
     .input = Input::Double,
     .mayThrow = true,
     .boundary = Boundary::Closed,
     .check = &peers::BoostCoveredBy,
     .library = "Boost",
     .version = &peers::BoostVersion},
    {.name = "boost-within",
     .caption = "Boost.Geometry's within, default strategies",
     .family = Family::Peer,
     .input = Input::Double,
     .mayThrow = true,
     .boundary = Boundary::Open,
     .check = &peers::BoostWithin,
     .library = "Boost",
     .version = &peers::BoostVersion},
    {.name = "double",
     .caption = "three cross products in double, as written by hand",
     .family = Family::Peer,
     .input = Input::Double,
     .mayThrow = true,
     .boundary = Boundary::Closed,
     .check = &peers::DoubleContains},
    // Last, so that the methods before it are one span. Its conversions are the four tests'.
    {.name = "loop",
     .caption = "the loop alone: eight conversions and a call of a test that does nothing",
     .family = Family::Baseline,
     .input = Input::Float,
     .mayThrow = false,
     .check = BaselineCheck{&DoesNothing}},
};

// Runs at compile time over the whole table, the baseline included; MethodFault gives an empty
// text for a row that agrees with its check, so a wrong row stops the build and not a run.
constexpr bool EveryRowHolds()
{
    for (const Method& m : kMethods)
        if (!MethodFault(m).empty())
            return false;
    return true;
}
static_assert(EveryRowHolds(), "a row of the table disagrees with its check: see MethodFault");

// The methods a command answers with are the rows before the baseline, which ends the table.
constexpr std::size_t MethodCount()
{
    // Counts the rows ahead of the first baseline. The bound is tested before the row is read, so
    // a table with no baseline yields its full size and fails the assertion below instead of
    // reading past the end.
    std::size_t n = 0;
    while (n < std::size(kMethods) && kMethods[n].family != Family::Baseline)
        ++n;
    return n;
}
// With the twelve rows above the count is 11, and 11 + 1 is 12. A row added after "loop", or a
// second baseline, leaves the count short and stops the build.
static_assert(MethodCount() + 1 == std::size(kMethods), "one baseline, and it ends the table");

// Casts by value, so the enumerators the two enums share must keep equal numbers. One inserted in
// a single enum would turn one answer into another without a word; the assertion in Ask catches it
// where it shifts InvalidOperation.
Answer FromOutcome(geometry::Outcome outcome)
{
    return static_cast<Answer>(outcome); // the same values in the same order
}

} // namespace

// A view of the table without its last row, so a search through it, such as FindMethod's, does not
// find "loop". Callers may keep the addresses of its elements, as TheFourTests does.
std::span<const Method> AllMethods()
{
    return std::span(kMethods).first(MethodCount());
}

std::span<const Method> MethodTable()
{
    return kMethods;
}

// MethodCount is the baseline's index as well as the number of rows before it, which holds because
// the assertion above makes the baseline the last row.
const Method& Baseline()
{
    return kMethods[MethodCount()];
}

// The index of the first method that is not one of the four tests: for area, sides, exact it is 2,
// for exact, area it is 0. Where all are tests, or the list is empty, it is the list's size, so
// the result is a place to insert at and need not be an element.
std::size_t BaselinePlace(std::span<const Method* const> methods)
{
    const auto found = std::find_if(methods.begin(), methods.end(),
                                    [](const Method* m) { return m->family != Family::Test; });
    return static_cast<std::size_t>(found - methods.begin());
}

// Names match whole and by case, and an unknown one gives null. The row "exact" must keep its
// name: PlaceOnMesh looks it up by that name and uses the pointer at once.
const Method* FindMethod(std::string_view name)
{
    const auto methods = AllMethods();
    const auto found =
        std::find_if(methods.begin(), methods.end(), [name](const Method& m) { return m.name == name; });
    return found == methods.end() ? nullptr : &*found;
}

// Recognises the row by the functions it calls and not by its name, since AskRealPoints replaces
// those calls with the batch. "topleft" has checks of the same type but other functions, so it is
// refused. The casts pick the integer and the double overload of InClosedTriangle, whose bare name
// would be ambiguous.
bool IsTheExactAnswer(const Method& m)
{
    const auto* forms = std::get_if<ExactChecks>(&m.check);
    return forms && !m.mayThrow &&
           forms->integers == static_cast<IntegerCheck>(&geometry::InClosedTriangle) &&
           forms->reals == static_cast<DoubleCheck>(&geometry::InClosedTriangle);
}

std::vector<const Method*> TheFourTests()
{
    std::vector<const Method*> tests;
    for (const Method& m : AllMethods())
        if (m.family == Family::Test)
            tests.push_back(&m);
    return tests;
}

std::vector<std::string> LibraryVersions()
{
    std::vector<std::string> versions;
    for (const Method& m : AllMethods()) {
        // Rows without a library may have no version function either, so they must be skipped
        // before version() is called; a row that names a library has to supply one.
        if (m.library.empty())
            continue;
        std::string named = std::string(m.library) + " " + m.version();
        // Two rows use Boost and give the same text, which is listed once, at the place of the
        // first. The comparison takes name and version together.
        if (std::find(versions.begin(), versions.end(), named) == versions.end())
            versions.push_back(std::move(named));
    }
    return versions;
}

std::string_view Describe(Boundary boundary)
{
    constexpr std::string_view kNames[] = {"closed", "open", "top-left"}; // in the order of Boundary
    return kNames[static_cast<std::size_t>(boundary)];
}

// The closed rule is the unmarked one: boost-within, which is open, gets "*", and topleft gets
// "^".
std::string_view Mark(Boundary boundary)
{
    constexpr std::string_view kMarks[] = {"", "*", "^"}; // in the order of Boundary
    return kMarks[static_cast<std::size_t>(boundary)];
}

namespace {

// The sign of the inside for the sides (P - U) x (V - U): the opposite of the orientation.
int InsideSign(const geometry::IntTriangle& t)
{
    // A difference of two 32-bit integers can need 33 bits, and a product of two such differences
    // more than 64, so the differences are taken in 64 bits and the products in 128. Nothing can
    // overflow, and the sign is exact.
    const __int128 orientation = __int128{std::int64_t{t[2]} - t[0]} * (std::int64_t{t[5]} - t[1]) -
                                 __int128{std::int64_t{t[3]} - t[1]} * (std::int64_t{t[4]} - t[0]);
    // Gives -1, 0 or 1 with the orientation's sign turned round. For A(0,0) B(4,0) C(0,4) the
    // orientation is 4 * 4 - 0 * 0 = 16, so the result is -1; swapping B and C gives 1, and
    // collinear corners give 0.
    return (orientation < 0) - (orientation > 0);
}

// Negated to agree with the integer overload, because InsideByTopLeft and ByRegion use either one
// through the same template.
int InsideSign(const geometry::RealTriangle& t)
{
    return -geometry::OrientationSign(t[0], t[1], t[2], t[3], t[4], t[5]);
}

// Settles a point on the border by edges: a point on an edge is in if that edge takes ties, and a
// corner is in only if both edges that meet there do. Interior and outside points need no tie.
template <typename Triangle>
bool InsideByTopLeft(const geometry::ExactAnswer& exact, const Triangle& t)
{
    using geometry::Region;
    // A degenerate triangle claims nothing under this rule. Leaving here also keeps an inside sign
    // of 0 from being compared with a tie's sign below.
    if (exact.shape != geometry::Shape::Proper)
        return false;
    const int inside = InsideSign(t);
    // Edge i runs from vertex i to the next.
    const auto ties = [&](std::size_t i) {
        // Wraps from the last corner to the first: for i = 2, j is 0, so the edge runs from (t[4],
        // t[5]) to (t[0], t[1]), which is CA.
        const std::size_t j = (i + 1) % 3;
        // The edge takes the tie when its tie sign is the triangle's inside sign. The inside sign
        // changes with the winding, so it has to come from this same triangle with its corners in
        // this same order.
        return geometry::TieSign(t[2 * i], t[2 * i + 1], t[2 * j], t[2 * j + 1]) == inside;
    };
    switch (exact.region) {
    case Region::Inside:
        return true;
    case Region::EdgeAB:
        return ties(0);
    case Region::EdgeBC:
        return ties(1);
    case Region::EdgeCA:
        return ties(2);
    case Region::VertexA:
        // Corner A ends edge CA, number 2, and starts edge AB, number 0; B and C below follow the
        // same pattern with their own two edges.
        return ties(2) && ties(0);
    case Region::VertexB:
        return ties(0) && ties(1);
    case Region::VertexC:
        return ties(1) && ties(2);
    case Region::Outside:
        break;
    }
    return false;
}

// The one place where a boundary rule meets an exact classification, for both kinds of triangle.
// Only the top-left rule needs the coordinates; the closed one is left to the ExactAnswer.
template <typename Triangle>
bool InsideBy(Boundary boundary, const geometry::ExactAnswer& exact, const Triangle& t)
{
    switch (boundary) {
    case Boundary::Closed:
        return exact.InClosedTriangle();
    case Boundary::Open:
        return exact.region == geometry::Region::Inside;
    case Boundary::TopLeft:
        return InsideByTopLeft(exact, t);
    }
    return false;
}

// Applies the rule to each region in advance, so that the answer for a classified point is a
// lookup. An entry stands at its region's numeric value, so the array's size must match the number
// of regions: the interior, three edges, three corners and the outside make eight.
template <typename Triangle>
std::array<bool, 8> ByRegion(Boundary boundary, const Triangle& t)
{
    // Collinear or coincident, the rules differ only in that a degenerate triangle has no interior.
    const geometry::Shape shape = InsideSign(t) != 0 ? geometry::Shape::Proper : geometry::Shape::Collinear;
    std::array<bool, 8> inside{};
    for (std::size_t r = 0; r < inside.size(); ++r)
        inside[r] = InsideBy(boundary, {shape, static_cast<geometry::Region>(r)}, t);
    return inside;
}

} // namespace

std::array<bool, 8> InsideByRegion(Boundary boundary, const geometry::IntTriangle& t)
{
    return ByRegion(boundary, t);
}

std::array<bool, 8> InsideByRegion(Boundary boundary, const geometry::RealTriangle& t)
{
    return ByRegion(boundary, t);
}

bool InsideByRule(Boundary boundary, const geometry::ExactAnswer& exact, const geometry::IntTriangle& t)
{
    return InsideBy(boundary, exact, t);
}

bool InsideByRule(Boundary boundary, const geometry::ExactAnswer& exact, const geometry::RealTriangle& t)
{
    return InsideBy(boundary, exact, t);
}

std::string_view Describe(Input input)
{
    constexpr std::string_view kNames[] = {"float", "double", "integer"}; // in the order of Input
    return kNames[static_cast<std::size_t>(input)];
}

std::string_view Describe(Answer answer)
{
    using geometry::ArithmeticError;
    // The two arithmetic errors take their wording from ArithmeticError, so the text is kept in
    // one place.
    switch (answer) {
    case Answer::Inside:
        return "inside";
    case Answer::Outside:
        return "outside";
    case Answer::DivisionByZero:
        return ArithmeticError(ArithmeticError::Kind::DivisionByZero).what();
    case Answer::InvalidOperation:
        return ArithmeticError(ArithmeticError::Kind::InvalidOperation).what();
    case Answer::LibraryError:
        return "library error";
    }
    return "?";
}

// answers[i] is for the point (x0 + i, y), so the span's size sets the row's length: x0 = 10 and
// three answers ask x = 10, 11 and 12. The last x must still fit in 32 bits. Library messages are
// not passed on; a caller who wants one uses Ask.
void AskRow(const Method& m, const geometry::IntTriangle& t, std::int32_t x0, std::int32_t y,
            std::span<Answer> answers)
{
    const auto count = static_cast<std::int32_t>(answers.size());
    std::visit(Overloaded{[&](const TestChecks& test) {
                              // The triangle and y are converted once for the row. x is added up
                              // as an integer and then rounded once, so each point gets the same
                              // float that Ask would give it: 16777216 + 1 is exactly 16777217 and
                              // then becomes 16777216.0f. Stepping a float instead could drift
                              // from that.
                              auto f = [](std::int32_t v) { return static_cast<float>(v); };
                              const float x1 = f(t[0]), y1 = f(t[1]), x2 = f(t[2]), y2 = f(t[3]),
                                          x3 = f(t[4]), y3 = f(t[5]);
                              const float py = f(y);
                              for (std::int32_t i = 0; i < count; ++i)
                                  answers[static_cast<std::size_t>(i)] =
                                      FromOutcome(test.outcome(x1, y1, x2, y2, x3, y3, f(x0 + i), py));
                          },
                          [&](auto) {
                              // Taken by every check but the four tests, since a lambda with a
                              // concrete parameter is preferred to the generic one. Ask brings the
                              // conversions and the catch that such a check may need.
                              for (std::int32_t i = 0; i < count; ++i)
                                  answers[static_cast<std::size_t>(i)] = Ask(m, t, {x0 + i, y});
                          }},
               m.check);
}

void AskPoints(const Method& m, const geometry::IntTriangle& t, std::span<const std::int32_t> xs,
               std::span<const std::int32_t> ys, std::span<Answer> answers)
{
    // Points beyond the number of answers are allowed and ignored. The sizes are compared before
    // anything is written, so a throw here leaves the answers untouched.
    if (xs.size() < answers.size() || ys.size() < answers.size())
        throw std::invalid_argument("AskPoints: fewer points than answers");
    const std::size_t n = answers.size();
    std::visit(Overloaded{[&](const TestChecks& test) {
                              auto f = [](std::int32_t v) { return static_cast<float>(v); };
                              const float x1 = f(t[0]), y1 = f(t[1]), x2 = f(t[2]), y2 = f(t[3]),
                                          x3 = f(t[4]), y3 = f(t[5]);
                              for (std::size_t i = 0; i < n; ++i)
                                  answers[i] =
                                      FromOutcome(test.outcome(x1, y1, x2, y2, x3, y3, f(xs[i]), f(ys[i])));
                          },
                          [&](const ExactChecks& exact) {
                              if (m.mayThrow) { // each point on its own: it may throw at any of them
                                  for (std::size_t i = 0; i < n; ++i)
                                      answers[i] = Ask(m, t, {xs[i], ys[i]});
                                  return;
                              }
                              // With no throw to expect, the integer form can be called directly;
                              // this gives what Ask would, without a visit of the variant for each
                              // point.
                              const IntegerCheck check = exact.integers;
                              for (std::size_t i = 0; i < n; ++i)
                                  answers[i] = check(t[0], t[1], t[2], t[3], t[4], t[5], xs[i], ys[i])
                                                   ? Answer::Inside
                                                   : Answer::Outside;
                          },
                          [&](auto) {
                              for (std::size_t i = 0; i < n; ++i)
                                  answers[i] = Ask(m, t, {xs[i], ys[i]});
                          }},
               m.check);
}

std::string TriangleText(const geometry::IntTriangle& t)
{
    return "A(" + std::to_string(t[0]) + "," + std::to_string(t[1]) + ") B(" + std::to_string(t[2]) + "," +
           std::to_string(t[3]) + ") C(" + std::to_string(t[4]) + "," + std::to_string(t[5]) + ")";
}

// Without a format or precision, std::to_chars writes the shortest decimal that reads back as the
// same double, so 0.1 gives "0.1" and not seventeen digits. It writes no terminating zero, hence
// the string is built up to `end`; the hex form is the fallback should the buffer not suffice.
std::string ShortestDecimal(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : geometry::HexFloat(value);
}

// std::to_string would print six decimals and could show two different triangles as the same text;
// here each finite coordinate reads back exactly.
std::string TriangleText(const geometry::RealTriangle& t)
{
    const auto s = [](double v) { return ShortestDecimal(v); };
    return "A(" + s(t[0]) + "," + s(t[1]) + ") B(" + s(t[2]) + "," + s(t[3]) + ") C(" + s(t[4]) + "," +
           s(t[5]) + ")";
}

// Asks one point. The float checks receive rounded coordinates, since a float does not hold every
// integer beyond 2^24, while the double and the integer forms receive the point as given. The
// tests go round Called because their outcome form reports arithmetic errors as values.
// libraryMessage may be null and is written only for a library error.
Answer Ask(const Method& m, const geometry::IntTriangle& t, IntPoint p, std::string* libraryMessage)
{
    static_assert(static_cast<int>(Answer::InvalidOperation) ==
                  static_cast<int>(geometry::Outcome::InvalidOperation));
    auto f = [](std::int32_t v) { return static_cast<float>(v); };
    return std::visit(Overloaded{[&](const TestChecks& test) {
                                     return FromOutcome(test.outcome(f(t[0]), f(t[1]), f(t[2]), f(t[3]),
                                                                     f(t[4]), f(t[5]), f(p.x), f(p.y)));
                                 },
                                 [&](DoubleCheck check) {
                                     // A double holds each 32-bit integer exactly, so no rounding
                                     // comes from this conversion.
                                     auto d = [](std::int32_t v) { return static_cast<double>(v); };
                                     return Called(m, libraryMessage, check, d(t[0]), d(t[1]), d(t[2]),
                                                   d(t[3]), d(t[4]), d(t[5]), d(p.x), d(p.y));
                                 },
                                 [&](const ExactChecks& exact) {
                                     return Called(m, libraryMessage, exact.integers, t[0], t[1], t[2], t[3],
                                                   t[4], t[5], p.x, p.y);
                                 },
                                 [&](const BaselineCheck& baseline) {
                                     return Called(m, libraryMessage, baseline.check, f(t[0]), f(t[1]),
                                                   f(t[2]), f(t[3]), f(t[4]), f(t[5]), f(p.x), f(p.y));
                                 }},
                      m.check);
}

// The coordinates as the float checks receive them, corners first and then the point, an order
// FloatRegion relies on. Widening a float to double is exact, so comparing with the given values
// shows just what the narrowing changed.
std::array<double, 8> FloatInputs(const geometry::RealTriangle& t, double px, double py)
{
    const std::array<double, 8> given{t[0], t[1], t[2], t[3], t[4], t[5], px, py};
    std::array<double, 8> inputs{};
    std::transform(given.begin(), given.end(), inputs.begin(),
                   [](double v) { return static_cast<double>(AsFloat(v)); });
    return inputs;
}

std::optional<geometry::Region> FloatRegion(const std::array<double, 8>& in)
{
    // A finite double can be too large for a float and arrive as infinity; there is then no point
    // or triangle to classify, which the callers take as a place lost.
    if (std::any_of(in.begin(), in.end(), [](double v) { return std::isinf(v); }))
        return std::nullopt;
    return geometry::ClassifyExactly({in[0], in[1], in[2], in[3], in[4], in[5]}, in[6], in[7]).region;
}

// Puts edges and corners together as Boundary, so a rounding that moves a point from an edge to a
// corner does not count as a change of place.
Where WhereOf(geometry::Region region)
{
    if (region == geometry::Region::Inside)
        return Where::Inside;
    return region == geometry::Region::Outside ? Where::Outside : Where::Boundary;
}

// A missing received place counts as a change, so an overflow in the narrowing is put down to the
// input.
bool IsInputRounding(Where given, std::optional<Where> received)
{
    return !received || *received != given;
}

// Tells whether narrowing the coordinates changes the exact place, before any test has computed
// anything. In the triangle (0,0) (1,0) (0,1) the point (1e-50, 0.25) is inside, but its x becomes
// 0 as a float and puts it on edge CA: Inside against Boundary, so true. `given` must be the exact
// region of this same point.
bool IsInputRounding(const geometry::RealTriangle& t, double px, double py, geometry::Region given)
{
    const std::array<double, 8> inputs = FloatInputs(t, px, py);
    if (std::equal(inputs.begin(), inputs.begin() + 6, t.begin()) && inputs[6] == px && inputs[7] == py)
        return false; // every coordinate a float already: the same point, asked no further
    const auto received = FloatRegion(inputs);
    return IsInputRounding(WhereOf(given), received ? std::optional(WhereOf(*received)) : std::nullopt);
}

// Ask for doubles. Only the float checks narrow their input, so they alone may be asked about a
// point other than the one given; the library checks and the exact ones take the doubles
// unchanged.
Answer AskReal(const Method& m, const geometry::RealTriangle& t, double px, double py,
               std::string* libraryMessage)
{
    auto f = [](double v) { return AsFloat(v); };
    return std::visit(Overloaded{[&](const TestChecks& test) {
                                     return FromOutcome(test.outcome(f(t[0]), f(t[1]), f(t[2]), f(t[3]),
                                                                     f(t[4]), f(t[5]), f(px), f(py)));
                                 },
                                 [&](DoubleCheck check) {
                                     return Called(m, libraryMessage, check, t[0], t[1], t[2], t[3], t[4],
                                                   t[5], px, py);
                                 },
                                 // A method of integers answers doubles by the form its row states.
                                 [&](const ExactChecks& exact) {
                                     return Called(m, libraryMessage, exact.reals, t[0], t[1], t[2], t[3],
                                                   t[4], t[5], px, py);
                                 },
                                 [&](const BaselineCheck& baseline) {
                                     return Called(m, libraryMessage, baseline.check, f(t[0]), f(t[1]),
                                                   f(t[2]), f(t[3]), f(t[4]), f(t[5]), f(px), f(py));
                                 }},
                      m.check);
}

// Takes one of three ways: the exact method by batch, the four tests with the triangle narrowed
// once, and the rest through AskReal point by point. `known`, if not empty, must hold the exact
// answers for this triangle and these points in this order; the exact method then copies them and
// computes nothing, and other methods ignore it.
void AskRealPoints(const Method& m, const geometry::RealTriangle& t, std::span<const double> xs,
                   std::span<const double> ys, std::span<Answer> answers, geometry::BatchPath path,
                   std::span<const geometry::ExactAnswer> known)
{
    if (xs.size() < answers.size() || ys.size() < answers.size() ||
        (!known.empty() && known.size() < answers.size()))
        throw std::invalid_argument("AskRealPoints: fewer points than answers");
    const std::size_t n = answers.size();
    // The exact answer, whose stated form for doubles is the closed triangle's, is answered by
    // the batch, many points at a time.
    if (IsTheExactAnswer(m)) {
        auto closed = [](const geometry::ExactAnswer& a) {
            return a.InClosedTriangle() ? Answer::Inside : Answer::Outside;
        };
        if (!known.empty()) {
            std::transform(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(n), answers.begin(),
                           closed);
            return;
        }
        std::array<geometry::ExactAnswer, 512> exact; // in chunks small enough for the stack
        for (std::size_t start = 0; start < n; start += exact.size()) {
            // The last chunk may be short: 1200 points go as 512, 512 and 176. Only the first k
            // entries of `exact` belong to the current chunk, so the copy below stops there too.
            const std::size_t k = std::min(exact.size(), n - start);
            geometry::ClassifyBatch(t, xs.subspan(start, k), ys.subspan(start, k), std::span(exact.data(), k),
                                    path);
            std::transform(exact.begin(), exact.begin() + static_cast<std::ptrdiff_t>(k),
                           answers.begin() + static_cast<std::ptrdiff_t>(start), closed);
        }
        return;
    }
    if (const auto* test = std::get_if<TestChecks>(&m.check)) {
        const float x1 = AsFloat(t[0]), y1 = AsFloat(t[1]), x2 = AsFloat(t[2]), y2 = AsFloat(t[3]),
                    x3 = AsFloat(t[4]), y3 = AsFloat(t[5]);
        for (std::size_t i = 0; i < n; ++i)
            answers[i] = FromOutcome(test->outcome(x1, y1, x2, y2, x3, y3, AsFloat(xs[i]), AsFloat(ys[i])));
        return;
    }
    for (std::size_t i = 0; i < n; ++i) // each point on its own: a library may throw at any of them
        answers[i] = AskReal(m, t, xs[i], ys[i]);
}

// Makes the decision of the one-point form for many points on one triangle, with the triangle
// narrowed only once. `given` holds the exact answers at the unrounded coordinates, one for each
// point in the same order.
void IsInputRounding(const geometry::RealTriangle& t, std::span<const double> xs, std::span<const double> ys,
                     std::span<const geometry::ExactAnswer> given, std::span<bool> moved,
                     geometry::BatchPath path)
{
    if (xs.size() < moved.size() || ys.size() < moved.size() || given.size() < moved.size())
        throw std::invalid_argument("IsInputRounding: fewer points than answers");
    geometry::RealTriangle received; // as the four tests receive it
    std::transform(t.begin(), t.end(), received.begin(),
                   [](double v) { return static_cast<double>(AsFloat(v)); });
    // Whether the triangle survives narrowing unchanged. Even then a point has to be compared for
    // itself, and if the triangle changed, a point that is exact in float can still change its
    // place.
    const bool triangleHeld = std::equal(received.begin(), received.end(), t.begin());
    const bool triangleOverflows =
        std::any_of(received.begin(), received.end(), [](double v) { return std::isinf(v); });
    constexpr std::size_t kChunk = 512; // small enough for the stack
    std::array<double, kChunk> rxs, rys;
    std::array<geometry::ExactAnswer, kChunk> exact;
    for (std::size_t start = 0; start < moved.size(); start += kChunk) {
        const std::size_t k = std::min(kChunk, moved.size() - start);
        for (std::size_t i = 0; i < k; ++i) {
            rxs[i] = AsFloat(xs[start + i]);
            rys[i] = AsFloat(ys[start + i]);
        }
        // A triangle with an infinite corner cannot be classified, so the batch is skipped and
        // `exact` keeps no results for this chunk; the branches below must not read it in that
        // case.
        if (!triangleOverflows)
            geometry::ClassifyBatch(received, std::span(rxs.data(), k), std::span(rys.data(), k),
                                    std::span(exact.data(), k), path);
        for (std::size_t i = 0; i < k; ++i) {
            const double px = xs[start + i], py = ys[start + i];
            // The order of the three branches matters. Unchanged input is settled first, then
            // overflow of the triangle or of this point, and only what remains reads exact[i],
            // which is then a classification of finite coordinates.
            if (triangleHeld && rxs[i] == px && rys[i] == py)
                moved[start + i] = false; // every coordinate a float already: the same point
            else if (triangleOverflows || std::isinf(rxs[i]) || std::isinf(rys[i]))
                moved[start + i] = true; // no place to receive
            else
                moved[start + i] = WhereOf(exact[i].region) != WhereOf(given[start + i].region);
        }
    }
}

std::string_view RegionKey(geometry::Region region)
{
    using geometry::Region;
    switch (region) {
    case Region::Inside:
        return "inside";
    case Region::EdgeAB:
        return "edge_AB";
    case Region::EdgeBC:
        return "edge_BC";
    case Region::EdgeCA:
        return "edge_CA";
    case Region::VertexA:
        return "vertex_A";
    case Region::VertexB:
        return "vertex_B";
    case Region::VertexC:
        return "vertex_C";
    case Region::Outside:
        return "outside";
    }
    // Each case above returns, so this is reached only by a value that matches none of them, such
    // as a bad cast.
    return "?";
}

} // namespace analysis

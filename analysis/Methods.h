#pragma once

// Every method a command can run, in one table: the four tests as the window computes them,
// the exact answer, and the methods people use instead, then the baseline that bench and study
// time beside them. A command iterates the table, so a method added here appears in every
// command; each row states what it is, and nothing is taken from the kind of its check.

#include "IntPoint.h"
#include "geometry/ExactClass.h"
#include "geometry/ExactDouble.h"
#include "geometry/PointInTri.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <immintrin.h>

namespace analysis {

/// What a method says about one point: inside or outside under its boundary rule, or the
/// error it raised instead. The first four mirror geometry::Outcome.
enum class Answer : std::uint8_t { Outside, Inside, DivisionByZero, InvalidOperation, LibraryError };
inline constexpr std::size_t kAnswerKinds = 5;

inline bool IsError(Answer answer)
{
    return answer != Answer::Outside && answer != Answer::Inside;
}

/// Whether the boundary (edges and vertices) counts as inside: closed, or as outside: open; or
/// top-left: an edge's points count where it is a top or a left edge (y down), so that every
/// point of a mesh is in exactly one of its triangles.
enum class Boundary : std::uint8_t { Closed, Open, TopLeft };

/// What a method is: one of the four tests, the exact answer, a method people use instead, or
/// the baseline that bench and study time beside them (the loop alone, calling a test that does
/// nothing), which answers no point a command shows.
enum class Family : std::uint8_t { Test, Exact, Peer, Baseline };

/// The coordinates a method receives, as its users pass them: the four tests get the integers
/// converted to float (as the window does), the peers get double (which holds every 32-bit
/// integer exactly), and the exact answer gets the integers themselves.
enum class Input : std::uint8_t { Float, Double, Integer };

/// "float", "double" or "integer".
std::string_view Describe(Input input);

using DoubleCheck = bool (*)(double X1, double Y1, double X2, double Y2, double X3, double Y3, double PX,
                             double PY);
using IntegerCheck = bool (*)(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                              std::int32_t X3, std::int32_t Y3, std::int32_t PX, std::int32_t PY);

/// One of the four tests in both its forms: the check the window calls, which throws its
/// arithmetic errors, and the same test with its errors as values.
struct TestChecks {
    geometry::PointTest check;
    geometry::OutcomeTest outcome;
};

/// A method of integers in both its forms: for 32-bit integers, and what the same rule answers
/// for any finite doubles, which the row states (nothing gives a method of integers an answer
/// for doubles it did not write).
struct ExactChecks {
    IntegerCheck integers;
    DoubleCheck reals;
};

/// The baseline's check: the window's test signature, doing nothing, so that timing it times the
/// loop, the conversions and the call.
struct BaselineCheck {
    geometry::PointTest check;
};

/// A method's check, of the kind its input asks for.
using MethodCheck = std::variant<TestChecks, DoubleCheck, ExactChecks, BaselineCheck>;

template <typename Check>
struct CheckCoordinate;
template <typename Result, typename Coordinate, typename... Rest>
struct CheckCoordinate<Result (*)(Coordinate, Rest...)> {
    using type = Coordinate;
};
/// The coordinate type a check receives: float, double or std::int32_t.
template <typename Check>
using CoordinateOf = typename CheckCoordinate<Check>::type;

/// Calls for std::visit, one for each kind of check: Overloaded{[](TestChecks) {...}, [](auto) {...}}.
template <typename... Calls>
struct Overloaded : Calls... {
    using Calls::operator()...;
};
template <typename... Calls>
Overloaded(Calls...) -> Overloaded<Calls...>;

/// A row of the table. Its family, input and whether it may throw are stated by the row, not
/// taken from its check; MethodFault says where they and the check disagree, and the table is
/// checked with it when it is compiled (the rules on the functions it names when it runs).
struct Method {
    std::string_view name;    // as --methods names it
    std::string_view caption; // for people
    Family family;
    Input input; // what its check receives
    // Its check may throw (a library's error): Ask calls it under a catch, and answers a throw,
    // or `unavailable`, as a library error. A check that cannot is called bare.
    bool mayThrow = false;
    Boundary boundary = Boundary::Closed;
    MethodCheck check; // as bench and study time it
    // The library the method comes from and its version; none for trilab's own.
    std::string_view library = {};
    std::string (*version)() = nullptr;
    // Why the method cannot answer in this process (its library did not load), or nullptr; none
    // for a method that is always there. Ask answers a library error at once, not by a throw.
    const char* (*unavailable)() = nullptr;
};

/// Where a row's stated fields and its check disagree, or nothing: the check's kind receives
/// the stated input (TestChecks and BaselineCheck float, DoubleCheck double, ExactChecks
/// integers); the four tests and only they have TestChecks, the baseline and only it a
/// BaselineCheck; a method of integers states both its forms; every peer may throw, and only a
/// check of doubles or integers can; a method that can be unavailable may throw; a library has
/// a version and a version a library.
constexpr std::string_view MethodFault(const Method& m)
{
    constexpr Input kInputOfCheck[] = {Input::Float, Input::Double, Input::Integer, Input::Float};
    static_assert(std::size(kInputOfCheck) == std::variant_size_v<MethodCheck>);
    const std::size_t kind = m.check.index();
    if (m.name.empty() || m.caption.empty())
        return "a method needs a name and a caption";
    if (m.input != kInputOfCheck[kind])
        return "its check does not receive its input";
    if ((m.family == Family::Test) != std::holds_alternative<TestChecks>(m.check))
        return "the four tests, and only they, have TestChecks";
    if ((m.family == Family::Baseline) != std::holds_alternative<BaselineCheck>(m.check))
        return "the baseline, and only it, has a BaselineCheck";
    if (m.family == Family::Peer && !m.mayThrow)
        return "a peer may throw";
    if (m.mayThrow && !std::holds_alternative<DoubleCheck>(m.check) &&
        !std::holds_alternative<ExactChecks>(m.check))
        return "only a check of doubles or integers is called under a catch";
    // A function's address is never null, but where null checks are kept (the sanitizers'
    // -fno-delete-null-pointer-checks) the compiler cannot compare one while compiling: the
    // rules on functions given are checked when the program runs, as the tests do.
    if (std::is_constant_evaluated())
        return {};
    if (const auto* test = std::get_if<TestChecks>(&m.check); test && (!test->check || !test->outcome))
        return "a test needs both its forms";
    if (const auto* exact = std::get_if<ExactChecks>(&m.check); exact && (!exact->integers || !exact->reals))
        return "a method of integers states its answer for doubles too";
    if (const auto* check = std::get_if<DoubleCheck>(&m.check); check && !*check)
        return "a method needs its check";
    if (const auto* baseline = std::get_if<BaselineCheck>(&m.check); baseline && !baseline->check)
        return "the baseline needs its check";
    if (m.unavailable && !m.mayThrow)
        return "a method that can be unavailable answers a library error, so it may throw";
    if (m.library.empty() != (m.version == nullptr))
        return "a library has a version, and a version a library";
    return {};
}

/// Every method a command answers points with, in the order commands show them: the table
/// without its baseline.
std::span<const Method> AllMethods();

/// Every row of the table: the methods, then the baseline.
std::span<const Method> MethodTable();

/// The baseline row: the loop alone, calling a test that does nothing.
const Method& Baseline();

/// Where bench and study show the baseline among `methods` in the order given: after the four
/// tests, before the first method of another family.
std::size_t BaselinePlace(std::span<const Method* const> methods);

/// The method of that name, or nullptr. The baseline is no method a user names.
const Method* FindMethod(std::string_view name);

/// Whether the row is the exact answer itself: its stated forms, for integers and for doubles,
/// are the closed triangle's, and it never throws. Check shows it apart, before the methods.
bool IsTheExactAnswer(const Method& method);

/// The four tests, in the window's order.
std::vector<const Method*> TheFourTests();

/// The libraries the methods come from, each once: "CGAL 5.5.1", ...
std::vector<std::string> LibraryVersions();

/// "closed", "open" or "top-left".
std::string_view Describe(Boundary boundary);

/// How tables mark a method's rule after its name: nothing for closed, "*" for open, "^" for
/// top-left.
std::string_view Mark(Boundary boundary);

/// "inside", "outside", the arithmetic error's own message, or "library error".
std::string_view Describe(Answer answer);

/// What the method says at one integer point, its inputs converted as its users pass them.
/// An error, the library's included, is an answer, not a throw; the library's message is
/// written to `libraryMessage` when one is given.
Answer Ask(const Method& method, const geometry::IntTriangle& triangle, IntPoint point,
           std::string* libraryMessage = nullptr);

/// Ask at the points (x0 + i, y) for i below answers.size(), which stay within 32 bits: the same
/// answers, with the triangle converted once and no dispatch per point.
void AskRow(const Method& method, const geometry::IntTriangle& triangle, std::int32_t x0, std::int32_t y,
            std::span<Answer> answers);

/// Ask at the points (xs[i], ys[i]) for i below answers.size(): the same answers, with the
/// triangle converted once and the method's kind chosen once, not per point.
void AskPoints(const Method& method, const geometry::IntTriangle& triangle, std::span<const std::int32_t> xs,
               std::span<const std::int32_t> ys, std::span<Answer> answers);

/// The float a double becomes where a caller with double data passes it to a float parameter:
/// the nearest float, ties to even, and an infinity of its sign beyond the largest float's
/// rounding range.
inline float AsFloat(double value)
{
    // SSE's conversion is IEEE's: nearest, ties to even, an infinity beyond the float range, a
    // quiet NaN for a NaN. The intrinsic defines what a C++ conversion out of range leaves
    // undefined, and costs one instruction in a timed loop.
    return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(value)));
}

/// A coordinate as a parameter of type Coordinate receives it: an integer converted as the
/// window converts it, a double passed to a float parameter as AsFloat rounds it. For timed loops.
template <typename Coordinate, typename Value>
Coordinate PassedAs(Value value)
{
    if constexpr (std::is_same_v<Coordinate, float> && std::is_same_v<Value, double>)
        return AsFloat(value);
    else
        return static_cast<Coordinate>(value);
}

/// The check that times a method at coordinates of type Value (std::int32_t or double): its
/// own, and for a method of integers the form for Value, which its row states.
template <typename Value, typename Check>
auto TimedCheck(Check check)
{
    if constexpr (std::is_same_v<Check, ExactChecks> && std::is_same_v<Value, double>)
        return check.reals;
    else if constexpr (std::is_same_v<Check, ExactChecks>)
        return check.integers;
    else if constexpr (std::is_same_v<Check, BaselineCheck>)
        return check.check;
    else
        return check;
}

/// What the method says at a point of doubles, each input as its users pass it: the four tests
/// get float(x) of each coordinate, the peers and `double` the doubles, and the exact answer is
/// decided for the doubles. As Ask, an error is an answer, never a throw.
Answer AskReal(const Method& method, const geometry::RealTriangle& triangle, double px, double py,
               std::string* libraryMessage = nullptr);

/// Ask and AskReal under one name, for code written once for both kinds of coordinates.
inline Answer Ask(const Method& method, const geometry::RealTriangle& triangle, RealPoint point)
{
    return AskReal(method, triangle, point.x, point.y);
}

/// AskReal at the points (xs[i], ys[i]) for i below answers.size(): the same answers, with the
/// triangle converted once, the method's kind chosen once, and the exact answer taken from
/// `known`, the points' exact answers where the caller has them, or else found through
/// geometry::ClassifyBatch on `path`.
void AskRealPoints(const Method& method, const geometry::RealTriangle& triangle, std::span<const double> xs,
                   std::span<const double> ys, std::span<Answer> answers,
                   geometry::BatchPath path = geometry::BatchPath::Fastest,
                   std::span<const geometry::ExactAnswer> known = {});

/// X1 Y1 X2 Y2 X3 Y3 PX PY as the four tests receive them: float(x) of each, as a double again;
/// an infinity where x is beyond the float range.
std::array<double, 8> FloatInputs(const geometry::RealTriangle& triangle, double px, double py);

/// The exact region of the point the four tests receive, or nothing where a coordinate became
/// an infinity and the point has no place.
std::optional<geometry::Region> FloatRegion(const std::array<double, 8>& inputs);

/// Where a point lies for judging an answer: the three places every boundary rule decides from.
/// A degenerate triangle has no interior.
enum class Where : std::uint8_t { Inside, Boundary, Outside };
Where WhereOf(geometry::Region region);

/// Input rounding, as every command counts and draws it: the point the four tests receive,
/// float(x) of each coordinate, lies in another of inside, boundary and outside than the point
/// given, or has no place at all (`received` empty: a coordinate became an infinity). Their
/// answer there is about another point. A move within the boundary, an edge to a vertex, is not
/// input rounding: it leaves every method's right answer as it was, so an answer wrong there is
/// the test's own.
bool IsInputRounding(Where given, std::optional<Where> received);

/// Whether float(x) of the coordinates is input rounding at a point of doubles whose exact
/// region is `given`.
bool IsInputRounding(const geometry::RealTriangle& triangle, double px, double py, geometry::Region given);

/// IsInputRounding at the points (xs[i], ys[i]) for i below moved.size(), whose exact answers
/// are `given`: the same, with the triangle rounded once and the rounded points' regions found
/// together through geometry::ClassifyBatch on `path`.
void IsInputRounding(const geometry::RealTriangle& triangle, std::span<const double> xs,
                     std::span<const double> ys, std::span<const geometry::ExactAnswer> given,
                     std::span<bool> moved, geometry::BatchPath path = geometry::BatchPath::Fastest);

/// "A(x1,y1) B(x2,y2) C(x3,y3)"
std::string TriangleText(const geometry::IntTriangle& triangle);

/// The same for doubles, each as ShortestDecimal writes it.
std::string TriangleText(const geometry::RealTriangle& triangle);

/// The shortest decimal that reads back as the same double: "0.1", "1e-310", "5".
std::string ShortestDecimal(double value);

/// Whether the rule puts a point of that exact answer in the triangle: the closed triangle, its
/// interior, or a proper triangle's interior and its top and left edges (a degenerate triangle
/// holds nothing by the top-left rule).
bool InsideByRule(Boundary boundary, const geometry::ExactAnswer& exact,
                  const geometry::IntTriangle& triangle);
bool InsideByRule(Boundary boundary, const geometry::ExactAnswer& exact,
                  const geometry::RealTriangle& triangle);

/// InsideByRule for every region of the triangle's points, indexed by the region's value.
std::array<bool, 8> InsideByRegion(Boundary boundary, const geometry::IntTriangle& triangle);
std::array<bool, 8> InsideByRegion(Boundary boundary, const geometry::RealTriangle& triangle);

/// Whether an answer is right for the exact class under the method's boundary rule; an error
/// is never right.
template <typename Triangle>
bool Agrees(Answer answer, const geometry::ExactAnswer& exact, Boundary boundary, const Triangle& triangle)
{
    return !IsError(answer) && (answer == Answer::Inside) == InsideByRule(boundary, exact, triangle);
}

/// The region as the JSON and CSV outputs write it: "inside", "edge_AB", ..., "outside".
std::string_view RegionKey(geometry::Region region);

} // namespace analysis

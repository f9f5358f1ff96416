#pragma once

// Why each test answers as it does for one point: every value the test computes, in the
// precision it computes it, beside the exact value of the same quantity, the comparison that
// decided the answer, and where the answer is not the exact one, the reason in one line.
// The arithmetic is the tests' own (geometry/PointInTri.cpp), step by step: the same
// operations in the same order, rounded to float at the same places.

#include "geometry/ExactClass.h"
#include "geometry/ExactDouble.h"
#include "geometry/PointInTri.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace analysis {

/// An exact rational value num / den, den > 0, in lowest terms.
struct Exact {
    __int128 num = 0;
    __int128 den = 1;
};

/// The format a value is held or compared in.
enum class Precision { Extended, Float };

/// One value as the test computes it.
struct Step {
    std::string label;          // "t1 = (y2 - y1) * x", "d1": a value stored to float has its own step
    Precision precision;        // Float where the test rounds to float and stores
    long double value;          // exactly the value the test holds
    std::optional<Exact> exact; // the same quantity computed exactly from the integer inputs
    std::optional<Exact> exactOfFloats; // ... from the float inputs, where rounding them changed it
};

/// A group of steps: one helper call (TwiceArea, LineSide) or one phase of a test.
struct Block {
    std::string title;
    std::vector<Step> steps;
};

enum class Relation { Less, LessEqual, Greater, GreaterEqual };

/// A comparison the test evaluated, in the order it evaluated them.
struct TestComparison {
    std::string text;          // "d1 >= 0"
    std::string quantity;      // "d1": the left side, named
    std::string thresholdText; // "0", "0.01": the right side as the test's source writes it
    Relation relation = Relation::Less;
    Precision precision = Precision::Float;
    long double value = 0;     // the left side, as compared
    long double threshold = 0; // the right side
    bool result = false;
    int subject = -1;           // sides: which of d1..d3 (0..2); lines: which edge; else -1
    std::optional<Exact> exact; // the left side computed exactly from the integer inputs
};

/// Signed count of representable values of `precision` from threshold to value.
__int128 UlpsFrom(Precision precision, long double value, long double threshold);

/// A value at most this many float ulps from its threshold is near it: there a rounding of the
/// test can decide the comparison, and the distance is shown; farther, it is "far". An extended
/// value's distance is counted in float ulps too (2^40 of its own), so that the two rank alike.
inline constexpr int kNearUlps = 1000;

/// "0.99999994, 1 ulp below 1", "0, exactly 0", "-10500, far from 0".
std::string DistanceText(const TestComparison& comparison);

/// Whether the comparison would come out otherwise on the exact value of its left side: the
/// test's rounding decided it.
bool RoundingDecided(const TestComparison& comparison);

struct TestExplanation {
    std::string_view id;       // "area", "sides", "vector", "lines"
    std::string_view function; // "PointInTriArea", ...
    std::string_view rule;     // when the test calls a point inside
    std::vector<Block> blocks;
    std::vector<TestComparison> comparisons;
    /// Where a division by zero or 0/0 stopped the test, else empty.
    std::string failedDivision;
    geometry::Outcome outcome = geometry::Outcome::Outside;
    /// The comparison that decided the outcome, by the test's logic: the first that failed
    /// where every one had to hold; where all held, the first that held only through rounding,
    /// else the nearest of those near their threshold, else the last. None when a division
    /// failed.
    std::optional<std::size_t> deciding;
    /// Why the outcome is not the exact answer (under the closed boundary rule), in one line;
    /// empty when it is.
    std::string reason;
    /// Where the steps are not shown, why, in one line: a float input or a value the test
    /// computes is infinite or not a number, which these steps do not follow. Empty otherwise.
    std::string unexplained;
};

/// One method's three orientation signs, (P - U) x (V - U) for the edges A->B, B->C, C->A. The
/// exact answer is the first row; a method that decides by orientations adds its own row
/// beside it, so that a reader sees where its signs part from the exact ones.
struct OrientationRow {
    std::string method;
    std::array<int, 3> signs{};
    std::optional<std::array<__int128, 3>> values; // when the method has exact values to show
};

struct Explanation {
    // For doubles (ExplainReal), the coordinates, their floats and the exact signs are the
    // caller's to show; the triangle, the point, the orientations and twiceArea are left empty.
    bool fromDoubles = false;
    // The steps' exact values are there: the inputs are integers, or the floats of the doubles
    // are integers below 2^31 in magnitude.
    bool exactSteps = true;
    geometry::IntTriangle triangle{};
    std::int32_t px = 0, py = 0;
    std::array<float, 8> inputs{}; // X1, Y1, X2, Y2, X3, Y3, PX, PY as the tests receive them
    geometry::ExactAnswer exact;
    __int128 twiceArea = 0; // (B - A) x (C - A), exactly
    std::vector<OrientationRow> orientations;
    std::array<TestExplanation, 4> tests; // in the window's order
};

/// Each test's arithmetic for one triangle and point, converted to float as the tests receive them.
Explanation Explain(const geometry::IntTriangle& triangle, std::int32_t px, std::int32_t py);

/// The same for a point of doubles: each test's arithmetic on float(x) of each coordinate, and
/// why its answer is not the exact answer for the doubles. The steps' exact values are those of
/// the float inputs where these are all integers below 2^31 (a float's exact rational can need
/// hundreds of bits, beyond these steps' 128); elsewhere there are none, and no comparison is
/// said to be decided by rounding.
Explanation ExplainReal(const geometry::RealTriangle& triangle, double px, double py);

struct ExplainFormat {
    bool hex = false;                      // each value also in hexadecimal floating point
    std::vector<std::string_view> methods; // the tests and peers shown, by name; empty: all
};

/// The explanation as aligned text, one value a line, ending in a newline.
std::string FormatExplanation(const Explanation& explanation, const ExplainFormat& format = {});

/// Exact decimal of the value where that is short; else "~" and the digits that identify it.
std::string DecimalText(long double value, Precision precision);

/// Hexadecimal floating point, exact: "0x1.8p+3", "-0x1.338ee4p+54", "0x0p+0".
std::string HexText(long double value);

/// "42", "-7/3".
std::string ExactText(const Exact& value);

} // namespace analysis

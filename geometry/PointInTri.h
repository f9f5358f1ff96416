#pragma once

// Four ways of deciding whether a point lies inside a triangle, with the exact
// arithmetic that makes them differ: every expression is evaluated in x87
// extended precision and rounded to float only where a value is stored. The
// odd answers on edges, at vertices and for degenerate triangles are the point
// of the program; do not "fix" them.

#include <array>
#include <cstdint>
#include <exception>
#include <limits>

static_assert(std::numeric_limits<long double>::digits == 64,
              "trilab needs long double to be the x87 80-bit extended format (64-bit significand); "
              "on this target or with these flags it is not");

namespace geometry {

/// Raised by a test that divides by zero; what() is the user-visible message.
class ArithmeticError : public std::exception {
public:
    enum class Kind { DivisionByZero, InvalidOperation };

    explicit ArithmeticError(Kind kind) noexcept : kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

    /// "Floating point division by zero" or "Invalid floating point operation" (0/0).
    const char* what() const noexcept override;

private:
    Kind kind_;
};

/// Twice the area of the triangle, |cross product| of its edge vectors, rounded to float.
float TwiceArea(float x1, float y1, float x2, float y2, float x3, float y3);

/// The line through (x1, y1) and (x2, y2) evaluated at (x, y): (P - U) x (V - U), rounded to float.
float LineSide(float x1, float y1, float x2, float y2, float x, float y);

/// Inside when the three sub-triangle areas add up to the whole (within 0.01). Never throws.
bool PointInTriArea(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

/// Inside when the point is on the same side of all three edges (zero counts as >= 0). Never throws.
bool PointInTriSides(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

/// Inside when P - A = s(B - A) + t(C - A) with s, t >= 0 and s + t <= 1.
/// Throws ArithmeticError for collinear vertices, and when X1 == X2 and 0 <= t <= 1.
bool PointInTriVector(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

/// Inside when a ray from P towards +X crosses the edges exactly once.
/// Throws ArithmeticError as soon as it examines a horizontal edge.
bool PointInTriLines(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

using PointTest = bool (*)(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);

/// A test's answer, or the arithmetic error it raises, as a value.
enum class Outcome : std::uint8_t { Outside, Inside, DivisionByZero, InvalidOperation };

inline bool IsError(Outcome outcome)
{
    return outcome == Outcome::DivisionByZero || outcome == Outcome::InvalidOperation;
}

/// The four tests with their errors as values: the same arithmetic and answers as the
/// throwing forms, for callers that ask about many points and expect errors among them.
Outcome PointInTriAreaOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX, float PY);
Outcome PointInTriSidesOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX,
                               float PY);
Outcome PointInTriVectorOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX,
                                float PY);
Outcome PointInTriLinesOutcome(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX,
                               float PY);

using OutcomeTest = Outcome (*)(float X1, float Y1, float X2, float Y2, float X3, float Y3, float PX,
                                float PY);

/// The four tests in the order the user chooses them (index 0..3).
inline constexpr std::array<PointTest, 4> kPointTests{&PointInTriArea, &PointInTriSides, &PointInTriVector,
                                                      &PointInTriLines};

/// The same four tests, reporting errors as values, in the same order.
inline constexpr std::array<OutcomeTest, 4> kOutcomeTests{&PointInTriAreaOutcome, &PointInTriSidesOutcome,
                                                          &PointInTriVectorOutcome, &PointInTriLinesOutcome};

/// The area test's tolerance: 0.01 as the nearest 80-bit value (mantissa A3D70A3D70A3D70A).
inline constexpr long double kAreaTolerance = 0xA3D70A3D70A3D70Ap-70L;

} // namespace geometry

#pragma once

#include "geometry/ExactClass.h"
#include "geometry/PointInTri.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

/// What one of the four tests says about one point.
enum class Answer { Inside, Outside, DivisionByZero, InvalidOperation };

/// Short names of the four tests, in the window's order.
inline constexpr std::array<std::string_view, 4> kTestIds{"area", "sides", "vector", "lines"};

/// Asks test `index` (0..3) about the point, turning its arithmetic errors into answers.
Answer Ask(std::size_t index, const geometry::IntTriangle& triangle, std::int32_t px, std::int32_t py);

/// "inside", "outside", or the error's own message.
std::string_view Describe(Answer answer);

inline bool IsError(Answer answer)
{
    return answer == Answer::DivisionByZero || answer == Answer::InvalidOperation;
}

/// "A(x1,y1) B(x2,y2) C(x3,y3)"
std::string TriangleText(const geometry::IntTriangle& triangle);

/// Agreement with the exact answer, taking the boundary as part of the triangle; an error never agrees.
inline bool Agrees(Answer answer, const geometry::ExactAnswer& exact)
{
    return (answer == Answer::Inside && exact.InClosedTriangle()) ||
           (answer == Answer::Outside && !exact.InClosedTriangle());
}

} // namespace cli

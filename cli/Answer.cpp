#include "Answer.h"

#include <sstream>

namespace cli {

Answer Ask(std::size_t index, const geometry::IntTriangle& t, std::int32_t px, std::int32_t py)
{
    auto f = [](std::int32_t v) { return static_cast<float>(v); };
    try {
        return geometry::kPointTests.at(index)(f(t[0]), f(t[1]), f(t[2]), f(t[3]), f(t[4]), f(t[5]), f(px),
                                               f(py))
                   ? Answer::Inside
                   : Answer::Outside;
    } catch (const geometry::ArithmeticError& e) {
        return e.kind() == geometry::ArithmeticError::Kind::DivisionByZero ? Answer::DivisionByZero
                                                                           : Answer::InvalidOperation;
    }
}

std::string TriangleText(const geometry::IntTriangle& t)
{
    std::ostringstream s;
    s << "A(" << t[0] << "," << t[1] << ") B(" << t[2] << "," << t[3] << ") C(" << t[4] << "," << t[5] << ")";
    return s.str();
}

std::string_view Describe(Answer answer)
{
    switch (answer) {
    case Answer::Inside:
        return "inside";
    case Answer::Outside:
        return "outside";
    case Answer::DivisionByZero:
        return geometry::ArithmeticError(geometry::ArithmeticError::Kind::DivisionByZero).what();
    case Answer::InvalidOperation:
        return geometry::ArithmeticError(geometry::ArithmeticError::Kind::InvalidOperation).what();
    }
    return "?";
}

} // namespace cli

/*
 * Puts an outcome into words: fixed ones for the two answers, ArithmeticError's own message for
 * the two errors.
 */
#include "Answer.h"

namespace cli {

std::string_view Describe(geometry::Outcome answer)
{
    using geometry::ArithmeticError;
    switch (answer) {
    case geometry::Outcome::Inside:
        return "inside";
    case geometry::Outcome::Outside:
        return "outside";
    case geometry::Outcome::DivisionByZero:
        return ArithmeticError(ArithmeticError::Kind::DivisionByZero).what();
    case geometry::Outcome::InvalidOperation:
        return ArithmeticError(ArithmeticError::Kind::InvalidOperation).what();
    }
    // Reached only by a value that matches no case.
    return "?";
}

} // namespace cli

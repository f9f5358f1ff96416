// The product's tests against their literal step-by-step forms: the same answer and the same
// error kind on every case, over a million deterministic cases per test, drawn from the
// places where the four tests are most fragile.

#include "LiteralPointInTri.h"
#include "geometry/PointInTri.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>

namespace {

using geometry::Outcome;

// Sanitizer builds are Debug builds and many times slower: they check fewer cases.
#ifdef NDEBUG
constexpr std::int64_t kCases = 1'000'000;
#else
constexpr std::int64_t kCases = 100'000;
#endif

using Case = std::array<float, 8>; // X1, Y1, X2, Y2, X3, Y3, PX, PY

// The enumerators from zero up to kCount serve as array indices and as the cycle of kinds in the
// tests, so kCount must stay last, and a new kind needs its own branch in Draw.
enum class Kind {
    WindowSized,
    Beyond2To24,
    Full32Bit,
    CoincidentVertices,
    Collinear,
    HorizontalEdge,
    VerticalEdge,
    PointOnVertex,
    PointOnEdge,
    PointOnEdgeLine,
    AnyFiniteFloat,
    SpecialValues,
    kCount
};

// Draws every case from one seeded engine, so a case depends on all the draws before it: replaying
// case i means drawing cases 0 to i - 1 first, and adding a draw to any kind changes the cases
// that follow.
class CaseGenerator {
public:
    explicit CaseGenerator(std::uint64_t seed) : random_(seed) {}

    Case Draw(Kind kind)
    {
        switch (kind) {
        case Kind::WindowSized:
            return Integers(0, 1000);
        case Kind::Beyond2To24:
            return Integers(-(std::int64_t{1} << 28), std::int64_t{1} << 28);
        case Kind::Full32Bit:
            return Integers(std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
        case Kind::CoincidentVertices: {
            Case c = Integers(-5000, 5000);
            // The offset of 1 or 2 keeps `to` different from `from`: with from = 2 and Index(2) =
            // 1, to = 4 % 3 = 1.
            const std::size_t from = Index(3), to = (from + 1 + Index(2)) % 3;
            Copy(c, from, to);
            // The third vertex is whichever of the two after `to` is not `from`: for from = 0, to
            // = 2, the next one is 0 again, so vertex 1 is taken.
            if (Index(4) == 0) // sometimes all three
                Copy(c, from, (to + 1) % 3 == from ? (to + 2) % 3 : (to + 1) % 3);
            return c;
        }
        case Kind::Collinear: {
            Case c = Integers(-(std::int64_t{1} << 26), std::int64_t{1} << 26);
            // The 4 is the array index of X3, not a point number. Coordinates here pass 2^24, so C
            // may be rounded slightly off the line, which gives nearly collinear triangles as well
            // as exact ones.
            StepAlongEdge(c, 0, 1, 4, Between(-3, 4)); // C = A + j (B - A) / g
            return c;
        }
        case Kind::HorizontalEdge: {
            Case c = Integers(-3000, 3000);
            const std::size_t u = Index(3);
            // Gives the next vertex the Y of vertex u, wrapping round: for u = 2, c[1] takes the
            // value of c[5].
            c[2 * ((u + 1) % 3) + 1] = c[2 * u + 1];
            if (Index(3) == 0)
                c[7] = c[2 * u + 1]; // the point level with it
            return c;
        }
        case Kind::VerticalEdge: {
            Case c = Integers(-3000, 3000);
            const std::size_t u = Index(3);
            c[2 * ((u + 1) % 3)] = c[2 * u];
            return c;
        }
        case Kind::PointOnVertex: {
            Case c = Wide();
            Copy(c, Index(3), 3);
            return c;
        }
        case Kind::PointOnEdge: {
            Case c = Wide();
            const std::size_t u = Index(3);
            StepAlongEdge(c, u, (u + 1) % 3, 6, Between(0, 1 << 20));
            return c;
        }
        case Kind::PointOnEdgeLine: {
            Case c = Wide();
            const std::size_t u = Index(3);
            StepAlongEdge(c, u, (u + 1) % 3, 6, Between(-(1 << 20), 2 << 20));
            return c;
        }
        case Kind::AnyFiniteFloat: {
            Case c;
            // Random bit patterns reach subnormals, both zeros and every magnitude, which a
            // uniform range of values would hardly do. Infinities and NaNs are drawn again.
            for (float& v : c)
                do
                    v = std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
                while (!std::isfinite(v));
            return c;
        }
        case Kind::SpecialValues: {
            constexpr float kInf = std::numeric_limits<float>::infinity();
            // Signed zeros, the ends of the finite range, infinities and NaN mix freely among the
            // eight coordinates. The last literal has no exact float and becomes 16777216, that is
            // 2^24.
            const float values[] = {0.0f,
                                    -0.0f,
                                    1.0f,
                                    -1.0f,
                                    std::numeric_limits<float>::denorm_min(),
                                    -std::numeric_limits<float>::min(),
                                    std::numeric_limits<float>::max(),
                                    -std::numeric_limits<float>::max(),
                                    kInf,
                                    -kInf,
                                    std::numeric_limits<float>::quiet_NaN(),
                                    16777217.0f};
            Case c;
            for (float& v : c)
                v = values[Index(std::size(values))];
            return c;
        }
        case Kind::kCount:
            break;
        }
        // Callers take the kind modulo kCount, so they do not get here; the result would be a case
        // of eight zeros.
        return {};
    }

private:
    std::int64_t Between(std::int64_t lo, std::int64_t hi)
    {
        // Both ends are included, so Index must pass n - 1 and needs n of at least 1.
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random_);
    }
    std::size_t Index(std::size_t n)
    {
        return static_cast<std::size_t>(Between(0, static_cast<std::int64_t>(n) - 1));
    }

    Case Integers(std::int64_t lo, std::int64_t hi)
    {
        Case c;
        // The conversion rounds to the nearest float: beyond 2^24 not every integer survives, and
        // the largest 32-bit integer becomes 2^31. Values remain whole numbers, which
        // StepAlongEdge relies on.
        for (float& v : c)
            v = static_cast<float>(Between(lo, hi));
        return c;
    }

    // Window-sized, beyond 2^24 or full 32-bit, in turn.
    Case Wide()
    {
        switch (Index(3)) {
        case 0:
            return Integers(0, 1000);
        case 1:
            return Integers(-(std::int64_t{1} << 27), std::int64_t{1} << 27);
        default:
            return Integers(std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
        }
    }

    // Point `to` (0..2 a vertex, 3 the point) becomes a copy of vertex `from`.
    static void Copy(Case& c, std::size_t from, std::size_t to)
    {
        c[2 * to] = c[2 * from];
        c[2 * to + 1] = c[2 * from + 1];
    }

    // Point `to` = U + j (V - U) / g, g the gcd of the edge's extents: a lattice point on the
    // line through vertices u and v (on the segment for 0 <= j <= g).
    static void StepAlongEdge(Case& c, std::size_t u, std::size_t v, std::size_t to, std::int64_t j)
    {
        // The coordinates must be finite and within 64 bits, as those from Integers are;
        // converting a NaN or an infinity to an integer is undefined. The subtraction is done in
        // 64 bits because 32-bit extents can reach 2^32.
        const auto ux = static_cast<std::int64_t>(c[2 * u]), uy = static_cast<std::int64_t>(c[2 * u + 1]);
        const std::int64_t dx = static_cast<std::int64_t>(c[2 * v]) - ux,
                           dy = static_cast<std::int64_t>(c[2 * v + 1]) - uy;
        // The gcd is never negative, so the direction stays in dx and dy. For coincident vertices
        // it is 0; raising it to 1 avoids dividing by zero, and the point lands on U.
        const std::int64_t g = std::max<std::int64_t>(std::gcd(dx, dy), 1);
        // The remainder keeps the sign of j and holds the point within two edge lengths of U. For
        // U = (0, 0), V = (30, 20), g is 10: j = 25 gives step 5 and the point (15, 10), while j =
        // -25 gives (-15, -10). With g = 1, j is used as it is.
        const std::int64_t step = g > 1 ? j % (2 * g) : j;
        // `to` indexes the array directly, unlike u and v, which are vertex numbers: 4 writes the
        // third vertex and 6 the point.
        c[to] = static_cast<float>(ux + step * (dx / g));
        c[to + 1] = static_cast<float>(uy + step * (dy / g));
    }

    std::mt19937_64 random_;
};

// Turns an answer or a thrown ArithmeticError into one Outcome, so that both throwing forms can be
// compared with the form that returns its outcome. Exceptions of other types pass through and fail
// the test.
Outcome Ask(geometry::PointTest test, const Case& c)
{
    try {
        return test(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]) ? Outcome::Inside : Outcome::Outside;
    } catch (const geometry::ArithmeticError& e) {
        return e.kind() == geometry::ArithmeticError::Kind::DivisionByZero ? Outcome::DivisionByZero
                                                                           : Outcome::InvalidOperation;
    }
}

std::string Describe(const Case& c)
{
    std::string s;
    for (const float v : c)
        s += std::to_string(v) + " ";
    return s;
}

// Indexed by the same number as the kPointTests and kOutcomeTests tables, so the order must match
// theirs. The names also become test name suffixes, which googletest limits to letters, digits and
// underscores.
const char* const kTestNames[] = {"area", "sides", "vector", "lines"};

class MatchesTheLiteralForm : public testing::TestWithParam<std::size_t> {};

TEST_P(MatchesTheLiteralForm, OnAMillionFragileCases)
{
    const std::size_t test = GetParam();
    CaseGenerator generate(0x5eed0000 + test);
    std::array<std::int64_t, static_cast<std::size_t>(Kind::kCount)> errorsSeen{};
    int mismatches = 0;
    // Stops after ten mismatches, so that one broken formula does not flood the log.
    for (std::int64_t i = 0; i < kCases && mismatches < 10; ++i) {
        // Kinds take turns: with twelve of them, case 27 is kind 3, CoincidentVertices, and each
        // gets about a twelfth of the cases.
        const auto kind = static_cast<Kind>(i % static_cast<std::int64_t>(Kind::kCount));
        const Case c = generate.Draw(kind);
        const Outcome expected = Ask(literal::kPointTests[test], c);
        const Outcome thrown = Ask(geometry::kPointTests[test], c);
        const Outcome reported =
            geometry::kOutcomeTests[test](c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        if (thrown != expected || reported != expected) {
            ++mismatches;
            ADD_FAILURE() << kTestNames[test] << " case " << i << ": " << Describe(c) << "literal "
                          << static_cast<int>(expected) << ", throwing " << static_cast<int>(thrown)
                          << ", outcome " << static_cast<int>(reported);
        }
        // Counts errors of the literal form, so the checks after the loop measure the generator's
        // reach and not the product's behaviour.
        errorsSeen[static_cast<std::size_t>(kind)] += geometry::IsError(expected);
    }
    // The cases reach the error paths where a test has them: the comparison covers those too.
    if (test >= 2) {
        EXPECT_GT(errorsSeen[static_cast<std::size_t>(Kind::CoincidentVertices)], 0);
        EXPECT_GT(errorsSeen[static_cast<std::size_t>(Kind::Collinear)], 0);
    }
    // Only the last test, "lines", is also required to meet errors on horizontal edges.
    if (test == 3) {
        EXPECT_GT(errorsSeen[static_cast<std::size_t>(Kind::HorizontalEdge)], 0);
    }
}

// The end of Range is excluded: the parameters are 0 to 3, one for each name.
INSTANTIATE_TEST_SUITE_P(Tests, MatchesTheLiteralForm, testing::Range<std::size_t>(0, 4),
                         [](const testing::TestParamInfo<std::size_t>& row) {
                             return kTestNames[row.param];
                         });

TEST(MatchesTheLiteralForm, HelpersGiveTheSameBits)
{
    CaseGenerator generate(0x4e1f);
    for (std::int64_t i = 0; i < kCases / 4; ++i) {
        const Case c = generate.Draw(static_cast<Kind>(i % static_cast<std::int64_t>(Kind::kCount)));
        const float area = geometry::TwiceArea(c[0], c[1], c[2], c[3], c[4], c[5]);
        const float literalArea = literal::TwiceArea(c[0], c[1], c[2], c[3], c[4], c[5]);
        // The side is taken of the line through the first two vertices, at the case's point.
        const float side = geometry::LineSide(c[0], c[1], c[2], c[3], c[6], c[7]);
        const float literalSide = literal::LineSide(c[0], c[1], c[2], c[3], c[6], c[7]);
        // Comparing bits lets equal NaNs match, which == would reject, and tells 0.0 from -0.0,
        // which == would not.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(area), std::bit_cast<std::uint32_t>(literalArea))
            << Describe(c);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(side), std::bit_cast<std::uint32_t>(literalSide))
            << Describe(c);
    }
}

} // namespace

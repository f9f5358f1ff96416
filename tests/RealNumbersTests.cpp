// Coordinates as text: each spelling read as the nearest double, the usage errors, and every
// double written out exactly (decimal and hex float) and read back to itself.

#include "geometry/RealNumbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

namespace {

using geometry::ReadError;

// 1.6 is 0x1.999999999999ap+0, exactly 1.600000000000000088817841970012523233890533447265625.
constexpr double k16 = 0x1.999999999999ap+0;
// The smallest positive double: a subnormal with only its last bit set. The tie between it and
// zero lies at 2^-1075, and rows below fall just above that point, on it and far beneath it.
constexpr double kTiny = 0x1p-1074;

// One text that must be accepted, with the double it must give. exact tells whether the text names
// that double itself or was rounded to reach it: "3" is exact, while "0.1" is not. name becomes
// part of the test's name, so it must be unique within its table and hold only letters, digits and
// underscores.
struct Spelling {
    const char* name;
    const char* text;
    double value;
    bool exact;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Spelling.
// Without it, a failure would show the row as raw bytes.
void PrintTo(const Spelling& row, std::ostream* os)
{
    *os << row.name;
}

// The decimal ties, traced: 9007199254740993 is 2^53 + 1, and doubles there are 2 apart, so it
// lies midway between 2^53 and 2^53 + 2; the even significand is 2^53. 9007199254740995 is 2^53 +
// 3, midway between 2^53 + 2 and 2^53 + 4, and there the even one is above. A digit as late as the
// nineteenth after the point still breaks the first tie upwards, so no digits may be dropped
// before rounding.
const Spelling kSpellings[] = {
    {"Decimal", "1.6", k16, false},
    {"Exponent", "16e-1", k16, false},
    {"CapitalExponent", "0.16E+1", k16, false},
    {"PlusSign", "+1.6", k16, false},
    {"Hex", "0x1.999999999999ap+0", k16, true},
    {"HexNoExponentSign", "0x1.999999999999Ap0", k16, true},
    {"HexOtherScale", "0x3.3333333333334p-1", k16, true},
    {"FullExpansion", "1.600000000000000088817841970012523233890533447265625", k16, true},
    {"FullExpansionTrailingZeros", "1.6000000000000000888178419700125232338905334472656250000", k16, true},
    // Just below the exact value, and a hair above the midpoint with the next double down.
    {"BelowExpansion", "1.600000000000000088817841970012523233890533447265624", k16, false},
    {"AboveMidpointBelow", "1.5999999999999999777955395074968691915273666381835937500001", k16, false},
    // Halfway cases round to the even neighbour; anything beyond half rounds away.
    {"DecimalTieToEven", "9007199254740993", 0x1p53, false},
    {"DecimalTieToEvenUp", "9007199254740995", 0x1.0000000000002p53, false},
    {"DecimalJustAboveTie", "9007199254740993.0000000000000000001", 0x1.0000000000001p53, false},
    {"HexTieToEven", "0x1.00000000000008p0", 1.0, false},
    {"HexTieToEvenUp", "0x1.00000000000018p0", 0x1.0000000000002p0, false},
    {"HexJustAboveTie", "0x1.000000000000080000001p0", 0x1.0000000000001p0, false},
    {"Integer", "3", 3.0, true},
    {"NegativeInteger", "-2147483648", -2147483648.0, true},
    {"LeadingZeros", "007", 7.0, true},
    {"PointFirst", ".5", 0.5, true},
    {"PointLast", "5.", 5.0, true},
    {"NegativeDecimal", "-2.5e+10", -2.5e10, true},
    {"TenthNotExact", "0.1", 0.1, false},
    {"Subnormal", "1e-310", 0x0.012688b70e62bp-1022, false},
    {"LeastSubnormal", "4.9406564584124654e-324", kTiny, false},
    {"LeastSubnormalHex", "0x1p-1074", kTiny, true},
    {"AboveHalfLeastSubnormal", "2.4703282292062328e-324", kTiny, false},
    // Nearer zero than half the least subnormal: zero, kept with its sign, and not exact.
    {"UnderflowToZero", "1e-400", 0.0, false},
    {"UnderflowToNegativeZero", "-1e-400", -0.0, false},
    {"HalfLeastSubnormalTiesToZero", "0x1p-1075", 0.0, false},
    {"Zero", "0", 0.0, true},
    {"NegativeZero", "-0.0e5", -0.0, true},
    {"HugeExponentOfZero", "0e999999999999999999999", 0.0, true},
    {"Largest", "1.7976931348623157e308", DBL_MAX, false},
    {"LargestHex", "0x1.fffffffffffffp+1023", DBL_MAX, true},
    // Below DBL_MAX + half an ulp, so it rounds down to DBL_MAX rather than overflowing.
    {"JustBelowOverflow", "1.797693134862315807e308", DBL_MAX, false},
};

// Carries nothing but the parameter type; TEST_P needs a fixture class for that.
class RealSpellings : public ::testing::TestWithParam<Spelling> {};

TEST_P(RealSpellings, ReadsTheNearestDouble)
{
    const Spelling& row = GetParam();
    const geometry::RealReading reading = geometry::ReadReal(row.text);
    // An ASSERT, because the value and the exact flag are worth comparing only for a reading that
    // succeeded.
    ASSERT_TRUE(reading.Ok()) << geometry::Describe(reading.error);
    // Compared as bits: zero's sign counts.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(reading.value), std::bit_cast<std::uint64_t>(row.value))
        << geometry::HexFloat(reading.value) << " against " << geometry::HexFloat(row.value);
    // Asked separately because the value can't show it: "1.6" and its full expansion give the same
    // bits but differ here, as do "0" and "1e-400", which both give zero.
    EXPECT_EQ(reading.exact, row.exact);
}

// The last argument names each test after its row instead of its index, so reordering or inserting
// rows leaves the other tests' names alone.
INSTANTIATE_TEST_SUITE_P(Texts, RealSpellings, ::testing::ValuesIn(kSpellings),
                         [](const ::testing::TestParamInfo<Spelling>& row) { return row.param.name; });

// One text that must be refused, with the reason expected: Malformed for text that spells no
// number, NotFinite for a spelled-out NaN or infinity, and OutOfRange for a well-formed number
// that rounds past the largest double.
struct BadText {
    const char* name;
    const char* text;
    ReadError error;
};

void PrintTo(const BadText& row, std::ostream* os)
{
    *os << row.name;
}

// Overflow is an error, but underflow is not: "1e309" is refused here, while "1e-400" is read as
// an inexact zero in the table above. In "0x1e5x" the e is a hex digit rather than an exponent
// mark, so it is the trailing x that spoils the text.
const BadText kBadTexts[] = {
    {"Empty", "", ReadError::Malformed},
    {"SignOnly", "-", ReadError::Malformed},
    {"PointOnly", ".", ReadError::Malformed},
    {"LeadingSpace", " 1", ReadError::Malformed},
    {"TrailingSpace", "1 ", ReadError::Malformed},
    {"Comma", "1,5", ReadError::Malformed},
    {"TwoPoints", "1.2.3", ReadError::Malformed},
    {"TwoSigns", "+-1", ReadError::Malformed},
    {"ExponentWithoutDigits", "1e", ReadError::Malformed},
    {"ExponentSignWithoutDigits", "1e+", ReadError::Malformed},
    {"ExponentWithoutMantissa", "e5", ReadError::Malformed},
    {"FractionalExponent", "1e2.5", ReadError::Malformed},
    {"HexPrefixOnly", "0x", ReadError::Malformed},
    {"HexSignAfterPrefix", "0x-1p3", ReadError::Malformed},
    {"HexWithoutPrefix", "1.8p3", ReadError::Malformed},
    {"HexDecimalExponent", "0x1e5x", ReadError::Malformed},
    {"HexExponentWithoutDigits", "0x1p", ReadError::Malformed},
    {"DecimalWithBinaryExponent", "1.5p3", ReadError::Malformed},
    {"Underscore", "1_000", ReadError::Malformed},
    {"Letters", "one", ReadError::Malformed},
    {"NaN", "nan", ReadError::NotFinite},
    {"NaNWithPayload", "-nan(123)", ReadError::NotFinite},
    {"Inf", "inf", ReadError::NotFinite},
    {"NegativeInfinity", "-Infinity", ReadError::NotFinite},
    {"Overflow", "1e309", ReadError::OutOfRange},
    {"NegativeOverflow", "-1e309", ReadError::OutOfRange},
    // DBL_MAX + half an ulp rounds to even, which is the infinity.
    {"HalfUlpAboveLargest",
     "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070"
     "9633028641669288791094655554785194040263065748867150582068190890200070838367627385484581771153176447"
     "5730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904"
     "174497792",
     ReadError::OutOfRange},
    {"HexOverflow", "0x1p1024", ReadError::OutOfRange},
    {"HexHalfUlpAboveLargest", "0x1.fffffffffffff8p1023", ReadError::OutOfRange},
    {"HugeExponent", "1e99999999999999999999", ReadError::OutOfRange},
};

class RealUsageErrors : public ::testing::TestWithParam<BadText> {};

TEST_P(RealUsageErrors, AreRefused)
{
    const BadText& row = GetParam();
    const geometry::RealReading reading = geometry::ReadReal(row.text);
    EXPECT_FALSE(reading.Ok());
    // Compared through their descriptions, so that a failure shows both errors in words.
    EXPECT_EQ(geometry::Describe(reading.error), geometry::Describe(row.error));
}

INSTANTIATE_TEST_SUITE_P(Texts, RealUsageErrors, ::testing::ValuesIn(kBadTexts),
                         [](const ::testing::TestParamInfo<BadText>& row) { return row.param.name; });

// A double with the texts it must be written as. hex is needed in each row, since it is both
// compared and read back; decimal may be left empty.
struct Written {
    const char* name;
    double value;
    std::string decimal;
    const char* hex;
};

void PrintTo(const Written& row, std::ostream* os)
{
    *os << row.name;
}

// 2^-1074 is 5^1074 / 10^1074, so its expansion has exactly 1074 decimal places: 323 zeros and
// then 751 significant digits. This string is built at run time during static initialization,
// which follows the order of definition within a file, so it must stay above kWritten, which
// copies it.
const std::string kLeastSubnormal =
    "0." + std::string(323, '0') +
    "4940656458412465441765687928682213723650598026143247644255856825006755072702087518652998363616359923"
    "7979656469544571773092665671035593979639877479601078187812630071319031140452784581716784898210368871"
    "8636056998730723050006387409153564984387312473397273169615140031715385398074126238565591171026658556"
    "6867681870395603106249319452715914924553293054565444011274801297099995419319894090804165633245247571"
    "4786901472678015935523861155013480352649347201937902681071074917033322268447533357208324319360923828"
    "9345836806010601150616980975307834227731832924790498252473077637592724787465608477820373446969953364"
    "7017972677717585125660551199131504891101451037862738167250955837389733598993664809941164205702637090"
    "279242767544565229087538682506419718265533447265625";

// The hex form is normalized to a leading 1, for subnormals too: 0x0.012688b70e62bp-1022 moves up
// two hex digits, or 8 bits, and becomes 0x1.2688b70e62bp-1030. Trailing zeros are dropped, so 1
// is 0x1p+0. The decimal is that of the stored double, not of the literal: 1e23 has no double of
// its own, and its nearest one is 99999999999999991611392.
const Written kWritten[] = {
    {"Tenth", 0.1, "0.1000000000000000055511151231257827021181583404541015625", "0x1.999999999999ap-4"},
    {"OnePointSix", k16, "1.600000000000000088817841970012523233890533447265625", "0x1.999999999999ap+0"},
    {"One", 1.0, "1", "0x1p+0"},
    {"NegativeHalf", -2.5, "-2.5", "-0x1.4p+1"},
    {"Zero", 0.0, "0", "0x0p+0"},
    {"NegativeZero", -0.0, "-0", "-0x0p+0"},
    {"TenToThe23", 1e23, "99999999999999991611392", "0x1.52d02c7e14af6p+76"},
    {"LeastSubnormal", kTiny, kLeastSubnormal, "0x1p-1074"},
    {"Subnormal", 0x0.012688b70e62bp-1022, "", "0x1.2688b70e62bp-1030"},
    {"LeastNormal", DBL_MIN, "", "0x1p-1022"},
    {"Largest", DBL_MAX,
     "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
     "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
     "8508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184"
     "124858368",
     "0x1.fffffffffffffp+1023"},
};

class RealWritten : public ::testing::TestWithParam<Written> {};

// Where the decimal is not given, the test still asks that it and the hex float read back as
// the same double, exactly.
TEST_P(RealWritten, ExactlyAndReadBack)
{
    const Written& row = GetParam();
    const std::string decimal = geometry::ExactDecimal(row.value);
    if (!row.decimal.empty()) {
        EXPECT_EQ(decimal, row.decimal);
    }
    EXPECT_EQ(geometry::HexFloat(row.value), row.hex);
    // The hex text comes from the row rather than from HexFloat, so this also checks that the
    // table's own text names the value.
    for (const std::string& text : {decimal, std::string(row.hex)}) {
        const geometry::RealReading reading = geometry::ReadReal(text);
        ASSERT_TRUE(reading.Ok()) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(reading.value), std::bit_cast<std::uint64_t>(row.value))
            << text;
        // A finite double is an integer times a power of two, so its decimal expansion ends, and
        // the full text loses nothing.
        EXPECT_TRUE(reading.exact) << text;
    }
}

// ValuesIn copies the rows during static initialization, so this has to stay below kWritten, whose
// strings are built in that same phase.
INSTANTIATE_TEST_SUITE_P(Values, RealWritten, ::testing::ValuesIn(kWritten),
                         [](const ::testing::TestParamInfo<Written>& row) { return row.param.name; });

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRoundTrips = 2'000; // the sanitizers are slow: the same kinds of value, fewer
#else
// Counts the bit patterns drawn, not the values checked: about one in 2,048 has the exponent of
// infinities and NaNs and is skipped.
constexpr int kRoundTrips = 20'000;
#endif

// Any finite double, its exponent spread over the whole range: both exact forms read back to it
// exactly, and so does its shortest decimal, which is not exact where the full expansion is
// longer than 40 characters (a double with at most 17 significant digits is shorter).
TEST(RealNumbersRoundTrip, EveryFormReadsBackToTheSameDouble)
{
    // The standard fixes this engine's output for a given seed, so a failure at some value comes
    // back on every run and platform.
    std::mt19937_64 random(21);
    for (int i = 0; i < kRoundTrips; ++i) {
        // Random bits make each of the 2,048 exponent fields equally likely. A uniform draw over
        // the real range would almost never give a small number.
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        if (!std::isfinite(value))
            continue;
        const std::string decimal = geometry::ExactDecimal(value), hex = geometry::HexFloat(value);
        // Ample room: the longest shortest form of a double has 24 characters, as in
        // -1.7976931348623157e+308.
        char buffer[64];
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
        // to_chars writes no terminating null, so the end of the text has to come from the
        // returned pointer.
        const std::string shortest(buffer, written.ptr);
        for (const std::string& text : {decimal, hex, shortest}) {
            const geometry::RealReading reading = geometry::ReadReal(text);
            ASSERT_TRUE(reading.Ok()) << text;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(reading.value), bits) << text;
            // This compares the texts, not which form they came from. For -2.5 the full decimal is
            // also the shortest text, so both go to the other branch, where a text this short is
            // not asked about exactness.
            if (text != shortest) {
                ASSERT_TRUE(reading.exact) << text;
            } else if (decimal.size() > 40) {
                // Shorter expansions are left unasked because either answer can be right: -2.5 is
                // exact, while 1e23 is not, though its double takes just 23 characters.
                ASSERT_FALSE(reading.exact) << text;
            }
        }
    }
}

} // namespace

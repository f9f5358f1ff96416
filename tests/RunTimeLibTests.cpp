/*
 * Checks reading integers from text, writing numbers with four decimals, the wrapping difference
 * of two tick counts and the seeded random draws. Parsing and formatting run from tables: a row
 * holds the test's name, the input and the expected result, and a parameterized test takes one row
 * at a time. Refused texts are judged by the full message of EConvertError, so its wording is
 * pinned as well. Ticks and draws have plain tests.
 */
#include "DecimalCommaLocale.h"
#include "measurement/RunTimeLib.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace {

using measurement::EConvertError;
using measurement::FormatFixed4;
using measurement::StrToInt;

struct GoodInt {
    // Ends the test's name, so it keeps to letters, digits and underscores and is unique in its
    // table, as GoogleTest requires.
    const char* name;
    const char* text;
    std::int32_t value;
};

// Decimal must fit the signed 32-bit range, while hex may fill all 32 bits and is read as two's
// complement: $FFFFFFFF is -1. A minus before hex negates within 32 bits, so -$80000000 gives the
// same bits again, INT32_MIN.
const GoodInt kGoodInts[] = {
    {"plain", "4000000", 4000000},
    {"leading_spaces", "   50", 50},
    {"plus", "+7", 7},
    {"minus", "-5", -5},
    {"leading_zeros", "0005", 5},
    {"zero", "0", 0},
    {"minus_zero", "-0", 0},
    {"largest", "2147483647", INT32_MAX},
    {"smallest", "-2147483648", INT32_MIN},
    {"dollar_hex", "$FF", 255},
    {"x_hex", "x32", 50},
    {"X_hex_lower_digits", "Xab", 171},
    {"0x_hex", "0x10", 16},
    {"0X_hex", "0X10", 16},
    {"hex_all_ones_is_minus_one", "$FFFFFFFF", -1},
    {"hex_sign_bit", "$80000000", INT32_MIN},
    {"negated_hex", "-$10", -16},
    {"negated_hex_wraps", "-$80000000", INT32_MIN},
    {"spaces_then_sign_then_hex", "  -0x1", -1},
};

class StrToIntAccepts : public testing::TestWithParam<GoodInt> {};

TEST_P(StrToIntAccepts, Value)
{
    EXPECT_EQ(StrToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Rules, StrToIntAccepts, testing::ValuesIn(kGoodInts),
                         [](const testing::TestParamInfo<GoodInt>& row) {
                             return std::string(row.param.name);
                         });

struct BadInt {
    const char* name;
    const char* text;
};

// Spaces may lead but not trail or follow a sign, and a tab does not count as a space. The limits
// are tried one past the end: 2147483648 and -2147483649 in decimal, and $100000000, which needs
// 33 bits, in hex.
const BadInt kBadInts[] = {
    {"empty", ""},
    {"only_spaces", "   "},
    {"lone_sign", "-"},
    {"lone_dollar", "$"},
    {"lone_0x", "0x"},
    {"trailing_space", "50 "},
    {"trailing_letter", "50a"},
    {"letters", "abc"},
    {"too_large", "2147483648"},
    {"too_small", "-2147483649"},
    {"hex_too_wide", "$100000000"},
    {"bad_hex_digit", "$FG"},
    {"two_signs", "+-5"},
    {"space_after_sign", "- 5"},
    {"leading_tab", "\t5"},
    {"decimal_point", "5.0"},
    {"hex_in_decimal", "5A"},
};

class StrToIntRejects : public testing::TestWithParam<BadInt> {};

TEST_P(StrToIntRejects, WithTheWholeTextInTheMessage)
{
    const std::string text = GetParam().text;
    try {
        StrToInt(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& e) {
        // The text is quoted with its own spaces and tab, so trimming it before building the
        // message would fail here.
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, StrToIntRejects, testing::ValuesIn(kBadInts),
                         [](const testing::TestParamInfo<BadInt>& row) {
                             return std::string(row.param.name);
                         });

std::string Repeat(std::string_view text, std::size_t times)
{
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

// A message quotes at most 200 characters of the text, whole characters, and marks the cut: the
// window lays out every character of its error box, which took half a minute for "1" and 100 000
// combining accents.
struct LongText {
    const char* name;
    std::string text;
    std::string quoted; // between the quotes
};

// Must stand above kLongTexts, whose rows read it during initialization, which follows the order
// of definition.
const std::string kAcute = "\xcc\x81"; // U+0301 COMBINING ACUTE ACCENT

// The count is of code points. 199 sevens and an x make 200 and stay whole; 200 sevens and an x
// make 201, and the x gives way to the ellipsis. The Cyrillic letter takes two bytes, so 200 of
// them are 400 bytes. \x81 is a continuation byte without a lead byte and counts alone.
const LongText kLongTexts[] = {
    {"200_characters_whole", Repeat("7", 199) + "x", Repeat("7", 199) + "x"},
    {"201_characters_cut", Repeat("7", 200) + "x", Repeat("7", 200) + "…"},
    {"one_and_100000_combining_accents", "1" + Repeat(kAcute, 100'000), "1" + Repeat(kAcute, 199) + "…"},
    {"cyrillic_counted_in_characters", Repeat("\xd0\xb6", 300), Repeat("\xd0\xb6", 200) + "…"},
    {"stray_bytes_one_character_each", Repeat("\x81", 300), Repeat("\x81", 200) + "…"},
};

class StrToIntRejectsALongText : public testing::TestWithParam<LongText> {};

TEST_P(StrToIntRejectsALongText, QuotingItsFirst200Characters)
{
    try {
        StrToInt(GetParam().text);
        FAIL() << "accepted";
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + GetParam().quoted + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, StrToIntRejectsALongText, testing::ValuesIn(kLongTexts),
                         [](const testing::TestParamInfo<LongText>& row) {
                             return std::string(row.param.name);
                         });

struct Fixed4 {
    const char* name;
    long double value;
    const char* separator;
    const char* text;
};

// Halves go away from zero: 513/32 is exactly 16.03125 and gives 16,0313. 47/160 is 0.29375, which
// binary cannot hold exactly, yet it must go up too. A negative value that rounds to zero loses
// its sign.
const Fixed4 kFixed4[] = {
    {"two_thirds_comma", 62.0L / 3, ",", "20,6667"},
    {"two_thirds_point", 62.0L / 3, ".", "20.6667"},
    {"exact_half_goes_up", 513.0L / 32, ",", "16,0313"},     // printf's "%.4Lf" says 16,0312
    {"just_below_half_goes_up", 47.0L / 160, ",", "0,2938"}, // printf's "%.4Lf" says 0,2937
    {"whole", 16.0L, ",", "16,0000"},
    {"zero", 0.0L, ",", "0,0000"},
    {"negative_half_goes_away", -0.00005L, ".", "-0.0001"},
    {"tiny_rounds_to_zero_without_sign", -0.00001L, ".", "0.0000"},
    {"carry_into_new_digit", 9.99995L, ".", "10.0000"},
    {"large", 2147483647.0L, ".", "2147483647.0000"},
    {"negative_mean", -1073741823.5L, ",", "-1073741823,5000"},
};

class FormatFixed4Cases : public testing::TestWithParam<Fixed4> {};

TEST_P(FormatFixed4Cases, Text)
{
    EXPECT_EQ(FormatFixed4(GetParam().value, GetParam().separator), GetParam().text);
}

// The window runs under the user's locale (the toolkit sets it), whose decimal comma changes what
// printf writes and what the C library reads back.
TEST_P(FormatFixed4Cases, TextUnderADecimalCommaLocale)
{
    const testing_support::DecimalCommaLocale comma;
    if (comma.Name().empty())
        GTEST_SKIP() << "no decimal-comma locale could be made (localedef, Debian's locales package)";
    // The expected text is the plain test's: the separator comes from the argument alone, so rows
    // with a point keep it under a comma locale.
    EXPECT_EQ(FormatFixed4(GetParam().value, GetParam().separator), GetParam().text)
        << "under " << comma.Name();
}

INSTANTIATE_TEST_SUITE_P(Rules, FormatFixed4Cases, testing::ValuesIn(kFixed4),
                         [](const testing::TestParamInfo<Fixed4>& row) {
                             return std::string(row.param.name);
                         });

TEST(TicksBetween, WrapsIn32BitsAndReadsAsSigned)
{
    EXPECT_EQ(measurement::TicksBetween(1000, 1015), 15);
    // 16 ticks to the wrap and 5 after it make 21. In the last case a distance of 2^31 already
    // reads as negative.
    EXPECT_EQ(measurement::TicksBetween(0xFFFF'FFF0u, 0x0000'0005u), 21);
    EXPECT_EQ(measurement::TicksBetween(10, 5), -5);
    EXPECT_EQ(measurement::TicksBetween(0, 0x8000'0000u), INT32_MIN);
}

TEST(GetTickCount, NeverRunsBackwards)
{
    const std::uint32_t first = measurement::GetTickCount();
    const std::uint32_t second = measurement::GetTickCount();
    // Taken as a difference because a wrap between the calls would make the second count the
    // smaller number.
    EXPECT_GE(measurement::TicksBetween(first, second), 0);
}

TEST(Random, DrawsStayBelowTheBoundAndCoverIt)
{
    measurement::Random random(42);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::int32_t r = random.Below(10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(random.Below(1), 0);
    const std::int32_t huge = random.Below(INT32_MAX);
    EXPECT_GE(huge, 0);
}

TEST(Random, NoRoomToDrawGivesZero)
{
    measurement::Random random(7);
    for (const std::int32_t bound : {0, -1, -220, INT32_MIN})
        EXPECT_EQ(random.Below(bound), 0) << bound;
}

TEST(Random, SameSeedSameSequence)
{
    // The generators draw in turn, so state shared between them would split one sequence over both
    // arrays.
    measurement::Random a(1234), b(1234);
    std::array<std::int32_t, 8> first{}, second{};
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = a.Below(686);
        second[i] = b.Below(686);
    }
    EXPECT_EQ(first, second);
    // Pinned, so that a change in the generator shows up here.
    EXPECT_EQ(first, (std::array<std::int32_t, 8>{649, 35, 668, 648, 127, 650, 605, 647}));
}

} // namespace

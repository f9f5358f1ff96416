// The seeded generator's draws decide every command's output for a seed: its fast path must
// draw exactly what the plain multiply-and-reject does.

#include "analysis/Random64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

// Lemire's method with the threshold computed on every draw.
std::int64_t PlainBetween(analysis::Random64& random, std::int64_t lo, std::int64_t hi)
{
    const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
    if (range == 0)
        return static_cast<std::int64_t>(random.Next());
    const std::uint64_t threshold = (0 - range) % range;
    for (;;) {
        const unsigned __int128 product = static_cast<unsigned __int128>(random.Next()) * range;
        if (static_cast<std::uint64_t>(product) >= threshold)
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) +
                                             static_cast<std::uint64_t>(product >> 64));
    }
}

struct Bounds {
    const char* name;
    std::int64_t lo, hi;
};

class RandomBetween : public testing::TestWithParam<Bounds> {};

TEST_P(RandomBetween, DrawsWhatThePlainMethodDraws)
{
    const Bounds b = GetParam();
    analysis::Random64 fast(7, 3), plain(7, 3);
    for (int i = 0; i < 200'000; ++i) {
        const std::int64_t drawn = fast.Between(b.lo, b.hi);
        ASSERT_EQ(drawn, PlainBetween(plain, b.lo, b.hi)) << "draw " << i;
        ASSERT_GE(drawn, b.lo);
        ASSERT_LE(drawn, b.hi);
    }
}

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A range just above 2^63 rejects almost half the draws, so the rejection path is taken often.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RandomBetween,
    testing::Values(Bounds{"one_value", 5, 5}, Bounds{"two_values", 0, 1}, Bounds{"three_values", -1, 1},
                    Bounds{"pixels", 0, 999}, Bounds{"range_2p31", 0, 2147483647},
                    Bounds{"range_2p63", 0, kMax}, Bounds{"range_2p63_plus_1", -1, kMax},
                    Bounds{"range_2p64_minus_1", kMin, kMax - 1}, Bounds{"whole_range", kMin, kMax}),
    [](const testing::TestParamInfo<Bounds>& row) { return std::string(row.param.name); });

} // namespace

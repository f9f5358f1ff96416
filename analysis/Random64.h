#pragma once

#include <cstdint>

namespace analysis {

/// A small, fast seeded generator (xoshiro256**) for ranges wider than 32 bits. Streams for
/// different indices of one seed are independent, so work split among threads draws the same
/// numbers whatever the split.
class Random64 {
public:
    explicit Random64(std::uint64_t seed, std::uint64_t stream = 0)
    {
        // SplitMix64 spreads the seed and the stream over the whole state.
        std::uint64_t x = seed ^ (stream * 0xD1B54A32D192ED03u);
        for (std::uint64_t& word : state_) {
            x += 0x9E3779B97F4A7C15u;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t Next()
    {
        const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
        const std::uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = RotateLeft(state_[3], 45);
        return result;
    }

    /// Uniform in lo..hi, both included (lo <= hi).
    std::int64_t Between(std::int64_t lo, std::int64_t hi)
    {
        const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
        if (range == 0) // the whole 64-bit range
            return static_cast<std::int64_t>(Next());
        // Lemire's multiply-and-reject: unbiased. The threshold is below the range, so a low
        // half at or above the range is accepted without the division that computes it.
        unsigned __int128 product = static_cast<unsigned __int128>(Next()) * range;
        if (static_cast<std::uint64_t>(product) < range) {
            const std::uint64_t threshold = (0 - range) % range;
            while (static_cast<std::uint64_t>(product) < threshold)
                product = static_cast<unsigned __int128>(Next()) * range;
        }
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) +
                                         static_cast<std::uint64_t>(product >> 64));
    }

private:
    static std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t state_[4];
};

} // namespace analysis

#pragma once

#include <cstdint>
#include <random>

namespace cli {

/// A seeded generator for ranges wider than 32 bits; the same seed gives the same draws everywhere.
class Random64 {
public:
    explicit Random64(std::uint64_t seed) : engine_(seed) {}

    /// Uniform in lo..hi, both included (lo <= hi).
    std::int64_t Between(std::int64_t lo, std::int64_t hi)
    {
        const std::uint64_t range = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
        if (range == 0) // the whole 64-bit range
            return static_cast<std::int64_t>(engine_());
        // Lemire's multiply-and-reject.
        const std::uint64_t threshold = (0 - range) % range;
        for (;;) {
            const unsigned __int128 product = static_cast<unsigned __int128>(engine_()) * range;
            if (static_cast<std::uint64_t>(product) >= threshold)
                return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) +
                                                 static_cast<std::uint64_t>(product >> 64));
        }
    }

private:
    std::mt19937_64 engine_;
};

} // namespace cli

// The four tests and their two helpers give the same bits on every build that ships: one
// digest over many cases, pinned here, so that the Linux build and the Windows build (another
// compiler target, another calling convention, run under Wine) are held to the very same value.
// Any change of an answer, an error kind, an error text or a helper's rounding moves it.

#include "geometry/PointInTri.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// FNV-1a, 64-bit: tiny, fully specified, the same everywhere.
class Digest {
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 0x100000001b3u;
        }
    }
    void Add(std::uint32_t word) { Add(&word, sizeof word); }
    void Add(float value) { Add(std::bit_cast<std::uint32_t>(value)); }
    void Add(const char* text) { Add(text, std::strlen(text)); }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325u;
};

// SplitMix64: a generator fixed by its definition, unlike the standard distributions.
class Source {
public:
    explicit Source(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // An integer in [low, low + span), as the window's pixel coordinates are.
    float Integer(std::int32_t low, std::uint32_t span)
    {
        return static_cast<float>(low + static_cast<std::int32_t>(Next() % span));
    }
    // Any sign, a significand of any bits and a binary exponent in [-20, 40).
    float Real()
    {
        const std::uint64_t bits = Next();
        const auto sign = static_cast<std::uint32_t>(bits & 1u) << 31;
        const auto exponent = static_cast<std::uint32_t>(127 - 20 + static_cast<int>((bits >> 1) % 60)) << 23;
        const auto significand = static_cast<std::uint32_t>(bits >> 8) & 0x7fffffu;
        return std::bit_cast<float>(sign | exponent | significand);
    }

private:
    std::uint64_t state_;
};

using Case = std::array<float, 8>; // X1, Y1, X2, Y2, X3, Y3, PX, PY

void AddCase(Digest& digest, const Case& c)
{
    for (std::size_t t = 0; t < geometry::kPointTests.size(); ++t) {
        digest.Add(static_cast<std::uint32_t>(
            geometry::kOutcomeTests[t](c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7])));
        // The throwing form too: its answer or its error's kind and message.
        try {
            digest.Add(geometry::kPointTests[t](c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]) ? 1u : 0u);
        } catch (const geometry::ArithmeticError& e) {
            digest.Add(static_cast<std::uint32_t>(e.kind()) + 2u);
            digest.Add(e.what());
        }
    }
    digest.Add(geometry::TwiceArea(c[0], c[1], c[2], c[3], c[4], c[5]));
    digest.Add(geometry::LineSide(c[0], c[1], c[2], c[3], c[6], c[7]));
    digest.Add(geometry::LineSide(c[2], c[3], c[4], c[5], c[6], c[7]));
    digest.Add(geometry::LineSide(c[4], c[5], c[0], c[1], c[6], c[7]));
}

struct Family {
    const char* name;
    Case (*make)(Source&);
};

// Tiny grids (shared coordinates, so degenerate triangles and points on edges and vertices
// abound), the window's own range, wide integers and real numbers of many magnitudes.
constexpr std::array<Family, 4> kFamilies{{
    {"grid 0..7",
     [](Source& s) {
         Case c;
         for (float& v : c)
             v = s.Integer(0, 8);
         return c;
     }},
    {"window 0..699",
     [](Source& s) {
         Case c;
         for (float& v : c)
             v = s.Integer(0, 700);
         return c;
     }},
    {"integers +-2^20",
     [](Source& s) {
         Case c;
         for (float& v : c)
             v = s.Integer(-(1 << 20), 1u << 21);
         return c;
     }},
    {"reals",
     [](Source& s) {
         Case c;
         for (float& v : c)
             v = s.Real();
         return c;
     }},
}};

constexpr int kCasesPerFamily = 150'000;

std::uint64_t DigestOfAllCases()
{
    Digest digest;
    for (const Family& family : kFamilies) {
        Source source(0x7269'6c61'62u); // fixed: the digest is pinned
        for (int i = 0; i < kCasesPerFamily; ++i)
            AddCase(digest, family.make(source));
    }
    return digest.Value();
}

TEST(CrossBuildDigest, FourTestsAndHelpersGiveThePinnedBits)
{
    const std::uint64_t digest = DigestOfAllCases();
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    RecordProperty("digest", text);
    EXPECT_EQ(std::string(text), "05011166577e71b9")
        << "600000 cases of the four tests and their helpers changed bits on this build";
}

// The digest sees every part of a case: one case changed in one place moves it.
TEST(CrossBuildDigest, SeesEachAnswerErrorAndHelper)
{
    Digest a, b, c;
    AddCase(a, {0, 0, 4, 0, 0, 4, 1, 1});
    AddCase(b, {0, 0, 4, 0, 0, 4, 1, 2}); // another point: helpers' values differ
    AddCase(c, {0, 0, 4, 4, 8, 8, 1, 1}); // collinear: the vector test fails instead
    EXPECT_NE(a.Value(), b.Value());
    EXPECT_NE(a.Value(), c.Value());
    EXPECT_NE(b.Value(), c.Value());
}

std::uint16_t X87ControlWord()
{
    std::uint16_t word = 0;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

// The tests' extended-precision intermediates need the x87 unit at 64-bit precision, which is
// the default each runtime sets on its own threads: 0x037F, all exceptions masked, to nearest.
// (Windows starts a thread made with plain CreateThread at 53-bit precision instead.)
TEST(CrossBuildDigest, RunsAtExtendedPrecisionOnTheMainThreadAndOnAStdThread)
{
    EXPECT_EQ(X87ControlWord(), 0x037F);
    std::uint16_t onThread = 0;
    std::thread([&onThread] { onThread = X87ControlWord(); }).join();
    EXPECT_EQ(onThread, 0x037F);
}

} // namespace

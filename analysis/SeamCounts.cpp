/*
 * Counts, for each method, how many triangles of a seam mesh claim each of its points, with the
 * cases spread over threads. CountSeams takes the generator out of the class's variant, CountWith
 * splits the case indices into ranges, and TallyMesh passes each claim count to SeamCounts::Add.
 * Each range fills a vector of its own, and Sum joins them.
 */
#include "SeamCounts.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

namespace analysis {

namespace {

constexpr std::int64_t kCasesPerRange = 256;

using Counts = std::vector<SeamCounts>;

template <typename Mesh>
void TallyMesh(const Mesh& mesh, std::span<const Method* const> methods, Counts& counts)
{
    for (std::size_t m = 0; m < methods.size(); ++m)
        for (const auto& p : mesh.points)
            counts[m].Add(ClaimCount(*methods[m], mesh.Triangles(), p));
}

Counts Sum(Counts a, const Counts& b)
{
    // Both vectors have one entry per method, as each partial starts from the identity
    // Counts(methods.size()), so indexing b by a's size stays in range.
    for (std::size_t m = 0; m < a.size(); ++m)
        a[m] += b[m];
    return a;
}

template <typename Generator>
Counts CountWith(Generator generate, std::span<const Method* const> methods, std::uint64_t seed,
                 std::int64_t cases)
{
    // A case comes from the seed and its index, and the totals are integers, so the order in which
    // ranges finish cannot change them.
    return tbb::parallel_deterministic_reduce(
        tbb::blocked_range<std::int64_t>(0, cases, kCasesPerRange), Counts(methods.size()),
        [&](const tbb::blocked_range<std::int64_t>& range, Counts partial) {
            for (std::int64_t i = range.begin(); i != range.end(); ++i)
                TallyMesh(generate(seed, static_cast<std::uint64_t>(i)), methods, partial);
            return partial;
        },
        Sum);
}

} // namespace

SeamCounts& SeamCounts::operator+=(const SeamCounts& other)
{
    points += other.points;
    cracks += other.cracks;
    overlaps += other.overlaps;
    watertight += other.watertight;
    return *this;
}

void SeamCounts::Add(int claims)
{
    // Exactly one of the three tallies below rises with each point, so cracks, watertight and
    // overlaps add up to points.
    ++points;
    cracks += claims == 0;
    watertight += claims == 1;
    overlaps += claims > 1;
}

bool HasSeams(const InputClass& inputClass)
{
    return !std::holds_alternative<std::monostate>(inputClass.seams);
}

std::vector<SeamCounts> CountSeams(const InputClass& inputClass, std::span<const Method* const> methods,
                                   std::uint64_t seed, std::int64_t cases)
{
    return std::visit(Overloaded{[](std::monostate) { return Counts{}; },
                                 [&](auto generate) { return CountWith(generate, methods, seed, cases); }},
                      inputClass.seams);
}

} // namespace analysis

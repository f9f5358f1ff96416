#pragma once

// Seams: on the meshes of a seam class, how many of a case's triangles claim each point under
// each method. Every point is in the mesh's interior, so exactly one should: none is a crack
// (picking misses, a ray falls through), two or more an overlap (a sample counted twice).

#include "InputClasses.h"
#include "Methods.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace analysis {

struct SeamCounts {
    std::int64_t points = 0;     // asked: every point of every case
    std::int64_t cracks = 0;     // claimed by no triangle
    std::int64_t overlaps = 0;   // by two or more
    std::int64_t watertight = 0; // by exactly one

    SeamCounts& operator+=(const SeamCounts& other);
    /// Counts one more point, claimed by `claims` triangles.
    void Add(int claims);
    friend bool operator==(const SeamCounts&, const SeamCounts&) = default;

    /// Every point claimed exactly once, and some point asked.
    bool Watertight() const { return points > 0 && watertight == points; }
};

/// How many of `triangles` the method puts the point in: every count of seams is of these
/// claims. A triangle that raises an error claims nothing.
template <typename Triangles, typename Point>
int ClaimCount(const Method& method, const Triangles& triangles, Point point)
{
    int claims = 0;
    for (const auto& t : triangles)
        claims += Ask(method, t, point) == Answer::Inside;
    return claims;
}

/// Whether the class has meshes to count seams on.
bool HasSeams(const InputClass& inputClass);

/// The claims on cases 0..cases-1 of `seed` of a class with seams, one entry per method in the
/// order given; none for a class without. A triangle that raises an error claims nothing. The
/// same counts for any number of threads; run within WithThreads to choose them.
std::vector<SeamCounts> CountSeams(const InputClass& inputClass, std::span<const Method* const> methods,
                                   std::uint64_t seed, std::int64_t cases);

} // namespace analysis

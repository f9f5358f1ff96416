#pragma once

// How many times each answer was given: the one count that agree, study and the map keep of
// what a method said, so the errors are named and summed in one place.

#include "Methods.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>

namespace analysis {

class AnswerCounts {
public:
    /// Counts `answer` n more times.
    void Add(Answer answer, std::int64_t n = 1) { counts_[Index(answer)] += n; }

    /// How many times `answer` was given.
    std::int64_t operator[](Answer answer) const { return counts_[Index(answer)]; }

    /// Every answer counted, errors included: the points asked about.
    std::int64_t Points() const { return std::accumulate(counts_.begin(), counts_.end(), std::int64_t{0}); }

    /// The answers that were errors (division by zero, invalid operation, library error).
    std::int64_t Errors() const { return Points() - (*this)[Answer::Inside] - (*this)[Answer::Outside]; }

    AnswerCounts& operator+=(const AnswerCounts& other)
    {
        for (std::size_t i = 0; i < counts_.size(); ++i)
            counts_[i] += other.counts_[i];
        return *this;
    }

    friend bool operator==(const AnswerCounts&, const AnswerCounts&) = default;

private:
    static std::size_t Index(Answer answer) { return static_cast<std::size_t>(answer); }

    std::array<std::int64_t, kAnswerKinds> counts_{};
};

} // namespace analysis

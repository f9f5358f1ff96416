#pragma once

// A user's cases as a class of input of its own, held in memory, so that study measures them
// exactly as it measures the classes it draws.

#include "InputClasses.h"
#include "cases/CaseReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace analysis {

/// The most points a user's class holds: all of them stay in memory for the timed rounds.
inline constexpr std::int64_t kMaxUserPoints = 1'000'000;

struct UserClass {
    std::string name;
    std::string description;
    std::string source;              // the file as given, for the command line that repeats the run
    std::vector<Case> integerCases;  // where every case is of 32-bit integers
    std::vector<RealCase> realCases; // otherwise
    std::int64_t points = 0;
    InputClass inputClass; // points into the members above
};

/// Every case of `reader` in a class named `name`: consecutive cases of one triangle share a
/// case of up to 8 points, in order; 32-bit integers run as integers only where every case is
/// of integers, as check runs them. The first record that cannot be read, or the one beyond
/// kMaxUserPoints, is the problem instead.
struct UserClassReading {
    std::shared_ptr<const UserClass> userClass;
    std::optional<cases::Problem> problem;
};
UserClassReading ReadUserClass(cases::CaseReader& reader, std::string name, std::string source);

} // namespace analysis

/*
 * Reads a user's cases one at a time, groups neighbours that share a triangle, and hands the
 * groups to the study as an input class. Grouping is done in doubles, since whether every case is
 * of integers is known only after the last one; the groups are then converted if so. A problem
 * ends the reading with no class at all.
 */
#include "UserClass.h"

#include <algorithm>
#include <bit>

namespace analysis {

namespace {

// Compares bit patterns, so 0.0 and -0.0 start separate groups and each case keeps its exact
// coordinates.
bool SameTriangle(const geometry::RealTriangle& a, const std::array<double, 8>& b)
{
    for (std::size_t i = 0; i < 6; ++i)
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i]))
            return false;
    return true;
}

} // namespace

UserClassReading ReadUserClass(cases::CaseReader& reader, std::string name, std::string source)
{
    auto user = std::make_shared<UserClass>();
    user->name = std::move(name);
    user->source = std::move(source);
    bool integers = true;
    cases::Case c;
    cases::Problem problem;
    for (;;) {
        const auto status = reader.Next(c, problem);
        if (status == cases::CaseReader::Status::End)
            break;
        if (status == cases::CaseReader::Status::Problem)
            return {nullptr, problem};
        // Tested before counting: a case numbered exactly kMaxUserPoints is kept, and the next is
        // refused.
        if (user->points == kMaxUserPoints)
            return {nullptr, cases::Problem{c.line, 0,
                                            "more than " + std::to_string(kMaxUserPoints) +
                                                " cases, the most a class of study holds"}};
        ++user->points;
        integers = integers && c.integers;
        std::vector<RealCase>& all = user->realCases;
        // Only the last group is compared, which keeps the input's order: triangles A, B, A give
        // three groups.
        if (all.empty() || all.back().count == kPointsPerCase ||
            !SameTriangle(all.back().triangle, c.coordinates)) {
            RealCase& next = all.emplace_back();
            std::copy(c.coordinates.begin(), c.coordinates.begin() + 6, next.triangle.begin());
            next.count = 0;
        }
        RealCase& last = all.back();
        last.points[last.count++] = {c.coordinates[6], c.coordinates[7]};
    }
    if (integers && !user->realCases.empty()) {
        for (const RealCase& r : user->realCases) {
            Case& k = user->integerCases.emplace_back();
            for (std::size_t i = 0; i < 6; ++i)
                k.triangle[i] = static_cast<std::int32_t>(r.triangle[i]);
            for (std::size_t i = 0; i < r.count; ++i)
                k.points[i] = {static_cast<std::int32_t>(r.points[i].x),
                               static_cast<std::int32_t>(r.points[i].y)};
            k.count = r.count;
        }
        // Only one list stays filled, and the choice below relies on it; empty input takes the
        // doubles branch with 0 cases.
        user->realCases.clear();
    }
    user->description = "the cases of " + user->source + ": " + std::to_string(user->points) + " points, " +
                        (integers && user->points > 0 ? "32-bit integers" : "doubles");
    InputClass& k = user->inputClass;
    k.name = user->name;
    k.description = user->description;
    if (!user->integerCases.empty()) {
        // Holds the address of a member, so the UserClass must stay where it is while this is
        // used.
        k.generate = LoadedCases<Case>{&user->integerCases};
        k.cases = static_cast<std::int64_t>(user->integerCases.size());
    } else {
        k.generate = LoadedCases<RealCase>{&user->realCases};
        k.cases = static_cast<std::int64_t>(user->realCases.size());
    }
    return {user, std::nullopt};
}

} // namespace analysis

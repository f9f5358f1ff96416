#pragma once

// What the explanation's three parts share: the steps (ExplainSteps.cpp), the reasons read from
// them (ExplainReason.cpp) and their text (ExplainText.cpp). For those files only.

#include "Explain.h"
#include "Methods.h"

#include <optional>
#include <string>
#include <string_view>

namespace analysis::explain {

using Ext = long double;
using Wide = __int128;

inline Wide Abs(Wide v)
{
    return v < 0 ? -v : v;
}

inline int Sign(Wide v)
{
    return (v > 0) - (v < 0);
}

/// The tests' inputs by name, in the order of Explanation::inputs.
inline constexpr const char* kInputNames[8] = {"X1", "Y1", "X2", "Y2", "X3", "Y3", "PX", "PY"};

/// How near the value is to its threshold, in float ulps whatever the format compared in, so
/// that float and extended comparisons rank alike.
long double Nearness(const TestComparison& c);

/// Whether the value is at most kNearUlps from its threshold.
bool Near(const TestComparison& c);

/// "42", "-42": the integer in decimal.
std::string WideText(Wide v);

/// "inside", "outside", or the floating-point error the test stopped with.
std::string_view OutcomeText(geometry::Outcome outcome);

/// Why the test's answer is not the exact one, or empty when it is. floatWhere: where the float
/// inputs put the point, none where one of them is infinite.
std::string Reason(const TestExplanation& e, const Explanation& x, std::optional<Where> floatWhere);

/// Why the test's steps cannot be followed here, or empty: `own` is its own outcome.
std::string Unexplained(const TestExplanation& e, const Explanation& x, geometry::Outcome own);

} // namespace analysis::explain

#pragma once

// The environment as a result's JSON holds it and as a table's header shows it, and how every
// command writes JSON.

#include "analysis/Environment.h"

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

/// JSON as the commands print it, indented by two; bytes that are not UTF-8 in its texts (a file
/// name, a saved run's) become U+FFFD, so that writing a result can never fail on them.
std::string JsonText(const nlohmann::json& json);

/// The "environment" object of a JSON result.
nlohmann::json EnvironmentJson(const analysis::Environment& environment);

/// An "environment" object read back; what it lacks stays empty.
analysis::Environment EnvironmentFromJson(const nlohmann::json& json);

/// One line for a table's header: the machine, the build and the x87 control.
std::string EnvironmentLine(const analysis::Environment& environment);

/// The text at `key`, or "" where there is none.
std::string StringOr(const nlohmann::json& json, const char* key);

/// The number at `key`, or `otherwise`.
double NumberOr(const nlohmann::json& json, const char* key, double otherwise);

/// The object at `key`, or an empty one.
const nlohmann::json& ObjectOr(const nlohmann::json& json, const char* key);

} // namespace cli

#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunPair.h"

namespace velmaris::cli {

// Every figure of one pair's report, and those the report leaves out, as one JSON object with
// snake_case keys; a figure that does not exist for this pair is null.
nlohmann::ordered_json PairJson(const PairOutcome& outcome);

// The text of a JSON value. Paths are escaped names, so valid UTF-8; should any other text hold
// a byte outside UTF-8, it becomes U+FFFD.
std::string JsonText(const nlohmann::ordered_json& value);
// The same on one line, for JSON Lines.
std::string JsonLineText(const nlohmann::ordered_json& value);

}  // namespace velmaris::cli

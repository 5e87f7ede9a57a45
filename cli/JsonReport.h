#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PairRun.h"

namespace velmaris::cli {

// Every figure of one pair's report, and those the report leaves out, as one JSON object with
// snake_case keys; a figure that does not exist for this pair is null.
nlohmann::ordered_json PairJson(const PairOutcome& outcome);

// The text of a JSON value: valid UTF-8 whatever the paths hold (invalid bytes become U+FFFD).
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace velmaris::cli

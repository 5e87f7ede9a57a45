#pragma once

// What --metadata adds: the lines after the report and the JSON object `metadata`.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "metadata/CompareMetadata.h"

namespace velmaris::cli {

// "Metadata:", then a line for each field that is not kept and each fault, then "n fields kept".
std::vector<std::string> MetadataLines(const metadata::MetadataComparison& comparison);

// `same`, `kept`, every field with its state and both files' group, name and value, the faults.
nlohmann::ordered_json MetadataJson(const metadata::MetadataComparison& comparison);

}  // namespace velmaris::cli

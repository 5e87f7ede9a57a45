#pragma once

// --verify-manifest FILE COPY_DIR: the check of the copies against a fixity manifest, printed for
// people (one line per file, then the counts) or as JSON for the archive's record of the check.

#include <string>

#include <nlohmann/json.hpp>

#include "ManifestCheck.h"

namespace velmaris::cli {

struct VerifySettings {
  std::string manifest;
  std::string copyDir;
  bool json = false;
  bool jsonLines = false;
  std::string checkedAt;  // ISO 8601 UTC
};

// The time of the check as ISO 8601 UTC ("2027-01-04T08:50:00Z"); SOURCE_DATE_EPOCH's where set.
std::string CheckTime();

// The check as one JSON object (--json), and as its lines (--jsonl): one per file, then the counts.
nlohmann::ordered_json CheckJson(const ManifestCheck& check, const VerifySettings& settings);
std::vector<nlohmann::ordered_json> CheckJsonLines(const ManifestCheck& check, const VerifySettings& settings);

// Runs the check, prints it and gives the exit status.
int RunVerifyManifest(const VerifySettings& settings);

}  // namespace velmaris::cli

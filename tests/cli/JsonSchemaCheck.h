#pragma once

#include <string>
#include <vector>

namespace velmaris::testing {

// Keeps the standard output of a velmaris-cli call that printed --json or --jsonl; when the test program ends,
// every output kept is validated against docs/velmaris-cli.schema.json in one go.
void KeepJsonOutput(const std::vector<std::string>& args, const std::string& out);

}  // namespace velmaris::testing

#pragma once

// Checks of an option's text before CLI11 converts it. A failed check reads "--name: NEED", as
// CLI11 words a validator's refusal.

#include <string>

#include <CLI/CLI.hpp>

namespace velmaris::cli {

// Any text but the empty one, which would leave the option as if it were not given.
CLI::Validator Given(const std::string& need);

}  // namespace velmaris::cli

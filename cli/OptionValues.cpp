#include "OptionValues.h"

namespace velmaris::cli {

CLI::Validator Given(const std::string& need) {
  return CLI::Validator([need](std::string& text) { return text.empty() ? need : std::string(); }, "");
}

}  // namespace velmaris::cli

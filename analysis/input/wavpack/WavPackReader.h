#pragma once

#include <optional>
#include <string>

#include "input/ContainerReader.h"

namespace velmaris::forms {

// A WavPack file decoded by libwavpack, with its correction file (the path and "c") where it is
// hybrid; a hybrid file without one holds no exact samples and is refused.
std::optional<ContainerOpening> OpenWavPack(const std::string& path, const ReadFunction& read);

}  // namespace velmaris::forms

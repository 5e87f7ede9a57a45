#pragma once

#include <optional>
#include <string>

#include "input/ContainerReader.h"

namespace velmaris::forms {

// A native FLAC stream, or FLAC in Ogg, decoded by libFLAC; the metadata read, the frames left
// for the comparison to pull.
std::optional<ContainerOpening> OpenFlac(const std::string& path, const ReadFunction& read, bool ogg);

}  // namespace velmaris::forms

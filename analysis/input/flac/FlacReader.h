#pragma once

#include <memory>
#include <optional>

#include "input/ContainerReader.h"
#include "input/decoded/InputFile.h"

namespace velmaris::forms {

// A native FLAC stream, or FLAC in Ogg, in the open `file`, decoded by libFLAC; the metadata
// read, the frames left for the comparison to pull.
std::optional<ContainerOpening> OpenFlac(std::unique_ptr<InputFile> file, bool ogg);

}  // namespace velmaris::forms

#pragma once

#include <memory>
#include <optional>

#include "input/ContainerReader.h"
#include "input/decoded/InputFile.h"

namespace velmaris::forms {

// The WavPack file open in `file`, decoded by libwavpack, with its correction file (its path and
// "c") where it is hybrid; a hybrid file without one holds no exact samples and is refused.
std::optional<ContainerOpening> OpenWavPack(std::unique_ptr<InputFile> file);

}  // namespace velmaris::forms

#pragma once

#include <memory>
#include <optional>

#include "input/ContainerReader.h"
#include "input/Forms.h"
#include "input/decoded/InputFile.h"

namespace velmaris::forms {

// The AIFF, AIFF-C, W64 or CAF file open in `file`, read by libsndfile over the file layer:
// stored samples read as bytes (swapped to little-endian where needed), ALAC decoded to the WAV
// layout of its depth.
std::optional<ContainerOpening> OpenSndfile(std::unique_ptr<InputFile> file, Container container);

}  // namespace velmaris::forms

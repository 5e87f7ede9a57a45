#pragma once

#include <optional>
#include <string>

#include "core/Container.h"
#include "input/ContainerReader.h"

namespace velmaris::forms {

// An AIFF, AIFF-C, W64 or CAF file opened by libsndfile over the file layer: stored samples read
// as bytes (swapped to little-endian where needed), ALAC decoded to the WAV layout of its depth.
std::optional<ContainerOpening> OpenSndfile(const std::string& path, const ReadFunction& read,
                                            Container container);

}  // namespace velmaris::forms

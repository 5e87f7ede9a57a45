#pragma once

#include <optional>
#include <string>

#include "input/ContainerReader.h"
#include "input/FileLayer.h"

namespace velmaris::testing {

// `path` opened through the file layer and offered to `reader` as an analysis run offers a file
// that is no RIFF form: its first 64 bytes read, the open file handed on. Nothing where it cannot
// be opened or `reader` knows no such form.
std::optional<ContainerOpening> OfferFile(const ContainerReader& reader, const std::string& path,
                                          const ReadFunction& read = {});

}  // namespace velmaris::testing

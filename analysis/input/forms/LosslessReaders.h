#pragma once

// The command line's container reader: FLAC (native and in Ogg), WavPack, AIFF, W64 and CAF; lossy
// forms recognised and refused.

#include "input/ContainerReader.h"

namespace velmaris::forms {

class LosslessReaders : public ContainerReader {
 public:
  std::optional<ContainerOpening> Open(OfferedFile& file) const override;
};

}  // namespace velmaris::forms

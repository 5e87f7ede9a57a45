#pragma once

// The command line's container reader: each form of the table of forms (input/Forms.h) but the
// RIFF ones, by the reader its row names; lossy forms recognised and refused.

#include "input/ContainerReader.h"

namespace velmaris::forms {

class LosslessReaders : public ContainerReader {
 public:
  std::optional<ContainerOpening> Open(OfferedFile& file) const override;
};

}  // namespace velmaris::forms

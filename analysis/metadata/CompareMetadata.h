#pragma once

// Two files' metadata side by side: each field of either file kept, changed, lost or added.

#include <cstddef>
#include <optional>

#include "metadata/MetadataField.h"

namespace velmaris::metadata {

enum class FieldState { Kept, Changed, Lost, Added };

// "kept", "changed", "lost", "added": the text's and the JSON's name.
const char* FieldStateName(FieldState state);

struct ComparedField {
  FieldState state = FieldState::Kept;
  std::optional<MetadataField> master;  // none where the field was added
  std::optional<MetadataField> copy;    // none where it was lost
};

struct MetadataComparison {
  std::vector<ComparedField> fields;  // the master's in its order, then the ones added in the copy's
  std::vector<MetadataFault> masterFaults;
  std::vector<MetadataFault> copyFaults;

  std::size_t Kept() const;
  // Every field kept: what --metadata-strict asks.
  bool Same() const { return Kept() == fields.size(); }
};

// Fields are matched by their meaning where one has it, otherwise by group and name; a key that
// repeats in a file is matched occurrence by occurrence.
MetadataComparison CompareMetadata(const FileMetadata& master, const FileMetadata& copy);

}  // namespace velmaris::metadata

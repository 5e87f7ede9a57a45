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

  // False where a file's metadata was not read (a form whose metadata no reader here reads): its
  // fields are then unknown, so none is listed as lost or added, and nothing is said to match.
  bool compared = true;

  std::size_t Kept() const;
  // Both files read and every field kept: what --metadata-strict asks.
  bool Same() const { return compared && Kept() == fields.size(); }
  bool Differs() const { return compared && Kept() != fields.size(); }
};

// Fields are matched by their meaning where one has it, otherwise by group and name; a key that
// repeats in a file is matched occurrence by occurrence.
MetadataComparison CompareMetadata(const FileMetadata& master, const FileMetadata& copy);

}  // namespace velmaris::metadata

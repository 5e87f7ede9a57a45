#pragma once

// The fields of the WAV family's chunks, each read from its payload in memory: bext, LIST INFO,
// cue, smpl and what fmt holds beside the sample format. Nothing throws for what a payload
// holds; one too short gives the fields it has.

#include <string_view>

#include "metadata/MetadataField.h"

namespace velmaris::metadata {

// Whether ChunkFields reads the chunk of `tag` (four bytes) field by field; LIST only as INFO.
bool ReadsFieldByField(std::string_view tag, std::string_view payload);

// Appends the fields of the chunk `tag` with `payload` to `out`.
void ChunkFields(std::string_view tag, std::string_view payload, FileMetadata& out);

}  // namespace velmaris::metadata

#pragma once

// The metadata of a RIFF, RF64 or BW64 file, read through its open file: each chunk that is not
// the samples, padding or the form's sizes, field by field where its kind is known, otherwise by
// its digest under its tag.

#include <cstddef>
#include <cstdint>

#include "metadata/MetadataField.h"

namespace velmaris {
class WavFile;
}

namespace velmaris::metadata {

// A chunk read field by field is read whole up to this size; a larger one is compared by its
// digest, and a fault says so: a declared size never decides what is allocated.
inline constexpr std::size_t kFieldChunkBytes = 16 * 1024 * 1024;
// Chunks beyond this many are not looked at, and a fault says so.
inline constexpr std::size_t kMetadataChunks = 10000;

// Reads `file`, `fileLength` bytes long, from its start; the read position is left anywhere.
FileMetadata ReadWavMetadata(WavFile& file, std::uint64_t fileLength);

}  // namespace velmaris::metadata

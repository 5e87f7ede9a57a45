#pragma once

// The fuzz target of the metadata's readers (Targets.h's "metadata"): the first byte chooses
// what the rest is, by its value modulo 8: a whole WAV file (0), or the payload of one chunk
// (1 bext, 2 LIST, 3 cue, 4 smpl, 5 fmt, 6 iXML, 7 axml).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Seeds.h"
#include "metadata/MetadataField.h"

namespace velmaris::fuzz {

std::string FuzzMetadata(const std::uint8_t* data, std::size_t size);

// What a file's metadata must satisfy whatever its bytes: every group, name and value valid
// UTF-8 with no control character a terminal acts on, every fault named and said; the file's
// fields all kept against themselves and all lost against nothing. Empty when it holds.
std::string CheckMetadata(const metadata::FileMetadata& read);

std::vector<Seed> MetadataSeeds();

}  // namespace velmaris::fuzz

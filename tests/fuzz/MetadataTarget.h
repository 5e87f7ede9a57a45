#pragma once

// The fuzz target of the metadata's readers (Targets.h's "metadata"): the first byte chooses
// what the rest is, by its value modulo 12: a whole WAV file (0), the payload of one chunk
// (1 bext, 2 LIST, 3 cue, 4 smpl, 5 fmt, 6 iXML, 7 axml), or a whole file of another form (8 FLAC,
// 9 WavPack, 10 AIFF, 11 CAF).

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
// Those of the forms other than RIFF (FormMetadataSeeds.cpp).
std::vector<Seed> FormMetadataSeeds();

}  // namespace velmaris::fuzz

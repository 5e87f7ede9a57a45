#pragma once

// The canonical reading of a WAV file (the fixed 44-byte header, as the window program reads
// it) as a layout record, and the test that lets velmaris-cli read a file so in its `auto` mode.

#include <cstdint>

#include "input/DataLayout.h"
#include "input/riff/WaveHeader.h"

namespace velmaris {

// A file the canonical reading describes exactly: "fmt " at byte 12 with 16 bytes of 16-bit
// stereo PCM, and "data" at byte 36 whose size reaches the end of the file. The RIFF id and
// size are not looked at; the canonical reading's checks report them.
bool IsCanonical(const WaveHeader& header, std::uint64_t fileLength);

// The format as the header's fields give it, and the data from byte 44 to the end of the file.
// Usable where the window program compares: 16-bit stereo.
DataLayout CanonicalLayout(const WaveHeader& header, std::uint64_t fileLength);

}  // namespace velmaris

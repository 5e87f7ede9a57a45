#pragma once

// The chunk reading of a WAV file: the RIFF (or RF64/BW64) form walked chunk by chunk, in any
// order, to find the format and the sample data wherever they stand.

#include <cstdint>

#include "input/DataLayout.h"

namespace velmaris {

class WavFile;

// Faults of the layout, by the names that JSON carries.
namespace layout_fault {
inline constexpr const char* kRiffMissing = "riff_missing";
inline constexpr const char* kWaveMissing = "wave_missing";
inline constexpr const char* kFmtMissing = "fmt_missing";
inline constexpr const char* kDataMissing = "data_missing";
inline constexpr const char* kDs64Missing = "ds64_missing";
inline constexpr const char* kFormatUnknown = "format_unknown";
inline constexpr const char* kFmtInconsistent = "fmt_inconsistent";
inline constexpr const char* kNotPcm = "not_pcm";  // A-law, mu-law, ADPCM: no PCM samples to compare
inline constexpr const char* kLossy = "lossy";     // MP3 and the like inside a WAV file
inline constexpr const char* kBlockAlignmentTaken = "block_alignment_taken";
inline constexpr const char* kRiffSize = "riff_size";
inline constexpr const char* kChunkPastEnd = "chunk_past_end";
inline constexpr const char* kPadMissing = "pad_missing";
inline constexpr const char* kDataTruncated = "data_truncated";
}  // namespace layout_fault

// Walks the chunks of the open `file`, whose length is `fileLength`. Reads chunk headers and the
// payloads of fmt, ds64 and MD5 chunks only, seeking over everything else; the read position is
// left anywhere. Every fault found is in the record; nothing throws for what a file holds.
// The RIFF size is checked and reported but never limits the walk: it runs to `fileLength`.
DataLayout ReadChunkLayout(WavFile& file, std::uint64_t fileLength);

}  // namespace velmaris

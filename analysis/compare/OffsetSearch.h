#pragma once

// Where a copy's samples equal the master's: a probe of the master's frames looked for, exactly,
// in the copy at offsets within a bound either way. The copy is streamed once through a
// Knuth-Morris-Pratt matcher over whole frames, so time grows with the frames searched and
// memory with the probe only, however long the files and however repetitive the audio.

#include <cstdint>
#include <optional>

#include "core/PerFile.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

// Frames of the probe before any lengthening: about 93 ms at 44100 Hz.
inline constexpr std::int64_t kProbeFrames = 4096;

// One file's sample data as the search reads it. The search moves the file's position; a caller
// that reads on seeks first.
struct SearchSource {
  WavFile* file = nullptr;       // open, and limited to the end of its data where that is known
  std::uint64_t dataOffset = 0;  // the byte of frame 0
  std::int64_t frames = 0;       // frames of sample data present
  // The file's own format where the pair is compared by value: read converted (ValueFormat.h).
  std::optional<SampleFormat> stored;
};

struct OffsetQuery {
  std::int64_t masterStartFrame = 0;  // the probe begins here
  std::int64_t maxOffsetFrames = 0;   // offsets from -this to +this are tried
  std::int64_t probeFrames = kProbeFrames;
};

// Master frame m and copy frame m + offsetFrames hold the same samples, for every frame of the
// probe. The start frames are where an aligned comparison of the pair begins; the copy's is
// always the master's plus the offset.
struct OffsetMatch {
  std::int64_t offsetFrames = 0;
  std::int64_t masterStartFrame = 0;
  std::int64_t copyStartFrame = 0;
  std::int64_t probeFrames = 0;  // the probe that matched, after any lengthening
};

// Looks for the offset at which the copy holds the master's probe: W frames from the query's
// start frame, lengthened (doubled) while they are one shorter stretch repeated, as a constant
// probe is. Of all offsets that match, the smallest |offset| wins, and of two equal ones the
// negative. Offsets that would put the probe before the copy's frame 0 (the copy lacks the
// master's beginning) are looked for the other way round: W frames of the copy from its first
// frame holding sound, found in the master. Nothing when no offset within the bound matches or
// a read fails.
std::optional<OffsetMatch> FindOffset(const SampleFormat& format, const PerFile<SearchSource>& files,
                                      const OffsetQuery& query);

// The first frame holding a sample that is not silent; the frame count when there is none.
std::int64_t FirstSoundFrame(const SampleFormat& format, const SearchSource& source);

// Whether the master from `masterStart` and the copy from `copyStart` hold the same frames, up to
// the end of the one that ends first. False where the overlap is empty or a read fails.
bool OverlapEqual(const SampleFormat& format, const PerFile<SearchSource>& files, std::int64_t masterStart,
                  std::int64_t copyStart);

}  // namespace velmaris

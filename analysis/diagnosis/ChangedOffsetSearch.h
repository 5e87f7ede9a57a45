#pragma once

// Where a copy that is shifted and also changed (its level, polarity, DC or low bits) lines up
// with its master. An exact search cannot see such a copy; a normalised correlation can, as it
// ignores gain, sign and constant. A window of the master is correlated with the copy over the
// whole range, first on the frames averaged in groups (one FFT pass, bounded memory), then at
// full resolution around the best coarse places.

#include <cstdint>
#include <vector>

#include "compare/FrameReader.h"

namespace velmaris {

struct OffsetCandidate {
  std::int64_t offsetFrames = 0;  // copy frame = master frame + offsetFrames
  std::int64_t masterFrame = 0;   // where the window that matched starts
  double correlation = 0;         // its magnitude, 0 to 1
};

// Offsets within [-range, range] at which the copy follows the master closely, the best first
// (of equal ones the smaller offset, the negative first). The window starts near `anchor`, or
// near `fallback` where the master is silent or constant there.
std::vector<OffsetCandidate> SearchChangedOffset(FrameReader& master, FrameReader& copy,
                                                 const SampleFormat& format, std::int64_t anchor,
                                                 std::int64_t fallback, std::int64_t range);

}  // namespace velmaris

#pragma once

// Where a copy that is shifted and also changed (its level, polarity, DC or low bits) lines up
// with its master. An exact search cannot see such a copy; a normalised correlation can, as it
// ignores gain, sign and constant. A probe of the master is correlated with the copy over the
// whole range, first on the frames averaged in groups (one FFT pass, bounded memory), then at
// full resolution around the best coarse places.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/FrameReader.h"
#include "compare/OffsetSearch.h"

namespace velmaris {

struct OffsetCandidate {
  std::int64_t offsetFrames = 0;  // copy frame = master frame + offsetFrames
  std::int64_t masterFrame = 0;   // where the probe that matched starts
  double correlation = 0;         // its magnitude, 0 to 1
};

struct ChangedOffsetQuery {
  std::int64_t anchor = 0;    // the probe starts near here,
  std::int64_t fallback = 0;  // or near here where the master is silent or constant there
  std::int64_t range = 0;     // offsets from -this to +this are tried
  std::int64_t probeFrames = kProbeFrames;
  std::size_t leastFftPoints = 4096;  // the coarse pass's transforms have at least this many
};

// Offsets within the range at which the copy follows the master closely, the best first (of
// equal ones the smaller offset, the negative first).
std::vector<OffsetCandidate> SearchChangedOffset(FrameReader& master, FrameReader& copy,
                                                 const SampleFormat& format, const ChangedOffsetQuery& query);

}  // namespace velmaris

#pragma once

// Guesses, from the first samples that make a pair different, which changes could explain them
// and with which parameters. The guesses are cheap and may be wrong; the counting pass over the
// whole base decides.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnosis/ChangeModel.h"

namespace velmaris {

// Frames of both files side by side, decoded, each holding at least one sample of the base.
struct EstimateFrames {
  std::size_t channels = 0;
  std::vector<double> master;         // frame by frame, channel by channel
  std::vector<double> copy;           // the copy's frame paired with it (0 where the copy holds none)
  std::vector<std::uint8_t> differs;  // per sample: in the base

  std::size_t Frames() const { return channels == 0 ? 0 : master.size() / channels; }
};

struct Candidates {
  ChangeParams params;
  ChangeSet kinds = 0;  // never Offset or Truncated: those come from the alignment
};

// The candidate changes among `applicable` and their parameters.
Candidates EstimateChanges(const EstimateFrames& frames, const SampleFormat& format, ChangeSet applicable);

}  // namespace velmaris

#pragma once

// One finding of the diagnosis: a systematic change that explains why a copy differs, and the
// share of the differing samples that would stay unexplained without it.

#include <cstdint>
#include <vector>

namespace velmaris {

// In the order in which the changes are applied; the list of units (FindingUnits.h) holds one
// for each, in this order, and its length is the number of kinds.
enum class ChangeKind {
  Offset,            // the copy matches at another offset than the alignment used
  ChannelsSwapped,   // two channels trade places
  PolarityInverted,  // samples negated
  Gain,              // a constant factor, within rounding
  DcOffset,          // a constant added
  BitsReduced,       // low bits cleared or rounded, in the same container
  ByteSwapped,       // the bytes of each sample reversed
  LsbOnly,           // every remaining difference at most one step
  Truncated,         // the copy ends early and is equal up to its end
};

struct Finding {
  ChangeKind kind = ChangeKind::Offset;
  // What is lost when this finding is left out of the others, as a part of the samples that make
  // the pair different.
  double share = 0;
  std::int64_t offsetFrames = 0;  // copy frame = master frame + offsetFrames
  // Of an offset: the master's first frames that the copy lacks, or the frames it holds before them.
  std::int64_t missingStartFrames = 0;
  std::int64_t extraStartFrames = 0;
  std::vector<int> channels;  // 1-based: the swapped pair, or the inverted channels
  double gainDb = 0;          // to 0.01 dB
  double dcValue = 0;         // in sample units; a whole number for integer samples
  int bits = 0;               // the bits that remain
  std::int64_t missingFrames = 0;

  bool operator==(const Finding&) const = default;
};

}  // namespace velmaris

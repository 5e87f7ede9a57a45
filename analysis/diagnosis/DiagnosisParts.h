#pragma once

// What the two passes of the diagnosis share: the rule for listing, and how a batch is filled.

#include <cstddef>
#include <cstdint>

#include "diagnosis/ChangeModel.h"
#include "diagnosis/CombinationCount.h"

namespace velmaris::diagnosis {

// Findings are listed only where together they explain this much of the base, so that more than
// the rest unexplained settles it.
inline constexpr double kLeastExplained = 0.99;
inline constexpr double kMostUnexplained = 1 - kLeastExplained;
// Frames on which an offset's candidates are guessed.
inline constexpr std::int64_t kOffsetGuessFrames = 2048;
// An offset is followed up only where its guesses explain this much of the frames they came from.
inline constexpr double kOffsetWorthChecking = 0.5;

inline ChangeSet WithoutAlignment(ChangeSet set) {
  return set & ~(Bit(ChangeKind::Offset) | Bit(ChangeKind::Truncated));
}

// A change that the first samples bear out is also counted with the one-step tolerance: a tool
// that rounds once more than the change needs leaves a few samples a step off, later in the file.
inline ChangeSet WithSteps(ChangeSet chosen, ChangeSet applicable) {
  return chosen == 0 ? 0 : chosen | (applicable & Bit(ChangeKind::LsbOnly));
}

// The other channel of a swapped pair; every other channel stays.
inline std::size_t Swapped(const ChangeParams& params, std::size_t channel) {
  if (channel == static_cast<std::size_t>(params.swapped[0])) return static_cast<std::size_t>(params.swapped[1]);
  if (channel == static_cast<std::size_t>(params.swapped[1])) return static_cast<std::size_t>(params.swapped[0]);
  return channel;
}

// One entry of a batch in one pairing.
inline void Put(SampleBatch& batch, std::size_t pairing, std::size_t at, double master, double copy,
                bool copyMissing, std::size_t channel) {
  batch.master[pairing][at] = master;
  batch.copy[pairing][at] = copy;
  batch.copyMissing[pairing][at] = copyMissing ? 1.0 : 0.0;
  batch.channel[pairing][at] = static_cast<std::uint16_t>(channel);
}

}  // namespace velmaris::diagnosis

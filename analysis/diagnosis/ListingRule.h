#pragma once

// When the diagnosis lists findings, and which kinds each of its passes counts.

#include "diagnosis/ChangeModel.h"

namespace velmaris::diagnosis {

// Findings are listed only where together they explain this much of the base, so that more than
// the rest unexplained settles it.
inline constexpr double kLeastExplained = 0.99;
inline constexpr double kMostUnexplained = 1 - kLeastExplained;

inline ChangeSet WithoutAlignment(ChangeSet set) {
  return set & ~(Bit(ChangeKind::Offset) | Bit(ChangeKind::Truncated));
}

// A change that the first samples bear out is also counted with the one-step tolerance: a tool
// that rounds once more than the change needs leaves a few samples a step off, later in the file.
inline ChangeSet WithOneStepTolerance(ChangeSet chosen, ChangeSet applicable) {
  return chosen == 0 ? 0 : chosen | (applicable & Bit(ChangeKind::LsbOnly));
}

}  // namespace velmaris::diagnosis

#pragma once

// Every kind of finding, one unit each (diagnosis/findings/), in the order of ChangeKind: the
// order in which the changes are applied and the findings listed. A kind not listed here is
// never looked for.

#include <array>
#include <cstddef>

#include "diagnosis/FindingUnit.h"

namespace velmaris {

extern const FindingUnit kOffsetFinding;
extern const FindingUnit kChannelsSwappedFinding;
extern const FindingUnit kPolarityInvertedFinding;
extern const FindingUnit kGainFinding;
extern const FindingUnit kDcOffsetFinding;
extern const FindingUnit kBitsReducedFinding;
extern const FindingUnit kByteSwappedFinding;
extern const FindingUnit kLsbOnlyFinding;
extern const FindingUnit kTruncatedFinding;

// clang-format off
inline constexpr std::array kFindingUnits{
    &kOffsetFinding,
    &kChannelsSwappedFinding,
    &kPolarityInvertedFinding,
    &kGainFinding,
    &kDcOffsetFinding,
    &kBitsReducedFinding,
    &kByteSwappedFinding,
    &kLsbOnlyFinding,
    &kTruncatedFinding,
};
// clang-format on
// One bit each in a ChangeSet, and one above them for the tie rank of ChooseFindings.
static_assert(kFindingUnits.size() < 32);

inline const FindingUnit& UnitOf(ChangeKind kind) { return *kFindingUnits.at(static_cast<std::size_t>(kind)); }

}  // namespace velmaris

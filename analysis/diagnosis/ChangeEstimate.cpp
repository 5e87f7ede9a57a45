#include "diagnosis/ChangeEstimate.h"

#include <algorithm>
#include <functional>

#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

// Each unit's guess in its stage, in the order of the list within one.
Candidates EstimateChanges(const EstimateFrames& frames, const SampleFormat& format, ChangeSet applicable) {
  estimate::EstimateWork work(frames, format, applicable);
  auto units = kFindingUnits;
  std::ranges::stable_sort(units, std::less{}, [](const FindingUnit* unit) { return unit->stage; });
  for (const FindingUnit* unit : units) {
    if (unit->estimate != nullptr) unit->estimate(work);
  }
  Candidates result;
  result.params = work.model.Params();
  result.kinds = work.kinds;
  return result;
}

}  // namespace velmaris

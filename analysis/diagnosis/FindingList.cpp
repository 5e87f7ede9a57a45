/*
 * Turns the chosen changes into findings in the order of kFindingUnits, measuring each share by
 * leaving that kind out.
 */
#include "diagnosis/FindingList.h"

#include "diagnosis/FindingUnits.h"

namespace velmaris {

std::vector<Finding> ListFindings(ChangeSet chosen, const CombinationCount& count, const ChangeModel& model,
                                  std::int64_t base, std::int64_t offset, const WatchedFiles& files) {
  std::vector<Finding> findings;
  const FindingFacts facts{model, offset, files.frames(1), files.frames(2)};
  // With a base of 1000, 990 explained together and 600 without one kind, its share is 0.39.
  const std::int64_t explained = count.Explained(chosen);
  for (const FindingUnit* unit : kFindingUnits) {
    if (!Has(chosen, unit->kind)) continue;
    Finding finding;
    finding.kind = unit->kind;
    // A kind turned down here goes unlisted but stays in chosen, so the other shares still count
    // it.
    if (unit->describe != nullptr && !unit->describe(facts, finding)) continue;
    // What the others explain no more without it.
    finding.share =
        static_cast<double>(explained - count.Explained(chosen & ~Bit(unit->kind))) / static_cast<double>(base);
    findings.push_back(std::move(finding));
  }
  return findings;
}

}  // namespace velmaris

/*
 * Reports a copy whose samples keep fewer significant bits than their container. The guess looks
 * for cleared bits, and the description turns their count into the number of bits left, which the
 * sentence and the field both give.
 */
#include <string>

#include "diagnosis/ChangeModel.h"
#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

bool Applies(const ChangeModel& model) { return model.BitsExact(); }

// After the level, which the master's bits are worked out through.
void Estimate(estimate::EstimateWork& work) {
  // Frames are needed to guess from, and Can must admit the kind.
  if (work.HasFrames() && work.Can(ChangeKind::BitsReduced)) estimate::FindClearedBits(work);
}

bool Describe(const FindingFacts& facts, Finding& f) {
  // With 24 container bits and 8 cleared, 16 remain.
  f.bits = facts.model.ContainerBits() - facts.model.Params().clearedBits;
  return true;
}

std::string Sentence(const Finding& f, int containerBits) {
  return "only " + std::to_string(f.bits) + " of the " + std::to_string(containerBits) +
         " bits remain, the low bits cleared or rounded";
}

std::vector<FindingField> Fields(const Finding& f) { return {{"bits", std::int64_t{f.bits}}}; }

}  // namespace

const FindingUnit kBitsReducedFinding = {
    .kind = ChangeKind::BitsReduced,
    .name = "bits_reduced",
    .applies = Applies,
    .stage = EstimateStage::Bits,
    .estimate = Estimate,
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

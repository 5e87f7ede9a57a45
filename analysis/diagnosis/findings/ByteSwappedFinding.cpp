#include "diagnosis/ChangeModel.h"
#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

// An 8-bit sample has one byte.
bool Applies(const ChangeModel& model) {
  return model.BitsExact() && model.ContainerBits() != 8 && !model.IsUnsigned8();
}

// First of all the guesses: the copy's values turned back are what the others guess from.
void Estimate(estimate::EstimateWork& work) {
  if (!work.HasFrames() || !work.Can(ChangeKind::ByteSwapped)) return;
  if (!estimate::ChannelEstimate(work).ByteOrderReversed()) return;
  for (double& value : work.copy) value = work.model.ByteSwapped(value);
  work.kinds |= Bit(ChangeKind::ByteSwapped);
}

std::string Sentence(const Finding&, int) { return "the bytes of each sample are reversed"; }

}  // namespace

const FindingUnit kByteSwappedFinding = {
    .kind = ChangeKind::ByteSwapped,
    .name = "byte_swapped",
    .applies = Applies,
    .stage = EstimateStage::ByteOrder,
    .estimate = Estimate,
    .sentence = Sentence,
};

}  // namespace velmaris

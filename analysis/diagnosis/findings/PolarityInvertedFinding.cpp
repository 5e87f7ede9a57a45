/*
 * Reports the channels of the copy whose sign is turned round. The guess works on the relation
 * between the channels, and the description gathers the flagged ones from the model into the list
 * that the sentence and the field share.
 */
#include "diagnosis/ChangeModel.h"
#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingText.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

void Estimate(estimate::EstimateWork& work) {
  if (work.HasFrames() && work.Can(ChangeKind::PolarityInverted)) {
    estimate::ChannelEstimate(work).FindPolarity(estimate::ChannelRelation(work));
  }
}

bool Describe(const FindingFacts& facts, Finding& f) {
  const std::vector<bool>& inverted = facts.model.Params().inverted;
  for (std::size_t ch = 0; ch < inverted.size(); ++ch) {
    // Flags of {false, true} give channel 2, as the report counts from 1. Numbers are appended in
    // ascending order, so the list has to come in empty.
    if (inverted[ch]) f.channels.push_back(static_cast<int>(ch) + 1);
  }
  return true;
}

std::string Sentence(const Finding& f, int) {
  // One channel reads "channel 2", several take the plural.
  return std::string("the polarity of channel") + (f.channels.size() > 1 ? "s " : " ") +
         diagnosis::ChannelsText(f.channels) + " is inverted";
}

std::vector<FindingField> Fields(const Finding& f) { return {{"channels", std::span<const int>(f.channels)}}; }

}  // namespace

// After the swap, which decides the master channel that a copy channel is held against.
const FindingUnit kPolarityInvertedFinding = {
    .kind = ChangeKind::PolarityInverted,
    .name = "polarity_inverted",
    .stage = EstimateStage::Channels,
    .estimate = Estimate,
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

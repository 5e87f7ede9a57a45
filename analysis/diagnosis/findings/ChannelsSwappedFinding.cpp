/*
 * Reports two channels of the copy that have changed places. The guess leaves the pair in the
 * model's parameters, from where the description takes it for the sentence and the field.
 */
#include "diagnosis/ChangeModel.h"
#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingText.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

bool Applies(const ChangeModel& model) { return model.Channels() >= 2; }

void Estimate(estimate::EstimateWork& work) {
  if (work.HasFrames() && work.Can(ChangeKind::ChannelsSwapped)) {
    // The relation between the channels is worked out from the work as it stands at this call.
    estimate::ChannelEstimate(work).FindSwap(estimate::ChannelRelation(work));
  }
}

bool Describe(const FindingFacts& facts, Finding& f) {
  const ChangeParams& params = facts.model.Params();
  // The parameters count channels from 0, the report from 1: a swap of 0 and 1 reads as channels 1
  // and 2.
  f.channels = {params.swapped[0] + 1, params.swapped[1] + 1};
  return true;
}

std::string Sentence(const Finding& f, int) {
  return "channels " + diagnosis::ChannelsText(f.channels) + " are swapped";
}

std::vector<FindingField> Fields(const Finding& f) { return {{"channels", std::span<const int>(f.channels)}}; }

}  // namespace

const FindingUnit kChannelsSwappedFinding = {
    .kind = ChangeKind::ChannelsSwapped,
    .name = "channels_swapped",
    .applies = Applies,
    .stage = EstimateStage::Channels,
    .estimate = Estimate,
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

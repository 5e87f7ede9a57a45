#include "diagnosis/ChangeEstimate.h"

#include "diagnosis/EstimateWork.h"

namespace velmaris {

// The steps in the order in which each needs the one before: byte order changes every value, the
// channels' relation decides which master sample a level is worked out from, and the bits are
// counted after the level.
Candidates EstimateChanges(const EstimateFrames& frames, const SampleFormat& format, ChangeSet applicable) {
  estimate::EstimateWork work(frames, format, applicable);
  if (work.frameCount > 0 && work.channels > 0) {
    estimate::ChannelEstimate channels(work);
    if (work.Can(ChangeKind::ByteSwapped) && channels.ByteOrderReversed()) {
      for (double& value : work.copy) value = work.model.ByteSwapped(value);
      work.kinds |= Bit(ChangeKind::ByteSwapped);
    }
    const std::vector<double> relation = channels.CorrelationMatrix();
    if (work.Can(ChangeKind::ChannelsSwapped)) channels.FindSwap(relation);
    if (work.Can(ChangeKind::PolarityInverted)) channels.FindPolarity(relation);
    estimate::FindGainAndDc(work);
    if (work.Can(ChangeKind::BitsReduced)) estimate::FindClearedBits(work);
  }
  // Needs no parameter: a single stray step against silence is one too.
  if (work.Can(ChangeKind::LsbOnly)) work.kinds |= Bit(ChangeKind::LsbOnly);
  Candidates result;
  result.params = work.model.Params();
  result.kinds = work.kinds;
  return result;
}

}  // namespace velmaris

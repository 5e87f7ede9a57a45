#include "diagnosis/ChangeModel.h"
#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

bool Applies(const ChangeModel& model) { return model.BitsExact(); }

// Needs no parameter, nor frames to guess from: a single stray step against silence is one too.
void Estimate(estimate::EstimateWork& work) {
  if (work.Can(ChangeKind::LsbOnly)) work.kinds |= Bit(ChangeKind::LsbOnly);
}

std::string Sentence(const Finding&, int) { return "every remaining difference is at most one step"; }

}  // namespace

const FindingUnit kLsbOnlyFinding = {
    .kind = ChangeKind::LsbOnly,
    .name = "lsb_only",
    .applies = Applies,
    .stage = EstimateStage::Tolerance,
    .estimate = Estimate,
    .sentence = Sentence,
};

}  // namespace velmaris

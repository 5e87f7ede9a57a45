/*
 * Reports a level difference in decibels, worked out from the linear gain that the model holds.
 */
#include <cmath>

#include "diagnosis/ChangeModel.h"
#include "diagnosis/EstimateWork.h"
#include "diagnosis/FindingText.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

// The constant too (DcOffsetFinding.cpp): each biases the other's estimate made alone.
void Estimate(estimate::EstimateWork& work) {
  if (work.HasFrames()) estimate::FindGainAndDc(work);
}

bool Describe(const FindingFacts& facts, Finding& f) {
  // Rounds 20 x log10(gain) to hundredths of a dB: a gain of 0.5 gives -602.06, rounded to -602,
  // so -6.02. The gain must be above 0 for a finite result.
  f.gainDb = std::round(2000 * std::log10(facts.model.Params().gain)) / 100;
  return true;
}

std::string Sentence(const Finding& f, int) {
  // A level that rounded to 0 gets no plus sign.
  return "the level differs by " + (f.gainDb > 0 ? "+" : std::string()) + diagnosis::DecimalText(f.gainDb, 2) +
         " dB";
}

std::vector<FindingField> Fields(const Finding& f) { return {{"gain_db", f.gainDb}}; }

}  // namespace

const FindingUnit kGainFinding = {
    .kind = ChangeKind::Gain,
    .name = "gain",
    .stage = EstimateStage::Level,
    .estimate = Estimate,
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

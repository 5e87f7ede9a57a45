#include <cmath>

#include "diagnosis/ChangeModel.h"
#include "diagnosis/FindingText.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

// A whole number for integer samples.
bool Describe(const FindingFacts& facts, Finding& f) {
  const double dc = facts.model.Params().dc;
  f.dcValue = facts.model.IsFloat() ? dc : std::round(dc);
  return true;
}

std::string Sentence(const Finding& f, int) {
  return "a constant of " + diagnosis::SignedText(f.dcValue) + " is added to every sample";
}

// A whole value as an integer, as scripts compare it.
std::vector<FindingField> Fields(const Finding& f) {
  if (f.dcValue == std::trunc(f.dcValue) && std::fabs(f.dcValue) < 9e15) {
    return {{"value", static_cast<std::int64_t>(f.dcValue)}};
  }
  return {{"value", f.dcValue}};
}

}  // namespace

// Guessed with the gain (GainFinding.cpp).
const FindingUnit kDcOffsetFinding = {
    .kind = ChangeKind::DcOffset,
    .name = "dc_offset",
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

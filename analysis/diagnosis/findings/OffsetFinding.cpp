#include <algorithm>
#include <cstdlib>

#include "diagnosis/FindingText.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

// Frames paired one for one are no change, though the alignment paired them otherwise.
bool Describe(const FindingFacts& facts, Finding& f) {
  if (facts.offset == 0) return false;
  f.offsetFrames = facts.offset;
  f.missingStartFrames = std::max<std::int64_t>(-facts.offset, 0);
  f.extraStartFrames = std::max<std::int64_t>(facts.offset, 0);
  return true;
}

std::string Sentence(const Finding& f, int) {
  return "the copy matches the master " + std::to_string(std::llabs(f.offsetFrames)) + " frames " +
         (f.offsetFrames > 0 ? "later" : "earlier") + " (offset " + diagnosis::SignedText(f.offsetFrames) +
         " frames)";
}

std::vector<FindingField> Fields(const Finding& f) {
  std::vector<FindingField> fields{{"offset_frames", f.offsetFrames}};
  if (f.missingStartFrames > 0) fields.push_back({"missing_start_frames", f.missingStartFrames});
  if (f.extraStartFrames > 0) fields.push_back({"extra_start_frames", f.extraStartFrames});
  return fields;
}

}  // namespace

// The alignment gives it: no guess of its own.
const FindingUnit kOffsetFinding = {
    .kind = ChangeKind::Offset,
    .name = "offset",
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

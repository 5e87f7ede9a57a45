/*
 * Reports a copy that stops before the master does, from the frame counts and the offset alone.
 */
#include <string>

#include "diagnosis/FindingUnits.h"

namespace velmaris {

namespace {

bool Describe(const FindingFacts& facts, Finding& f) {
  // The bracket is the copy's end in master frames: 1000 master frames, 990 copy frames and an
  // offset of 10 give 1000 - 980 = 20.
  f.missingFrames = facts.masterFrames - (facts.copyFrames - facts.offset);
  return true;
}

std::string Sentence(const Finding& f, int) {
  return "the copy ends " + std::to_string(f.missingFrames) + " frames early and is equal up to its end";
}

std::vector<FindingField> Fields(const Finding& f) { return {{"missing_frames", f.missingFrames}}; }

}  // namespace

// The alignment gives it: no guess of its own.
const FindingUnit kTruncatedFinding = {
    .kind = ChangeKind::Truncated,
    .name = "truncated",
    .describe = Describe,
    .sentence = Sentence,
    .fields = Fields,
};

}  // namespace velmaris

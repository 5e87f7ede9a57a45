#pragma once

// One kind of finding as one record: where it can be told apart, how its candidate is guessed,
// its parameters, what --explain says of it and its JSON fields. The units are listed in
// FindingUnits.h. Their share is worked out alike for every kind (FindingList.cpp), and how a
// change turns one sample is the model's (ChangeModel.cpp), whose counting runs in one loop.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "diagnosis/Finding.h"

namespace velmaris {

class ChangeModel;
namespace estimate {
struct EstimateWork;
}

// When a unit's guess runs, each stage after the ones it needs: byte order changes every value,
// the channels' relation decides which master sample a level is worked out from, and the bits
// are counted after the level.
enum class EstimateStage { None, ByteOrder, Channels, Level, Bits, Tolerance };

// What a chosen finding's parameters are taken from.
struct FindingFacts {
  const ChangeModel& model;  // with the parameters the findings were counted with
  std::int64_t offset = 0;   // copy frame = master frame + offset, as counted
  std::int64_t masterFrames = 0;
  std::int64_t copyFrames = 0;
};

// One JSON field of a finding: a whole number, a number, or 1-based channels, which are the
// finding's own and last as long as it does.
struct FindingField {
  const char* name = "";
  std::variant<std::int64_t, double, std::span<const int>> value;
};

struct FindingUnit {
  ChangeKind kind = ChangeKind::Offset;
  const char* name = "";  // what scripts see: "offset", "channels_swapped", ...
  // Whether the kind can be told apart in the model's format; in every format where null.
  bool (*applies)(const ChangeModel& model) = nullptr;
  EstimateStage stage = EstimateStage::None;
  // Adds the kind to work.kinds, with its parameters, where the first samples bear it out. Null
  // for a kind that the alignment gives, or that another unit's guess finds with its own.
  void (*estimate)(estimate::EstimateWork& work) = nullptr;
  // The finding's parameters; false where the kind, though chosen, is no change. Null for a kind
  // without parameters.
  bool (*describe)(const FindingFacts& facts, Finding& finding) = nullptr;
  // What --explain says, given the master's container bits.
  std::string (*sentence)(const Finding& finding, int containerBits) = nullptr;
  // After "kind" and "share"; null for none.
  std::vector<FindingField> (*fields)(const Finding& finding) = nullptr;
};

}  // namespace velmaris

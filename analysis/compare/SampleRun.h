#pragma once

// A run of consecutive frames in which every frame holds at least one differing sample; or, in the
// overhang of the longer file, a stretch of frames that each hold a sample that is not silent.

#include <cstddef>
#include <cstdint>

namespace velmaris {

enum class RunKind {
  Difference,  // a run of differing frames of the compared part
  Sound,       // a stretch of the overhang that holds sound: no frame of the other file stands there
};

// Runs kept per comparison at most; the rest are only counted, so memory stays bounded.
inline constexpr std::size_t kRunsKept = 10000;

struct SampleRun {
  RunKind kind = RunKind::Difference;
  std::int64_t startFrame = 0;  // frame index in the master's data
  std::int64_t endFrame = 0;    // inclusive
  std::uint64_t channels = 0;   // bit c set: channel c + 1 holds a difference
  // The largest |sample1 - sample2| (in the overhang: the distance from silence). Integers in
  // steps of the sample; float as a number, of the finite distances, with the others flagged.
  std::int64_t largest = 0;
  double largestFloat = 0;
  bool nonFinite = false;

  bool operator==(const SampleRun&) const = default;
};

}  // namespace velmaris

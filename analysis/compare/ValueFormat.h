#pragma once

// Files of differing sample formats compared by value: each file's samples turned into one
// common format (the finer integer container, or float 64 where a float is involved), and the
// distances found there counted in steps of the coarser integer format.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "compare/SampleDistance.h"
#include "core/PerFile.h"
#include "core/SampleFormat.h"

namespace velmaris {

// How the distances of the common format are told: in steps of the coarser integer format.
struct StepScale {
  int shift = 0;      // both integers: a coarse step is 2^shift steps of the common container
  int floatBits = 0;  // integer against float: the integer's bits, a step being 2^-(bits - 1)

  bool Identity() const { return shift == 0 && floatBits == 0; }
  // One step of the coarser format in values of the common format: 2^shift, or 2^-(bits - 1).
  double Unit() const;
  // Steps of the coarser format covering `largest`, at least 1 where a sample `differs`.
  std::int64_t StepsCovering(const LargestDistance& largest, bool differs) const;
};

// A pair compared by value: the format both are compared in, each file's own format where it is
// not that one, and how distances are counted.
struct ValuePair {
  SampleFormat common;
  PerFile<std::optional<SampleFormat>> stored;
  StepScale steps;
};

// Nothing where the two formats cannot be compared by value: rates or channel counts differ, or
// a 64-bit integer meets a float (float 64 does not hold it exactly).
std::optional<ValuePair> ValuePairOf(const SampleFormat& master, const SampleFormat& copy);

// How a pair read in `common`, from each file's own format where `stored`, tells distances: in
// the common format's own steps where neither is stored.
StepScale StepScaleOf(const SampleFormat& common, const std::optional<SampleFormat>& master,
                      const std::optional<SampleFormat>& copy);

// Whether samples of `stored` are rewritten to be read as `common`; same type and container
// read as they are (valid bits stand in the container's top).
bool Converts(const SampleFormat& stored, const SampleFormat& common);

// `samples` samples of `from` as samples of `to` (a ValuePair's common format): integers shifted
// into the finer container, integers as s / 2^(bits - 1) and float 32 as float 64.
void ConvertSamples(const std::uint8_t* in, std::size_t samples, const SampleFormat& from, const SampleFormat& to,
                    std::uint8_t* out);

}  // namespace velmaris

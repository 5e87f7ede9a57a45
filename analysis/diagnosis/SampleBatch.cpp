/*
 * Sizes a batch's columns once and hands the places filled so far to the counting.
 */
#include "diagnosis/SampleBatch.h"

#include "diagnosis/CombinationCount.h"

namespace velmaris {

SampleBatch::SampleBatch(std::size_t samples)
    : base(std::max<std::size_t>((samples + kSlice - 1) / kSlice, 1) * kSlice, 0) {
  // 300 samples make 512 places, two slices; 0 still makes 256.
  for (std::size_t p = 0; p < kPairings; ++p) {
    master[p].assign(Capacity(), 0);
    copy[p].assign(Capacity(), 0);
    copyMissing[p].assign(Capacity(), 0);
    channel[p].assign(Capacity(), 0);
  }
}

void SampleBatch::Flush(CombinationCount& target) {
  if (size == 0) return;
  target.Count(*this);
  size = 0;
}

}  // namespace velmaris

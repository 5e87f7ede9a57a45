#pragma once

// The samples that the passes of the diagnosis hand to the counting, a batch at a time, each
// with its partners in every pairing; filled by one loop and counted by one flush.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnosis/ChangeModel.h"

namespace velmaris {

class CombinationCount;

// One sample as one pairing holds it.
struct BatchEntry {
  double master = 0;
  double copy = 0;
  bool copyMissing = false;  // the copy has ended before this master sample
  std::size_t channel = 0;   // the copy's channel, for polarity
  // At the offset the sample has no partner before its file's start: the offset explains it.
  bool unpairedStart = false;
};

// Samples of the base with their partners in each pairing: [0] as the alignment paired them,
// [1] with the candidate channels swapped, [2] at the candidate offset, [3] both.
struct SampleBatch {
  static constexpr std::size_t kPairings = 4;
  // Samples per batch unless told: the counting goes over each batch once per combination.
  static constexpr std::size_t kDefaultCapacity = 4096;
  // The counting's loops take this many samples at a time; a capacity is a multiple of it.
  static constexpr std::size_t kSlice = 256;
  static std::size_t Pairing(ChangeSet set) {
    return (Has(set, ChangeKind::Offset) ? 2u : 0u) | (Has(set, ChangeKind::ChannelsSwapped) ? 1u : 0u);
  }

  explicit SampleBatch(std::size_t samples = kDefaultCapacity);
  std::size_t Capacity() const { return base.size(); }
  bool Full() const { return size == Capacity(); }

  // Samples [0, samples) of a piece, each given a place where inBase(i) holds and, with
  // `keepAll`, also where it does not (as carried along, outside the base); entryOf(i, p) is
  // its entry in pairing p < kUsedPairings. A full batch is counted into `target` on the way.
  template <std::size_t kUsedPairings, class InBase, class EntryOf>
  void Fill(CombinationCount& target, std::size_t samples, bool keepAll, InBase inBase, EntryOf entryOf) {
    static_assert(kUsedPairings >= 1 && kUsedPairings <= kPairings);
    for (std::size_t i = 0; i < samples;) {
      // No flush falls inside a span: each sample takes at most one place.
      const std::size_t end = i + std::min(samples - i, Capacity() - size);
      for (; i < end; ++i) {
        const bool counts = inBase(i);
        base[size] = counts ? 1.0 : 0.0;
        for (std::size_t p = 0; p < kUsedPairings; ++p) Set(p, size, entryOf(i, p));
        size += keepAll || counts ? 1 : 0;
      }
      if (Full()) Flush(target);
    }
  }
  // Counts what the batch holds into `target` and empties it.
  void Flush(CombinationCount& target);

  // Values are doubles throughout, flags 0 or 1, so that the counting loops work on one lane width.
  std::size_t size = 0;
  std::vector<double> base;  // 1 for a sample of the base, 0 for one that is only carried along
  std::array<std::vector<double>, kPairings> master;
  std::array<std::vector<double>, kPairings> copy;
  // 1 where the copy has ended (truncation explains), 2 where the partner lies before its file's
  // start (the offset explains); 0 elsewhere.
  std::array<std::vector<double>, kPairings> copyMissing;
  std::array<std::vector<std::uint16_t>, kPairings> channel;

 private:
  void Set(std::size_t pairing, std::size_t at, const BatchEntry& entry) {
    master[pairing][at] = entry.master;
    copy[pairing][at] = entry.copy;
    copyMissing[pairing][at] = entry.unpairedStart ? 2.0 : entry.copyMissing ? 1.0 : 0.0;
    channel[pairing][at] = static_cast<std::uint16_t>(entry.channel);
  }
};

}  // namespace velmaris

#pragma once

// The counting pass of the diagnosis: for every sample of the base, which combinations of the
// candidate changes explain it, summed per combination. Every share and the choice of findings
// come out of these sums, so that one pass over the data serves them all.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnosis/ChangeModel.h"
#include "diagnosis/SampleBatch.h"

namespace velmaris {

class CombinationCount {
 public:
  // Counts every non-empty combination of `kinds`.
  CombinationCount(const ChangeModel& model, ChangeSet kinds);

  // Counts the batch; its entries past `size` are cleared on the way.
  void Count(SampleBatch& batch);
  // Whether CountStereo16 serves: 16-bit stereo, with no change that needs another sample or its
  // bits (no reduced bits, byte order, swap or offset).
  bool Stereo16Direct() const;
  // One compared block of 1024 16-bit stereo frames that differs, counted straight from its bytes.
  void CountStereo16(const std::uint8_t* master, const std::uint8_t* copy);
  // Samples of the base that no combination can explain, counted without their values.
  void CountUnexplained(std::int64_t samples) { base_ += samples; }
  // Takes in a kind that no sample counted so far depends on: each combination with it explains
  // what the combination without it explained.
  void Include(ChangeKind kind);

  ChangeSet Kinds() const { return kinds_; }
  std::int64_t Base() const { return base_; }
  std::int64_t Explained(ChangeSet combination) const;
  // The fewest samples that some combination leaves unexplained.
  std::int64_t LeastUnexplained() const;
  // Every combination counted, as sets of kinds.
  std::vector<ChangeSet> Combinations() const;

 private:
  std::size_t Index(ChangeSet combination) const;
  // The combination of kinds an index of explained_ stands for.
  ChangeSet SetOf(std::size_t index) const;
  std::int64_t CountOne(ChangeSet combination, const SampleBatch& batch, std::size_t pairing) const;

  const ChangeModel& model_;
  const bool stereo16_;
  ChangeSet kinds_;
  std::vector<ChangeKind> order_;        // kind of each index bit
  std::vector<std::int64_t> explained_;  // by index: bit i stands for order_[i]
  std::int64_t base_ = 0;
  mutable std::vector<double> sign_;
  std::vector<std::int32_t> blockSign_;  // per sample of a stereo block: -1 where inverted
  std::vector<std::int64_t> blockScratch_;
};

// The least part of the base that each finding must explain on its own account.
inline constexpr double kLeastShare = 1e-4;

// The combination to report: it explains at least `together` of `base`, and each of its kinds
// adds at least kLeastShare of it (one sample at least). Of those the one that explains most,
// then the one with fewer kinds, then the earlier kinds. 0 where none qualifies.
ChangeSet ChooseFindings(const CombinationCount& count, double together, std::int64_t base);

}  // namespace velmaris

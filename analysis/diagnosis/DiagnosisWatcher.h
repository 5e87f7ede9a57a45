#pragma once

// Why a copy differs: which systematic changes (an offset, swapped channels, inverted polarity,
// a gain, a DC offset, reduced bits, reversed bytes, one-step noise, a missing end) explain the
// samples that make the pair different, and what share each of them explains.
//
// The analysis run starts it before the comparison and finishes it after a pair that differs;
// the caller reads the findings back. It watches the comparison as it goes (ComparedPass); where
// no combination explains the pair as compared, a pass at another offset follows (OffsetPass).

#include <memory>
#include <optional>
#include <vector>

#include "compare/DifferenceWatcher.h"
#include "diagnosis/DiagnosisLimits.h"
#include "diagnosis/Finding.h"

namespace velmaris {

class ComparedPass;

class DiagnosisWatcher final : public DifferenceWatcher {
 public:
  explicit DiagnosisWatcher(const DiagnosisLimits& limits = {});
  ~DiagnosisWatcher() override;

  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override;
  void Piece(const ComparedPiece& piece) override;
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override;

  // What explains the differences of the pair last finished: nothing for a pair that was not
  // compared or does not differ; an empty list where no finding explains them.
  const std::optional<std::vector<Finding>>& Findings() const { return findings_; }

 private:
  const DiagnosisLimits limits_;
  std::optional<SampleFormat> format_;
  std::unique_ptr<ComparedPass> compared_;
  std::optional<std::vector<Finding>> findings_;
};

}  // namespace velmaris

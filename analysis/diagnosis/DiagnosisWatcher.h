#pragma once

// The diagnosis as the analysis run's watcher of differences: the run starts it before the
// comparison and finishes it after a pair that differs; the caller reads the findings back.

#include <memory>
#include <optional>
#include <vector>

#include "compare/DifferenceWatcher.h"
#include "diagnosis/Finding.h"

namespace velmaris {

class Diagnosis;

class DiagnosisWatcher final : public DifferenceWatcher {
 public:
  DiagnosisWatcher();
  ~DiagnosisWatcher() override;

  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override;
  void Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                 std::int64_t masterFrame) override;
  void Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) override;
  void LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) override;
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override;

  // What explains the differences of the pair last finished: nothing for a pair that was not
  // compared or does not differ; an empty list where no finding explains them.
  const std::optional<std::vector<Finding>>& Findings() const { return findings_; }

 private:
  std::unique_ptr<Diagnosis> diagnosis_;
  std::optional<std::vector<Finding>> findings_;
};

}  // namespace velmaris

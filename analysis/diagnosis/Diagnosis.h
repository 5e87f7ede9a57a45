#pragma once

// Why a copy differs: which systematic changes (an offset, swapped channels, inverted polarity,
// a gain, a DC offset, reduced bits, reversed bytes, one-step noise, a missing end) explain the
// samples that make the pair different, and what share each of them explains.
//
// It watches the comparison as it goes, seeing only the pieces that differ: from the first of
// them it guesses the candidate changes, and every later piece is counted against each
// combination of the candidates while it is still in memory. Where no combination explains the
// pair as compared, a search for an offset follows the comparison, with a second pass over the
// differing stretches at that offset.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "compare/DifferenceWatcher.h"
#include "diagnosis/ChangeModel.h"
#include "diagnosis/CombinationCount.h"
#include "diagnosis/Finding.h"

namespace velmaris {

class Diagnosis final : public DifferenceObserver {
 public:
  // `masterFrames` and `copyFrames` bound the base from above, for the early stop.
  Diagnosis(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames);
  ~Diagnosis() override;

  void Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                 std::int64_t masterFrame) override;
  void Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) override;
  void LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) override;

  // After the comparison of a pair that differs: the findings, empty where together they would
  // explain less than 0.99 of the base.
  std::vector<Finding> Finish(const ComparisonResult& comparison, const WatchedFiles& files);

 private:
  enum class Part { Compared, Overhang, LeadIn };
  struct Piece {
    Part part = Part::Compared;
    int file = 1;            // the file of an overhang or lead-in piece
    std::int64_t frame = 0;  // master frame, or the overhang's frame in its file
    std::size_t frames = 0;
    std::vector<std::uint8_t> first;   // the master's bytes, or the overhang's
    std::vector<std::uint8_t> second;  // the copy's bytes of a compared piece
  };
  class PostPass;

  void Keep(Piece piece, std::int64_t baseSamples);
  void StartCounting();
  void CountCompared(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames);
  void Unmatched(Part part, int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame);
  void Fill(CombinationCount& target, const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames);
  void FillWhole(CombinationCount& target, const std::uint8_t* master, const std::uint8_t* copy,
                 std::size_t samples);
  void Fill(CombinationCount& target, Part part, int fileNumber, const std::uint8_t* bytes, std::size_t frames);
  void Fill(CombinationCount& target, const Piece& piece);
  void Flush(CombinationCount& target);
  // The channel of each sample of a piece of `samples` interleaved samples.
  const std::uint16_t* ChannelsOf(std::size_t samples);
  void CheckProgress();
  void Record(std::int64_t masterFrame, std::size_t frames);
  std::vector<Finding> Report(ChangeSet chosen, const CombinationCount& count, const ChangeModel& model,
                              std::int64_t base, std::int64_t offset, const WatchedFiles& files) const;
  // The search for an offset after the comparison and the count at it (DiagnosisOffsetPass.cpp).
  std::vector<Finding> OffsetPass(const ComparisonResult& comparison, const WatchedFiles& files,
                                  std::int64_t base);

  const SampleFormat format_;
  const std::size_t channels_;
  const std::size_t sampleBytes_;
  // No base holds more than the longer file's samples, and the lead-in samples, which the
  // comparison meets first.
  const std::int64_t upperBase_;
  std::int64_t leadInBase_ = 0;
  ChangeSet applicable_;

  std::vector<Piece> pending_;  // the first pieces, until the candidates are guessed
  std::int64_t pendingBase_ = 0;
  std::size_t pendingBytes_ = 0;
  bool pendingMasterOverhang_ = false;

  std::unique_ptr<ChangeModel> model_;
  std::unique_ptr<CombinationCount> count_;
  std::unique_ptr<SampleBatch> batch_;
  bool stopped_ = false;  // more than 1% of any possible base is left unexplained
  std::vector<double> first_, second_;
  std::vector<std::uint16_t> channelOf_;

  // The stretches of master frames that differ, for a pass at another offset; neighbours merge
  // when there are too many.
  std::vector<std::pair<std::int64_t, std::int64_t>> stretches_;
};

}  // namespace velmaris

#pragma once

// The diagnosis's pass over the comparison as it goes, seeing only the pieces that differ: from
// the first of them it guesses the candidate changes, and every later piece is counted against
// each combination of the candidates while it is still in memory.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "compare/DifferenceWatcher.h"
#include "diagnosis/ChangeEstimate.h"
#include "diagnosis/ChangeModel.h"
#include "diagnosis/Channels.h"
#include "diagnosis/CombinationCount.h"
#include "diagnosis/Finding.h"
#include "diagnosis/FrameStretches.h"

namespace velmaris {

// What the comparison showed the pass before the candidates were guessed, kept until they are.
struct KeptPiece {
  enum class Part { Compared, Overhang, LeadIn };
  Part part = Part::Compared;
  int file = 1;            // the file of an overhang or lead-in piece
  std::int64_t frame = 0;  // master frame, or the overhang's frame in its file
  std::size_t frames = 0;
  std::vector<std::uint8_t> first;   // the master's bytes, or the overhang's
  std::vector<std::uint8_t> second;  // the copy's bytes of a compared piece
  std::vector<double> firstValues;   // their values, as the comparison decoded them
  std::vector<double> secondValues;
};

// A piece's frames as the pass counts them: their bytes as compared and, where the count needs
// them, their values (side 1 the master's or the unmatched file's, side 2 the copy's).
struct PieceSamples {
  const std::uint8_t* first = nullptr;
  const std::uint8_t* second = nullptr;
  std::size_t frames = 0;
  std::function<const double*(int side)> values;
};

// Samples that the comparison counted as making the pair different.
std::int64_t CountedBase(const ComparisonResult& comparison);

class ComparedPass final : public PieceConsumer {
 public:
  // `masterFrames` and `copyFrames` bound the base from above, for the early stop.
  ComparedPass(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames,
               std::size_t batchSamples);
  ~ComparedPass() override;

  void Piece(const ComparedPiece& piece) override;

  // After the comparison of a pair that differs: the findings where the pair as compared settles
  // them (empty where nothing differed that could be explained); nothing where a pass at another
  // offset has to look.
  std::optional<std::vector<Finding>> Finish(const ComparisonResult& comparison, const WatchedFiles& files);

  ChangeSet Applicable() const { return applicable_; }
  const std::vector<FrameStretch>& Stretches() const { return stretches_.All(); }

 private:
  using Part = KeptPiece::Part;

  void Differing(const ComparedPiece& piece);
  void Keep(KeptPiece piece, std::int64_t baseSamples);
  EstimateFrames PendingFrames();
  void StartCounting();
  void Unmatched(Part part, const ComparedPiece& piece);
  void Fill(CombinationCount& target, const KeptPiece& piece);
  void FillCompared(CombinationCount& target, const PieceSamples& piece);
  void FillUnmatched(CombinationCount& target, Part part, int fileNumber, const PieceSamples& piece);
  void CheckProgress();

  const SampleFormat format_;
  const std::size_t channels_;
  const std::size_t sampleBytes_;
  // No base holds more than the longer file's samples, and the lead-in samples, which the
  // comparison meets first.
  const std::int64_t upperBase_;
  std::int64_t leadInBase_ = 0;
  ChangeSet applicable_;

  std::vector<KeptPiece> pending_;  // the first pieces, until the candidates are guessed
  std::int64_t pendingBase_ = 0;
  std::size_t pendingBytes_ = 0;
  bool pendingMasterOverhang_ = false;

  std::unique_ptr<ChangeModel> model_;
  std::unique_ptr<CombinationCount> count_;
  SampleBatch batch_;
  bool stopped_ = false;  // more than 1% of any possible base is left unexplained
  diagnosis::ChannelTable channelOf_;
  FrameStretches stretches_;
};

}  // namespace velmaris

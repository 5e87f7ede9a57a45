#include "compare/CompareData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "compare/CompareKernel.h"
#include "compare/FrameReader.h"
#include "compare/RunTracker.h"
#include "compare/SampleDistance.h"
#include "compare/ValueFormat.h"
#include "core/SampleCodec.h"

namespace velmaris {

namespace {

// Mismatches and the extras that come with them. Frame indices are counted in the master's
// data from its first byte of samples.
class Tally {
 public:
  // `runs` and `consumer`, where given, are handed every piece that differs; a consumer that asks
  // for them the equal ones too.
  Tally(const SampleFormat& format, const StepScale& scale, RunTracker* runs, PieceConsumer* consumer)
      : format_(format),
        scale_(scale),
        width_(format.SampleBytes()),
        channels_(static_cast<std::size_t>(format.channels)),
        stereo16_(IsStereo16(format)),
        perChannel_(channels_, 0),
        runs_(runs),
        consumer_(consumer),
        everyPiece_(consumer && consumer->WantsEveryPiece()),
        piece_(format) {}

  // The copy's frame that stands at master frame 0 as the pair is aligned.
  void AlignCopy(std::int64_t copyShift) { copyShift_ = copyShift; }
  ComparedPiece& Piece() { return piece_; }
  PieceConsumer* Consumer() const { return consumer_; }
  bool EveryPiece() const { return everyPiece_; }

  // `count` frames of each file, side by side. An equal piece goes on only where `handEqual`.
  void AddFrames(const std::uint8_t* a, const std::uint8_t* b, std::size_t count, std::int64_t frameIndex,
                 bool handEqual = true) {
    const std::size_t bytes = count * channels_ * width_;
    const bool equal = std::memcmp(a, b, bytes) == 0;
    if (equal && !(everyPiece_ && handEqual)) return;
    piece_.SetCompared(a, b, count, !equal, frameIndex, frameIndex + copyShift_);
    if (consumer_) consumer_->Piece(piece_);
    if (equal) return;
    if (stereo16_ && count == kFramesPerBlock) return AddStereo16Block(a, b, frameIndex);
    if (runs_) runs_->Differences(piece_);
    for (std::size_t frame = 0; frame < count; ++frame) {
      bool differs = false;
      for (std::size_t channel = 0; channel < channels_; ++channel) {
        const std::size_t at = (frame * channels_ + channel) * width_;
        if (std::memcmp(a + at, b + at, width_) == 0) continue;
        differs = true;
        ++perChannel_[channel];
        largest_.Add(a + at, b + at, format_);
      }
      if (differs && first_ < 0) first_ = frameIndex + static_cast<std::int64_t>(frame);
    }
  }

  // The counts and distances into the result.
  void WriteCounts(ComparisonResult& result) const {
    result.channels = format_.channels;
    result.mismatchesPerChannel = perChannel_;
    result.mismatches = 0;
    for (const std::int64_t count : perChannel_) result.mismatches += count;
    if (channels_ == 2) {
      result.mismatchesLeft = perChannel_[0];
      result.mismatchesRight = perChannel_[1];
    }
    result.largestDifference = scale_.StepsCovering(largest_, result.mismatches > 0);
    result.floatSamples = format_.type == SampleType::Float && scale_.floatBits == 0;
    result.largestFloatDifference = largest_.value;
    result.nonFiniteDifferences = largest_.nonFinite;
    if (first_ >= 0) result.firstDifferenceFrame = first_;
  }

 private:
  // Most blocks of a good copy are equal and never get here; a block that differs everywhere,
  // as two unrelated files do, needs no count per channel.
  void AddStereo16Block(const std::uint8_t* a, const std::uint8_t* b, std::int64_t frameIndex) {
    const std::int32_t differing = CountDifferences(a, b);
    const std::int32_t left = differing == static_cast<std::int32_t>(kSamplesPerBlock)
                                  ? static_cast<std::int32_t>(kFramesPerBlock)
                                  : CountLeftDifferences(a, b);
    perChannel_[0] += left;
    perChannel_[1] += differing - left;
    const std::int32_t largest = LargestDifference(a, b);
    largest_.steps = std::max<std::int64_t>(largest_.steps, largest);
    if (first_ < 0) first_ = frameIndex + FirstDifference(a, b) / 2;
    if (runs_) runs_->Stereo16Block(piece_, differing, largest);
  }

  SampleFormat format_;
  StepScale scale_;
  std::size_t width_;
  std::size_t channels_;
  bool stereo16_;
  std::vector<std::int64_t> perChannel_;
  LargestDistance largest_;
  std::int64_t first_ = -1;
  RunTracker* runs_;
  PieceConsumer* consumer_;
  bool everyPiece_;
  std::int64_t copyShift_ = 0;
  ComparedPiece piece_;
};

// Samples of `count` frames that are not silent.
std::int64_t NonSilentSamples(const std::uint8_t* frames, std::size_t count, const SampleFormat& format) {
  const std::size_t width = format.SampleBytes();
  const std::size_t samples = count * static_cast<std::size_t>(format.channels);
  if (IsStereo16(format) && count == kFramesPerBlock) return CountNonZero(frames);
  return SoundSamples(frames, samples, width, SilenceOf(format));
}

// A read that failed in either file left filler behind what it delivered, and ended the file.
bool EitherFailed(const FrameReader& a, const FrameReader& b) {
  return !a.ReadError().empty() || !b.ReadError().empty();
}

// The frames of a block that both files delivered whole, each since the frame it stood at before.
std::int64_t HeldFrames(const FrameReader& a, std::int64_t beforeA, const FrameReader& b, std::int64_t beforeB) {
  return std::clamp<std::int64_t>(std::min(a.NextFrame() - beforeA, b.NextFrame() - beforeB), 0, kBlockFrames);
}

// The frames of `planned` that a scan from frame `before` on took: all, or the ones read before a
// read failed; the frames behind it are unread, and uncounted.
std::int64_t ScannedFrames(const FrameReader& reader, std::int64_t before, std::int64_t planned) {
  return reader.ReadError().empty() ? planned : reader.NextFrame() - before;
}

// How distances are told: in the format's own steps, or in those of the coarser format of a
// pair compared by value.
StepScale ScaleOf(const SampleFormat& format, const PerFile<CompareInput>& input) {
  return StepScaleOf(format, input(1).stored, input(2).stored);
}

// The progress window's percentage of the overlap compared: one percent more for each hundredth
// of its frames, shown as it is reached.
class PercentShown {
 public:
  PercentShown(Progress& progress, std::int64_t frames) : progress_(progress), step_(frames / 100) {}

  void Compared(std::int64_t frames) {
    count_ += frames;
    if (count_ < step_) return;
    ++percent_;
    count_ -= step_;
    progress_.Update(std::to_string(percent_) + " %");
  }

 private:
  Progress& progress_;
  std::int64_t step_;
  std::int64_t count_ = 0;
  std::int64_t percent_ = 0;
};

// One comparison of a pair, in the order of its steps: where each file starts, the first
// frames that hold sound, the overlap, the longer file's overhang, the result.
class DataComparison {
 public:
  DataComparison(Host& host, ComparisonLines& lines, const SampleFormat& format,
                 const PerFile<CompareInput>& input, const AnalysisOptions& options, const CompareStart& start,
                 PieceConsumer* consumer)
      : host_(host),
        lines_(lines),
        format_(format),
        frameBytes_(format.FrameBytes()),
        blockBytes_(frameBytes_ * kFramesPerBlock),
        input_(input),
        reader1_(*input(1).file, input(1).file->Position(), input(1).frames, format, input(1).stored),
        reader2_(*input(2).file, input(2).file->Position(), input(2).frames, format, input(2).stored),
        start_(start),
        scale_(ScaleOf(format, input)),
        runs_(options.runs ? std::optional<RunTracker>(std::in_place, format, scale_) : std::nullopt),
        tally_(format, scale_, runs_ ? &*runs_ : nullptr, consumer),
        scratch1_(blockBytes_),
        scratch2_(blockBytes_) {}

  ComparisonResult Compare() {
    lines_.Started();
    result_.firstNonZero = start_.firstNonZero;
    for (int n = 1; n <= 2; ++n) StartFile(n);
    tally_.AlignCopy(result_.startFrame(2) - result_.startFrame(1));

    host_.RepaintMain();
    Progress& progress = host_.ProgressWindow();
    progress.Show("0 %");

    result_.longerFile = remaining_(1) > remaining_(2) ? 1 : 2;
    // Frame indices below are those of the master's data, which starts with its skipped zeros.
    const std::int64_t overlapIndex = CompareFirstFrames();
    const std::int64_t framesCompared = CompareOverlap(overlapIndex, progress);
    ScanOverhang(overlapIndex, framesCompared);

    progress.Hide();

    FillResult(framesCompared);
    result_.seconds = lines_.Finished(result_);
    return result_;
  }

 private:
  // Positions file `n` at its first compared frame: behind its leading silence, whose first
  // frame with sound is kept for CompareFirstFrames, or at the frame it was told to start at.
  void StartFile(int n) {
    const std::int64_t frames = std::clamp(input_(n).frames, -kFrameLimit, kFrameLimit);
    if (!start_.firstNonZero) {
      const std::int64_t startFrame = std::clamp<std::int64_t>(start_.frame(n), 0, kFrameLimit);
      result_.startFrame(n) = startFrame;
      result_.unmatchedLeading(n) = ScanSound(n, startFrame, std::nullopt, 0);
      remaining_(n) = frames - startFrame;
      lines_.FileStarts(n, result_, format_);
      return;
    }
    std::int64_t reads = 0;
    firstFrame_(n) = SkipLeadingSilence(Reader(n), reads);
    remaining_(n) = frames - reads;
    // One less than the reads made; a file already at its end makes no read and has no zeros.
    result_.leadingZeroFrames(n) = std::max<std::int64_t>(reads - 1, 0);
    result_.startFrame(n) = result_.leadingZeroFrames(n);
    result_.silentToEnd(n) = Reader(n).Eof() && Silent(firstFrame_(n).data()) && result_.leadingZeroFrames(n) > 0;
    lines_.FileStarts(n, result_, format_);
  }

  // The first non-zero frames are compared apart, and the loops go on behind them. Returns the
  // master's frame index at which the overlap begins.
  std::int64_t CompareFirstFrames() {
    std::int64_t index = result_.startFrame(1);
    if (!start_.firstNonZero) return index;
    // A read that failed before a file's first sound left filler there: nothing to compare.
    if (EitherFailed(reader1_, reader2_)) return index + 1;
    result_.firstFramesCompared = !Silent(firstFrame_(1).data()) && !Silent(firstFrame_(2).data());
    result_.firstFramesCounted = !Silent(firstFrame_(1).data()) || !Silent(firstFrame_(2).data());
    // Two silent first frames are no compared frame: an equal pair of them goes on to no one.
    tally_.AddFrames(firstFrame_(1).data(), firstFrame_(2).data(), 1, index++, result_.firstFramesCounted);
    return index;
  }

  // Compares as much of both files as the shorter one holds, from master frame `firstIndex` on:
  // in whole blocks, then frame by frame. Returns the frames compared.
  std::int64_t CompareOverlap(std::int64_t firstIndex, Progress& progress) {
    const std::int64_t shorterFrames = remaining_(result_.longerFile == 1 ? 2 : 1);
    const std::int64_t blockFrames = CompareBlocks(firstIndex, shorterFrames, progress);
    return blockFrames + CompareFrames(firstIndex + blockFrames, shorterFrames - blockFrames);
  }

  std::int64_t CompareBlocks(std::int64_t firstIndex, std::int64_t shorterFrames, Progress& progress) {
    PercentShown shown(progress, shorterFrames);
    std::int64_t framesCompared = 0;
    while (!reader1_.Eof() && !reader2_.Eof() && shorterFrames >= kBlockFrames) {
      const std::int64_t before1 = reader1_.NextFrame();
      const std::int64_t before2 = reader2_.NextFrame();
      const std::uint8_t* block1 = reader1_.ViewOn(kFramesPerBlock, scratch1_.data());
      const std::uint8_t* block2 = reader2_.ViewOn(kFramesPerBlock, scratch2_.data());
      if (EitherFailed(reader1_, reader2_)) {
        // Behind a failed read the block holds filler: only the frames both files delivered count.
        const std::int64_t held = HeldFrames(reader1_, before1, reader2_, before2);
        if (held > 0)
          tally_.AddFrames(block1, block2, static_cast<std::size_t>(held), firstIndex + framesCompared);
        return framesCompared + held;
      }
      tally_.AddFrames(block1, block2, kFramesPerBlock, firstIndex + framesCompared);
      framesCompared += kBlockFrames;
      shorterFrames -= kBlockFrames;
      shown.Compared(kBlockFrames);
    }
    return framesCompared;
  }

  std::int64_t CompareFrames(std::int64_t firstIndex, std::int64_t shorterFrames) {
    std::vector<std::uint8_t> frame1(frameBytes_);
    std::vector<std::uint8_t> frame2(frameBytes_);
    std::int64_t framesCompared = 0;
    while (!reader1_.Eof() && !reader2_.Eof() && shorterFrames >= 1) {
      reader1_.ReadOn(frame1.data(), 1);
      reader2_.ReadOn(frame2.data(), 1);
      if (EitherFailed(reader1_, reader2_)) break;  // the frame a read failed in is filler
      tally_.AddFrames(frame1.data(), frame2.data(), 1, firstIndex + framesCompared);
      ++framesCompared;
      --shorterFrames;
    }
    return framesCompared;
  }

  // The longer file's frames behind the compared part, which begins at master frame `overlapIndex`.
  void ScanOverhang(std::int64_t overlapIndex, std::int64_t framesCompared) {
    if (EitherFailed(reader1_, reader2_)) return;  // the files' ends are unknown: no overhang
    // Negative where the skip's read past the end, or a header promising fewer frames than were
    // read, took the count below zero; a part of negative length is an empty one.
    const std::int64_t trailingFrames = std::max<std::int64_t>(remaining_(result_.longerFile) - framesCompared, 0);
    // The longer file's own frame behind its compared part.
    const std::int64_t overhangFrame =
        result_.startFrame(result_.longerFile) + (start_.firstNonZero ? 1 : 0) + framesCompared;
    const std::int64_t before = Reader(result_.longerFile).NextFrame();
    result_.trailingNonZero =
        ScanSound(result_.longerFile, trailingFrames, overlapIndex + framesCompared, overhangFrame);
    result_.trailingSamples = format_.channels * ScannedFrames(Reader(result_.longerFile), before, trailingFrames);
  }

  void FillResult(std::int64_t framesCompared) {
    for (int n = 1; n <= 2; ++n) {
      result_.readError(n) = Reader(n).ReadError();
      result_.readErrorKind(n) = Reader(n).ReadErrorKind();
      if (!result_.readError(n).empty()) result_.failedFrame(n) = Reader(n).NextFrame();
    }
    tally_.WriteCounts(result_);
    if (runs_) RunsInto(result_);
    result_.framesCompared = framesCompared;
    result_.samplesCompared = format_.channels * framesCompared;
    if (framesCompared > 0) {
      result_.mismatchRatio =
          static_cast<double>(result_.mismatches) / format_.channels / static_cast<double>(framesCompared);
    }
  }

  FrameReader& Reader(int n) { return n == 1 ? reader1_ : reader2_; }

  bool Silent(const std::uint8_t* frame) const { return IsSilent(frame, frameBytes_, SilenceOf(format_)); }

  // Reads up to the first frame that holds sound and returns it; `reads` counts every read made,
  // including the one that brings that frame and one that runs past the end.
  std::vector<std::uint8_t> SkipLeadingSilence(FrameReader& reader, std::int64_t& reads) {
    std::vector<std::uint8_t> frame(frameBytes_, SilenceByte(format_));
    reads = 0;
    while (!reader.Eof() && Silent(frame.data())) {
      // Silent frames that the file holds whole are each one read of a silent frame; taking them
      // in bulk keeps a long silence from costing a call per frame.
      reads += reader.SkipSilent();
      reader.ReadOn(frame.data(), 1);
      ++reads;
    }
    return frame;
  }

  // Samples of the next frames that are not silent: the longer file's overhang behind the compared
  // part, or a lead-in in front of it. A block read is worth the same as its frame reads: the
  // loop would stop at the first one past the end, and the filler such a read leaves counts for
  // nothing.
  // The overhang's frames, from `overhangIndex` on, are numbered on from the compared part, past
  // the master's end where the copy is the longer file; a lead-in makes no run. The pieces number
  // them in their own file, from `fileFrame` on.
  std::int64_t ScanSound(int fileNumber, std::int64_t remainingFrames, std::optional<std::int64_t> overhangIndex,
                         std::int64_t fileFrame) {
    FrameReader& reader = Reader(fileNumber);
    std::int64_t sound = 0;
    RunTracker* runs = runs_ && overhangIndex ? &*runs_ : nullptr;
    PieceConsumer* consumer = tally_.Consumer();
    ComparedPiece& piece = tally_.Piece();
    const PiecePart part = overhangIndex ? PiecePart::Overhang : PiecePart::LeadIn;
    const int other = fileNumber == 1 ? 2 : 1;
    const std::int64_t otherShift = AlignedStart(other) - AlignedStart(fileNumber);
    const auto scan = [&](const std::uint8_t* frames, std::size_t count) {
      const std::int64_t found = NonSilentSamples(frames, count, format_);
      if (found > 0 || tally_.EveryPiece()) {
        piece.SetAlone(part, fileNumber, frames, count, found > 0, fileFrame, fileFrame + otherShift);
        if (found > 0 && runs) runs->Overhang(piece);
        if (consumer) consumer->Piece(piece);
      }
      sound += found;
      fileFrame += static_cast<std::int64_t>(count);
    };
    while (!reader.Eof() && remainingFrames >= kBlockFrames) {
      scan(reader.ViewOn(kFramesPerBlock, scratch1_.data()), kFramesPerBlock);
      remainingFrames -= kBlockFrames;
    }
    std::vector<std::uint8_t> frame(frameBytes_);
    while (!reader.Eof() && remainingFrames > 0) {
      reader.ReadOn(frame.data(), 1);
      scan(frame.data(), 1);
      --remainingFrames;
    }
    return sound;
  }

  // File n's first compared frame: found by the skip, or as it was told to start.
  std::int64_t AlignedStart(int n) const {
    return start_.firstNonZero ? result_.startFrame(n) : std::clamp<std::int64_t>(start_.frame(n), 0, kFrameLimit);
  }

  void RunsInto(ComparisonResult& result) {
    runs_->Finish();
    result.runsTracked = true;
    result.runs = runs_->Runs();
    result.runCount = runs_->Count();
    result.lastDifferenceFrame = runs_->LastDifferenceFrame();
  }

  Host& host_;
  ComparisonLines& lines_;
  const SampleFormat format_;
  const std::size_t frameBytes_;
  const std::size_t blockBytes_;
  const PerFile<CompareInput>& input_;
  FrameReader reader1_;
  FrameReader reader2_;
  const CompareStart start_;
  const StepScale scale_;
  std::optional<RunTracker> runs_;
  Tally tally_;
  std::vector<std::uint8_t> scratch1_;
  std::vector<std::uint8_t> scratch2_;
  PerFile<std::int64_t> remaining_;  // frames from each file's first compared frame to its end
  PerFile<std::vector<std::uint8_t>> firstFrame_;
  ComparisonResult result_;
};

}  // namespace

ComparisonResult CompareData(Host& host, ComparisonLines& lines, const SampleFormat& format,
                             const PerFile<CompareInput>& input, const AnalysisOptions& options,
                             const CompareStart& start, PieceConsumer* consumer) {
  return DataComparison(host, lines, format, input, options, start, consumer).Compare();
}

}  // namespace velmaris

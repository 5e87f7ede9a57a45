#pragma once

// Finds the runs of differing frames in what the comparison hands it: only blocks that differ
// (and overhang blocks that hold sound) ever get here, so equal blocks cost nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "compare/SampleRun.h"
#include "compare/ValueFormat.h"
#include "core/SampleCodec.h"
#include "input/DataLayout.h"

namespace velmaris {

class RunTracker {
 public:
  // Largest distances are told by `scale`, in steps of the coarser format of a pair compared by value.
  explicit RunTracker(const SampleFormat& format, const StepScale& scale = {});

  // `count` frames of each file, side by side, the first of them at `frameIndex`.
  void Differences(const std::uint8_t* a, const std::uint8_t* b, std::size_t count, std::int64_t frameIndex);
  // A 16-bit stereo block of each file that differs, with what the comparison's kernels found:
  // the samples that differ and the largest distance, both over the whole block.
  void Stereo16Block(const std::uint8_t* a, const std::uint8_t* b, std::int64_t frameIndex, std::int32_t differing,
                     std::int32_t largest);
  // `count` frames of the longer file's overhang: each sample that is not silent is a difference.
  void Overhang(const std::uint8_t* frames, std::size_t count, std::int64_t frameIndex);

  // Ends the open run. The first kRunsKept runs, in frame order.
  void Finish();
  const std::vector<SampleRun>& Runs() const { return kept_; }
  std::int64_t Count() const { return count_; }
  // The last frame of the compared part holding a differing sample.
  std::optional<std::int64_t> LastDifferenceFrame() const { return lastDifference_; }

 private:
  // `bStep` is 0 where b is one frame that every frame of a is held against.
  void Scan(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::size_t bStep, std::size_t count,
            std::int64_t frameIndex);
  template <std::size_t kWidth>
  void ScanFrames(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::size_t bStep, std::size_t count,
                  std::int64_t frameIndex);
  void ScanStereo16Block(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::int64_t frameIndex,
                         std::int32_t blockLargest);

  // Frames of one kind that follow the open run directly extend it.
  void Add(SampleRun piece) {
    if (!scale_.Identity()) piece.largest = scale_.Steps({piece.largest, piece.largestFloat, 0}, true);
    if (open_ && piece.kind == current_.kind && piece.startFrame == current_.endFrame + 1) {
      current_.endFrame = piece.endFrame;
      current_.channels |= piece.channels;
      current_.largest = current_.largest > piece.largest ? current_.largest : piece.largest;
      current_.largestFloat =
          current_.largestFloat > piece.largestFloat ? current_.largestFloat : piece.largestFloat;
      current_.nonFinite = current_.nonFinite || piece.nonFinite;
    } else {
      Close();
      current_ = piece;
      open_ = true;
      ++count_;
    }
    if (piece.kind == RunKind::Difference) lastDifference_ = piece.endFrame;
  }

  void Close() {
    if (open_ && kept_.size() < kRunsKept) kept_.push_back(current_);
    open_ = false;
  }

  SampleFormat format_;
  StepScale scale_;
  std::size_t width_;
  std::size_t channels_;
  std::size_t frameBytes_;
  bool stereo16_;
  std::vector<std::uint8_t> silence_;  // one silent frame
  SilenceRule silenceRule_;            // which samples of an overhang are silent
  SampleRun current_;
  bool open_ = false;
  std::vector<SampleRun> kept_;
  std::int64_t count_ = 0;
  std::optional<std::int64_t> lastDifference_;
};

}  // namespace velmaris

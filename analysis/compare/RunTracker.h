#pragma once

// Finds the runs of differing frames in what the comparison hands it, and the stretches of sound
// in the overhang: only pieces that differ (and overhang pieces that hold sound) ever get here,
// so equal blocks cost nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "compare/ComparedPiece.h"
#include "compare/SampleRun.h"
#include "compare/ValueFormat.h"
#include "core/SampleCodec.h"
#include "input/DataLayout.h"

namespace velmaris {

class RunTracker {
 public:
  // Largest distances are told by `scale`, in steps of the coarser format of a pair compared by value.
  explicit RunTracker(const SampleFormat& format, const StepScale& scale = {});

  // A compared piece that differs.
  void Differences(const ComparedPiece& piece);
  // A compared 16-bit stereo block that differs, with what the comparison's kernels found: the
  // samples that differ and the largest distance, both over the whole block.
  void Stereo16Block(const ComparedPiece& piece, std::int32_t differing, std::int32_t largest);
  // A piece of the longer file's overhang: each sample that is not silent is a difference.
  void Overhang(const ComparedPiece& piece);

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
  void Add(SampleRun stretch) {
    if (!scale_.Identity())
      stretch.largest = scale_.StepsCovering({stretch.largest, stretch.largestFloat, 0}, true);
    if (open_ && stretch.kind == current_.kind && stretch.startFrame == current_.endFrame + 1) {
      current_.endFrame = stretch.endFrame;
      current_.channels |= stretch.channels;
      current_.largest = current_.largest > stretch.largest ? current_.largest : stretch.largest;
      current_.largestFloat =
          current_.largestFloat > stretch.largestFloat ? current_.largestFloat : stretch.largestFloat;
      current_.nonFinite = current_.nonFinite || stretch.nonFinite;
    } else {
      Close();
      current_ = stretch;
      open_ = true;
      ++count_;
    }
    if (stretch.kind == RunKind::Difference) lastDifference_ = stretch.endFrame;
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

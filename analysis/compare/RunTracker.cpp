#include "compare/RunTracker.h"

#include <cstring>

#include "compare/CompareKernel.h"
#include "compare/SampleDistance.h"
#include "core/SampleCodec.h"

namespace velmaris {

namespace {

// The silence of 16-bit samples, to hold an overhang block against.
constexpr std::uint8_t kSilentBlock[kBytesPerBlock] = {};

}  // namespace

RunTracker::RunTracker(const SampleFormat& format, const StepScale& scale)
    : format_(format),
      scale_(scale),
      width_(format.SampleBytes()),
      channels_(static_cast<std::size_t>(format.channels)),
      frameBytes_(format.FrameBytes()),
      stereo16_(IsStereo16(format)),
      silence_(frameBytes_, SilenceByte(format)),
      silenceRule_(SilenceOf(format)) {}

void RunTracker::Differences(const ComparedPiece& piece) {
  Scan(RunKind::Difference, piece.Bytes(1), piece.Bytes(2), frameBytes_, piece.Frames(), piece.Frame(1));
}

void RunTracker::Stereo16Block(const ComparedPiece& piece, std::int32_t differing, std::int32_t largest) {
  const std::int64_t frameIndex = piece.Frame(1);
  // Every sample differs, as in two unrelated files: one run over the whole block, for free.
  if (differing == static_cast<std::int32_t>(kSamplesPerBlock)) {
    SampleRun stretch{RunKind::Difference, frameIndex, frameIndex + kBlockFrames - 1, 0b11};
    stretch.largest = largest;
    return Add(stretch);
  }
  ScanStereo16Block(RunKind::Difference, piece.Bytes(1), piece.Bytes(2), frameIndex, largest);
}

// The overhang's frames stand on the master's axis, past its end where the copy is the longer file.
void RunTracker::Overhang(const ComparedPiece& piece) {
  const std::uint8_t* frames = piece.Bytes(piece.File());
  if (stereo16_ && piece.Frames() == kFramesPerBlock) {
    return ScanStereo16Block(RunKind::Sound, frames, kSilentBlock, piece.Frame(1),
                             LargestDifference(frames, kSilentBlock));
  }
  Scan(RunKind::Sound, frames, silence_.data(), 0, piece.Frames(), piece.Frame(1));
}

void RunTracker::Finish() { Close(); }

void RunTracker::Scan(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::size_t bStep,
                      std::size_t count, std::int64_t frameIndex) {
  // A compile-time width turns each sample's comparison into one load and compare.
  switch (width_) {
    case 1: return ScanFrames<1>(kind, a, b, bStep, count, frameIndex);
    case 2: return ScanFrames<2>(kind, a, b, bStep, count, frameIndex);
    case 3: return ScanFrames<3>(kind, a, b, bStep, count, frameIndex);
    case 4: return ScanFrames<4>(kind, a, b, bStep, count, frameIndex);
    default: return ScanFrames<8>(kind, a, b, bStep, count, frameIndex);
  }
}

template <std::size_t kWidth>
void RunTracker::ScanFrames(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::size_t bStep,
                            std::size_t count, std::int64_t frameIndex) {
  for (std::size_t frame = 0; frame < count; ++frame, a += frameBytes_, b += bStep) {
    SampleRun stretch{kind, frameIndex + static_cast<std::int64_t>(frame), 0, 0};
    LargestDistance largest;
    for (std::size_t channel = 0; channel < channels_; ++channel) {
      const std::size_t at = channel * kWidth;
      if (std::memcmp(a + at, b + at, kWidth) == 0) continue;
      // A float's -0.0 is silent, though its bits are not those of the silent frame.
      if (kind == RunKind::Sound && IsSilent(a + at, kWidth, silenceRule_)) continue;
      stretch.channels |= std::uint64_t{1} << channel;
      largest.Add(a + at, b + at, format_);
    }
    if (stretch.channels == 0) continue;
    stretch.endFrame = stretch.startFrame;
    stretch.largest = largest.steps;
    stretch.largestFloat = largest.value;
    stretch.nonFinite = largest.nonFinite > 0;
    Add(stretch);
  }
}

namespace {

constexpr std::uint64_t kLowBytes = 0x0101010101010101ull;

// Whether one of the 8 bytes is 0.
bool HasZeroByte(std::uint64_t word) { return ((word - kLowBytes) & ~word & (kLowBytes << 7)) != 0; }

std::uint8_t OrOfBytes(std::uint64_t word) {
  word |= word >> 32;
  word |= word >> 16;
  word |= word >> 8;
  return static_cast<std::uint8_t>(word);
}

}  // namespace

// One mask per frame, looked at 8 frames at a time: 8 equal frames or 8 differing ones are one
// step, so a block costs little whether it holds one short burst or differs throughout.
void RunTracker::ScanStereo16Block(RunKind kind, const std::uint8_t* a, const std::uint8_t* b,
                                   std::int64_t frameIndex, std::int32_t blockLargest) {
  std::uint8_t masks[kFramesPerBlock];
  FrameDifferenceMasks(a, b, masks);
  std::size_t start = kFramesPerBlock;  // of the stretch being walked; kFramesPerBlock for none
  std::uint8_t channels = 0;
  const auto endStretch = [&](std::size_t end) {
    SampleRun stretch{kind, frameIndex + static_cast<std::int64_t>(start),
                      frameIndex + static_cast<std::int64_t>(end) - 1, channels};
    stretch.largest = start == 0 && end == kFramesPerBlock ? blockLargest : LargestDifferenceIn(a, b, start, end);
    Add(stretch);
    start = kFramesPerBlock;
    channels = 0;
  };
  for (std::size_t word = 0; word < kFramesPerBlock; word += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, masks + word, sizeof eight);
    if (eight == 0) {
      if (start != kFramesPerBlock) endStretch(word);
      continue;
    }
    if (!HasZeroByte(eight)) {
      if (start == kFramesPerBlock) start = word;
      channels = static_cast<std::uint8_t>(channels | OrOfBytes(eight));
      continue;
    }
    for (std::size_t frame = word; frame < word + 8; ++frame) {
      if (masks[frame] == 0) {
        if (start != kFramesPerBlock) endStretch(frame);
        continue;
      }
      if (start == kFramesPerBlock) start = frame;
      channels = static_cast<std::uint8_t>(channels | masks[frame]);
    }
  }
  if (start != kFramesPerBlock) endStretch(kFramesPerBlock);
}

}  // namespace velmaris

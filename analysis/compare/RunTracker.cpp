#include "RunTracker.h"

#include <cmath>
#include <cstring>

#include "CompareKernel.h"
#include "SampleCodec.h"

namespace velmaris {

namespace {

// The silence of 16-bit samples, to hold an overhang block against.
constexpr std::uint8_t kSilentBlock[kBytesPerBlock] = {};

}  // namespace

RunTracker::RunTracker(const SampleFormat& format)
    : format_(format),
      width_(format.SampleBytes()),
      channels_(static_cast<std::size_t>(format.channels)),
      frameBytes_(format.FrameBytes()),
      stereo16_(format.channels == 2 && format.containerBits == 16 && format.type == SampleType::Int),
      silence_(frameBytes_, SilenceByte(format)) {}

void RunTracker::Differences(const std::uint8_t* a, const std::uint8_t* b, std::size_t count,
                             std::int64_t frameIndex) {
  Scan(RunKind::Difference, a, b, frameBytes_, count, frameIndex);
}

void RunTracker::Overhang(const std::uint8_t* frames, std::size_t count, std::int64_t frameIndex) {
  if (stereo16_ && count == kFramesPerBlock)
    return ScanStereo16Block(RunKind::Overhang, frames, kSilentBlock, frameIndex);
  Scan(RunKind::Overhang, frames, silence_.data(), 0, count, frameIndex);
}

void RunTracker::Finish() { Close(); }

void RunTracker::Scan(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::size_t bStep,
                      std::size_t count, std::int64_t frameIndex) {
  if (stereo16_ && count == kFramesPerBlock && bStep != 0) return ScanStereo16Block(kind, a, b, frameIndex);
  // A compile-time width turns each sample's comparison into one load and compare.
  switch (width_) {
    case 1: return ScanFrames<1>(kind, a, b, bStep, count, frameIndex);
    case 2: return ScanFrames<2>(kind, a, b, bStep, count, frameIndex);
    case 3: return ScanFrames<3>(kind, a, b, bStep, count, frameIndex);
    case 4: return ScanFrames<4>(kind, a, b, bStep, count, frameIndex);
    default: return ScanFrames<8>(kind, a, b, bStep, count, frameIndex);
  }
}

template <std::size_t Width>
void RunTracker::ScanFrames(RunKind kind, const std::uint8_t* a, const std::uint8_t* b, std::size_t bStep,
                            std::size_t count, std::int64_t frameIndex) {
  for (std::size_t frame = 0; frame < count; ++frame, a += frameBytes_, b += bStep) {
    SampleRun piece{kind, frameIndex + static_cast<std::int64_t>(frame), 0, 0};
    for (std::size_t channel = 0; channel < channels_; ++channel) {
      const std::size_t at = channel * Width;
      if (std::memcmp(a + at, b + at, Width) == 0) continue;
      piece.channels |= std::uint64_t{1} << channel;
      Distance(a + at, b + at, piece);
    }
    if (piece.channels == 0) continue;
    piece.endFrame = piece.startFrame;
    Add(piece);
  }
}

// Most differing blocks are damaged through and through or hold one short burst; either way the
// runs come from one mask per frame, and the largest distance from a kernel over each run.
void RunTracker::ScanStereo16Block(RunKind kind, const std::uint8_t* a, const std::uint8_t* b,
                                   std::int64_t frameIndex) {
  std::uint8_t masks[kFramesPerBlock];
  FrameDifferenceMasks(a, b, masks);
  std::size_t frame = 0;
  while (frame < kFramesPerBlock) {
    std::uint64_t eight;
    if (frame + 8 <= kFramesPerBlock && (std::memcpy(&eight, masks + frame, sizeof eight), eight == 0)) {
      frame += 8;
      continue;
    }
    if (masks[frame] == 0) {
      ++frame;
      continue;
    }
    const std::size_t start = frame;
    std::uint8_t channels = 0;
    for (; frame < kFramesPerBlock && masks[frame] != 0; ++frame) channels |= masks[frame];
    SampleRun piece{kind, frameIndex + static_cast<std::int64_t>(start),
                    frameIndex + static_cast<std::int64_t>(frame) - 1, channels};
    piece.largest = LargestDifferenceIn(a, b, start, frame);
    Add(piece);
  }
}

void RunTracker::Distance(const std::uint8_t* a, const std::uint8_t* b, SampleRun& piece) const {
  if (format_.type == SampleType::Float) {
    const double distance = std::fabs(FloatSample(a, format_) - FloatSample(b, format_));
    if (!std::isfinite(distance)) {
      piece.nonFinite = true;
    } else if (distance > piece.largestFloat) {
      piece.largestFloat = distance;
    }
    return;
  }
  const std::int64_t difference = IntegerSample(a, format_) - IntegerSample(b, format_);
  const std::int64_t distance = difference < 0 ? -difference : difference;
  if (distance > piece.largest) piece.largest = distance;
}

}  // namespace velmaris

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "CompareKernel.h"
#include "modAnalysis.h"

namespace velmaris {

namespace {

// A frame count from a header that is garbage can be anything; no real file holds more than
// 2^52 frames, and keeping counts below that keeps every sum and doubling far from overflow.
constexpr std::int64_t kFrameLimit = std::int64_t{1} << 52;

constexpr float kSecondsPerDay = 86400.0f;

struct Frame {
  std::int16_t left = 0;
  std::int16_t right = 0;
  bool IsZero() const { return left == 0 && right == 0; }
};

Frame ReadFrame(WavFile& file) {
  std::array<std::uint8_t, kBytesPerFrame> bytes{};
  file.ReadRecord(bytes.data(), bytes.size());
  return {DecodeSample(bytes.data()), DecodeSample(bytes.data() + 2)};
}

int NonZeroSamples(Frame frame) { return (frame.left != 0) + (frame.right != 0); }

// Mismatches and the extras that come with them. Frame indices are counted in the master's
// data from its first byte of samples.
class Tally {
 public:
  void AddFrames(Frame a, Frame b, std::int64_t frameIndex) {
    const int left = a.left != b.left;
    const int right = a.right != b.right;
    left_ += left;
    right_ += right;
    largest_ = std::max({largest_, Distance(a.left, b.left), Distance(a.right, b.right)});
    if ((left || right) && first_ < 0) first_ = frameIndex;
  }

  void AddBlocks(const std::uint8_t* a, const std::uint8_t* b, std::int64_t frameIndex) {
    // Most blocks of a good copy are equal: the quick count settles those, and only a block
    // that differs pays for the extras.
    const std::int32_t differing = CountDifferences(a, b);
    if (differing == 0) return;
    // A block that differs everywhere, as two unrelated files do, needs no count per channel.
    const std::int32_t left = differing == static_cast<std::int32_t>(kSamplesPerBlock)
                                  ? static_cast<std::int32_t>(kFramesPerBlock)
                                  : CountLeftDifferences(a, b);
    left_ += left;
    right_ += differing - left;
    largest_ = std::max(largest_, LargestDifference(a, b));
    if (first_ < 0) first_ = frameIndex + FirstDifference(a, b) / 2;
  }

  void Into(ComparisonResult& result) const {
    result.mismatchesLeft = left_;
    result.mismatchesRight = right_;
    result.mismatches = left_ + right_;
    result.largestDifference = largest_;
    if (first_ >= 0) result.firstDifferenceFrame = first_;
  }

 private:
  static std::int32_t Distance(std::int16_t a, std::int16_t b) { return std::abs(std::int32_t{a} - b); }

  std::int64_t left_ = 0;
  std::int64_t right_ = 0;
  std::int32_t largest_ = 0;
  std::int64_t first_ = -1;
};

// Reads up to the first non-zero frame and returns it; `reads` counts every read made,
// including the one that brings that frame and one that runs past the end.
Frame SkipLeadingZeros(WavFile& file, std::int64_t& reads) {
  Frame pair;
  reads = 0;
  while (!file.Eof() && pair.IsZero()) {
    // Zero frames that the file holds whole are each one read of a zero frame; taking them in
    // bulk keeps a long silence from costing a call per frame.
    reads += file.SkipZeroRecords(kBytesPerFrame);
    pair = ReadFrame(file);
    ++reads;
  }
  return pair;
}

// Non-zero samples in what the longer file holds behind the compared part. A block read is
// worth the same as its 1024 frame reads: the loop would stop at the first one past the end,
// and the zeros that such a read leaves count for nothing.
std::int64_t ScanTrailing(WavFile& file, std::int64_t remaining) {
  std::int64_t nonZero = 0;
  std::array<std::uint8_t, kBytesPerBlock> scratch{};
  while (!file.Eof() && remaining >= static_cast<std::int64_t>(kFramesPerBlock)) {
    nonZero += CountNonZero(file.ViewRecord(kBytesPerBlock, scratch.data()));
    remaining -= static_cast<std::int64_t>(kFramesPerBlock);
  }
  while (!file.Eof() && remaining > 0) {
    nonZero += NonZeroSamples(ReadFrame(file));
    --remaining;
  }
  return nonZero;
}

}  // namespace

ComparisonResult CompareSamples(AppState& state, Host& host, WavFile& file1, WavFile& file2) {
  ComparisonResult result;
  const float startTime = host.SecondsSinceMidnight();
  const std::string separator = host.DecimalSeparator();
  WavFile* files[2] = {&file1, &file2};
  auto file = [&](int n) -> WavFile& { return *files[n - 1]; };

  PerFile<std::int64_t> remainingFrames;
  PerFile<Frame> firstPair;
  for (int n = 1; n <= 2; ++n) {
    std::int64_t reads = 0;
    firstPair(n) = SkipLeadingZeros(file(n), reads);
    remainingFrames(n) = std::clamp(state.SampleFrames(n), -kFrameLimit, kFrameLimit) - reads;
    // One less than the reads made; a file already at its end makes no read and has no zeros.
    result.leadingZeroFrames(n) = std::max<std::int64_t>(reads - 1, 0);
    AppendLine(host, state,
               "File " + IntToText(n) + " starts with " + IntToText(result.leadingZeroFrames(n)) +
                   " pairs of zero samples");
  }

  host.RepaintMain();
  host.LoadProgress();
  host.ShowProgress();
  host.SetProgressText("0 %");
  host.RepaintProgress();
  std::int64_t percent = 0;

  result.longerFile = remainingFrames(1) > remainingFrames(2) ? 1 : 2;
  std::int64_t shorterFrames = remainingFrames(result.longerFile == 1 ? 2 : 1);
  const std::int64_t progressStep = shorterFrames / 100;

  // Frame indices below are those of the master's data, which starts with its skipped zeros.
  const std::int64_t firstIndex = result.leadingZeroFrames(1);
  Tally tally;
  tally.AddFrames(firstPair(1), firstPair(2), firstIndex);
  result.firstFramesCompared = !firstPair(1).IsZero() && !firstPair(2).IsZero();
  std::int64_t framesCompared = 0;
  std::int64_t progressCount = 0;

  constexpr auto kBlockFrames = static_cast<std::int64_t>(kFramesPerBlock);
  std::array<std::uint8_t, kBytesPerBlock> scratch1{};
  std::array<std::uint8_t, kBytesPerBlock> scratch2{};
  while (!file1.Eof() && !file2.Eof() && shorterFrames >= kBlockFrames) {
    const std::uint8_t* block1 = file1.ViewRecord(kBytesPerBlock, scratch1.data());
    const std::uint8_t* block2 = file2.ViewRecord(kBytesPerBlock, scratch2.data());
    tally.AddBlocks(block1, block2, firstIndex + 1 + framesCompared);
    framesCompared += kBlockFrames;
    progressCount += kBlockFrames;
    shorterFrames -= kBlockFrames;
    if (progressCount >= progressStep) {
      ++percent;
      progressCount -= progressStep;
      host.SetProgressText(IntToText(percent) + " %");
      host.RepaintProgress();
    }
  }

  while (!file1.Eof() && !file2.Eof() && shorterFrames >= 1) {
    const Frame a = ReadFrame(file1);
    const Frame b = ReadFrame(file2);
    tally.AddFrames(a, b, firstIndex + 1 + framesCompared);
    ++framesCompared;
    --shorterFrames;
  }

  // Negative where the skip's read past the end, or a header promising fewer frames than were
  // read, took the count below zero; a part of negative length is an empty one.
  const std::int64_t trailingFrames = std::max<std::int64_t>(remainingFrames(result.longerFile) - framesCompared, 0);
  result.trailingNonZero = ScanTrailing(file(result.longerFile), trailingFrames);
  result.trailingSamples = 2 * trailingFrames;

  host.HideProgress();

  tally.Into(result);
  result.samplesCompared = 2 * framesCompared;
  if (framesCompared > 0) {
    result.mismatchRatio = static_cast<double>(result.mismatches) / 2 / static_cast<double>(framesCompared);
  }

  for (int n = 1; n <= 2; ++n) {
    result.readError(n) = file(n).ReadError();
    if (!result.readError(n).empty()) {
      AppendLine(host, state, "Error in File " + IntToText(n) + " (read error): " + result.readError(n));
    }
  }
  AppendLine(host, state, IntToText(result.samplesCompared) + " samples compared.");
  const std::string ratio = result.mismatchRatio
                                ? FormatValue(*result.mismatchRatio, Pattern::Percent, separator)
                                : std::string("ratio undefined");
  AppendLine(host, state, IntToText(result.mismatches) + " of them are not identical (" + ratio + ")!");
  AppendLine(host, state,
             "Longer files contains " + IntToText(result.trailingNonZero) + " out of " +
                 IntToText(result.trailingSamples) + " Non-Zero-Samples at end!");

  float elapsed = host.SecondsSinceMidnight() - startTime;
  // The clock starts again from 0 at midnight.
  if (elapsed < 0) elapsed += kSecondsPerDay;
  result.seconds = elapsed;
  AppendLine(host, state, "Calculation time = " + FormatValue(elapsed, Pattern::ElapsedTime, separator) + " sec.");
  return result;
}

}  // namespace velmaris

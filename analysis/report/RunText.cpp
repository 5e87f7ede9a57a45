/*
 * Writes runs of differing frames as text lines, with positions as frame numbers, as clock time
 * and, at the CD rate, as CD positions. RunLines calls RunLine for each kept run, which puts the
 * time, position and peak helpers together. All divisions are of integers, so positions round down
 * and never point past the frame they name.
 */
#include "report/RunText.h"

#include <cmath>
#include <cstdio>

#include "report/ReportText.h"

namespace velmaris {

namespace {

constexpr std::int64_t kCdRate = 44100;
// 44100 / 75 = 588, so the three constants must stay in step.
constexpr std::int64_t kFramesPerCdFrame = 588;  // 75 CD frames a second
constexpr std::int64_t kCdFramesPerSecond = 75;

std::string TwoDigits(std::int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
  return text;
}

// Integer and float runs keep their peak in separate fields, so the flag must match the samples
// that were compared.
std::string LargestText(const SampleRun& run, bool floatSamples) {
  if (!floatSamples) return IntToText(run.largest);
  return run.nonFinite ? "not finite" : ShortestText(run.largestFloat);
}

}  // namespace

std::string RunTimeText(std::int64_t frame, std::int64_t rate) {
  if (rate <= 0 || frame < 0) return "-";
  // Apart, so that frame x 10^6 never has to fit 64 bits.
  const std::int64_t seconds = frame / rate;
  // The remainder is below the rate, so the result stays under 1000000 and fits six digits.
  const std::int64_t micro = frame % rate * 1000000 / rate;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%06d", static_cast<int>(micro));
  return IntToText(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60) + "." +
         fraction;
}

std::string CdPositionText(std::int64_t frame) {
  // A negative frame counts as 0 here, where RunTimeText gives "-". Frame 2693040 is CD frame
  // 4580, that is 61 s and 5 frames, or "01:01:05".
  const std::int64_t cdFrame = (frame < 0 ? 0 : frame) / kFramesPerCdFrame;
  const std::int64_t seconds = cdFrame / kCdFramesPerSecond;
  return TwoDigits(seconds / 60) + ":" + TwoDigits(seconds % 60) + ":" + TwoDigits(cdFrame % kCdFramesPerSecond);
}

std::string RunLine(const SampleRun& run, std::int64_t rate, bool floatSamples) {
  std::string line = run.kind == RunKind::Sound ? "Overhang" : "Difference";
  line += " at frames " + IntToText(run.startFrame) + "-" + IntToText(run.endFrame) + " (" +
          RunTimeText(run.startFrame, rate) + "-" + RunTimeText(run.endFrame, rate);
  if (rate == kCdRate) line += ", CD " + CdPositionText(run.startFrame) + "-" + CdPositionText(run.endFrame);
  line += "), channels";
  for (int channel = 0; channel < 64; ++channel) {
    // Bit 0 stands for channel 1, so a mask of 5 lists channels 1 and 3.
    if (run.channels >> channel & 1) line.append(" ").append(IntToText(channel + 1));
  }
  return line + ", largest " + LargestText(run, floatSamples);
}

std::vector<std::string> RunLines(const ComparisonResult& comparison, std::int64_t rate) {
  std::vector<std::string> lines;
  lines.reserve(comparison.runs.size() + 1);
  for (const SampleRun& run : comparison.runs) lines.push_back(RunLine(run, rate, comparison.floatSamples));
  const auto kept = static_cast<std::int64_t>(comparison.runs.size());
  // runCount may exceed the runs kept; the closing line then tells the reader that the list is cut
  // short.
  if (comparison.runCount > kept) {
    lines.push_back("Only the first " + IntToText(kept) + " of " + IntToText(comparison.runCount) +
                    " runs are listed");
  }
  return lines;
}

}  // namespace velmaris

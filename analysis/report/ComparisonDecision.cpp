#include "report/AnalysisSteps.h"

namespace velmaris {

namespace {

const char* const kNotComparableText =
    "Files are not comparable due to different sample frequency and/or bit resolution and/or number "
    "of channels (currently only 16 bit stereo supported)! Comparison aborted!";

std::string FrameCountQuestion(const std::string& newLine) {
  return "The number of samples of both files are not identical!" + newLine +
         "Velmaris assumes, that the longer WAVE-file has inserted 'zeroes' " + newLine +
         "at the begin and/or at the end and will try to compensate this." + newLine +
         "(OK starts comparison, CANCEL aborts comparison)";
}

// True where the user answered the frame-count question with Cancel.
bool CancelledAtFrameCount(AnalysisPair& pair) {
  const MessageAnswer answer =
      pair.host.ShowMessage(FrameCountQuestion(pair.state.NewLine), "Warning", MessageStyle::OkCancel);
  pair.result.cancelled = answer == MessageAnswer::Cancel;
  return pair.result.cancelled;
}

// The window's decision: 16-bit stereo at one rate, from the values the header checks stored.
std::optional<ComparedPair> DecideWindowPair(AnalysisPair& pair, bool headersRead) {
  const AppState& state = pair.state;
  pair.result.comparable = headersRead && state.SampleRate(1) == state.SampleRate(2) &&
                           state.BitsPerSample(1) == 16 && state.BitsPerSample(2) == 16 &&
                           state.Channels(1) == 2 && state.Channels(2) == 2;
  if (!pair.result.comparable) {
    pair.host.ShowMessage(kNotComparableText, "Warning", MessageStyle::Exclamation);
    return std::nullopt;
  }
  if (state.SampleFrames(1) != state.SampleFrames(2) && CancelledAtFrameCount(pair)) return std::nullopt;

  ComparedPair compared{pair.result.files(1).layout.format, {}};
  compared.input(1) = {&pair.file1, state.SampleFrames(1)};
  compared.input(2) = {&pair.file2, state.SampleFrames(2)};
  // Both files stand at byte 44, where the header read left them.
  pair.TapData(1);
  pair.TapData(2);
  return compared;
}

// Formats that differ are not comparable; the caller says so in its own words, so no box is
// shown. Differing frame counts ask as the window does.
std::optional<ComparedPair> DecideLayouts(AnalysisPair& pair) {
  const DataLayout& a = pair.result.files(1).layout;
  const DataLayout& b = pair.result.files(2).layout;
  pair.result.comparable = a.formatUsable && b.formatUsable && SameFormat(a.format, b.format);
  if (!pair.result.comparable) return std::nullopt;
  if (pair.result.files(1).sampleFrames != pair.result.files(2).sampleFrames && CancelledAtFrameCount(pair)) {
    return std::nullopt;
  }
  ComparedPair compared{a.format, {}};
  for (int n : {1, 2}) {
    pair.PositionAtData(n);
    compared.input(n) = {&pair.File(n), pair.result.files(n).sampleFrames};
  }
  return compared;
}

}  // namespace

std::optional<ComparedPair> DecideComparison(AnalysisPair& pair, bool headersRead) {
  if (headersRead && (pair.chunkReading(1) || pair.chunkReading(2))) return DecideLayouts(pair);
  return DecideWindowPair(pair, headersRead);
}

}  // namespace velmaris

#include "run/ComparisonDecision.h"

#include "compare/ValueFormat.h"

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
bool CancelledAtFrameCount(AnalysisRun& analysis) {
  const MessageAnswer answer =
      analysis.host.ShowMessage(FrameCountQuestion(analysis.pair.NewLine), "Warning", MessageStyle::OkCancel);
  analysis.result.cancelled = answer == MessageAnswer::Cancel;
  return analysis.result.cancelled;
}

// The decision on a pair read the canonical way: 16-bit stereo at one rate, from the format values
// of the headers read.
std::optional<ComparedPair> DecideCanonicalPair(AnalysisRun& analysis, bool headersRead) {
  const FormatValues a = FormatValuesOf(analysis.result.files(1));
  const FormatValues b = FormatValuesOf(analysis.result.files(2));
  analysis.result.comparable = headersRead && a.sampleRate == b.sampleRate && a.bitsPerSample == 16 &&
                               b.bitsPerSample == 16 && a.channels == 2 && b.channels == 2;
  if (!analysis.result.comparable) {
    analysis.host.ShowMessage(kNotComparableText, "Warning", MessageStyle::Exclamation);
    return std::nullopt;
  }
  if (a.sampleFrames != b.sampleFrames && CancelledAtFrameCount(analysis)) return std::nullopt;

  ComparedPair compared{analysis.result.files(1).layout.format, {}};
  compared.input(1) = {&analysis.file1, a.sampleFrames, {}};
  compared.input(2) = {&analysis.file2, b.sampleFrames, {}};
  // Both files stand at byte 44, where the header read left them.
  for (int n : {1, 2}) {
    analysis.ExpectCheckedLength(n);
    analysis.TapData(n);
  }
  return compared;
}

// The format both files are read in: their own where they agree; where they differ and the
// options allow it, the common format of a comparison by value.
std::optional<ValuePair> PairFormat(const AnalysisRun& analysis, const SampleFormat& a, const SampleFormat& b) {
  if (SameFormat(a, b)) return ValuePair{a, {}, {}};
  if (!analysis.options.byValue) return std::nullopt;
  return ValuePairOf(a, b);
}

// Formats that cannot be compared are not comparable; the caller says so in its own words, so
// no box is shown. Differing frame counts ask as the window program does.
std::optional<ComparedPair> DecideLayouts(AnalysisRun& analysis) {
  const DataLayout& a = analysis.result.files(1).layout;
  const DataLayout& b = analysis.result.files(2).layout;
  const std::optional<ValuePair> pair =
      a.formatUsable && b.formatUsable ? PairFormat(analysis, a.format, b.format) : std::nullopt;
  analysis.result.comparable = pair.has_value();
  if (!pair) return std::nullopt;
  if (a.frames != b.frames && CancelledAtFrameCount(analysis)) {
    return std::nullopt;
  }
  analysis.result.comparedByValue = pair->stored(1) || pair->stored(2);
  ComparedPair compared{pair->common, {}};
  for (int n : {1, 2}) {
    analysis.PositionAtData(n);
    compared.input(n) = {&analysis.File(n), analysis.result.files(n).layout.frames, pair->stored(n)};
  }
  return compared;
}

}  // namespace

std::optional<ComparedPair> DecideComparison(AnalysisRun& analysis, bool headersRead) {
  if (headersRead && (analysis.chunkReading(1) || analysis.chunkReading(2))) return DecideLayouts(analysis);
  return DecideCanonicalPair(analysis, headersRead);
}

}  // namespace velmaris

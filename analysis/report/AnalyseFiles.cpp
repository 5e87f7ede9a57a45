#include <cmath>

#include "CompareKernel.h"
#include "HeaderChecks.h"
#include "modAnalysis.h"

namespace velmaris {

namespace {

const std::string kTab = "\t";

const char* const kNotComparableText =
    "Files are not comparable due to different sample frequency and/or bit resolution and/or number "
    "of channels (currently only 16 bit stereo supported)! Comparison aborted!";

// A file that could not be measured counts as 0 bytes in the sizes line; the line after it says why.
std::string SizeText(const std::optional<std::int64_t>& length, const std::string& separator) {
  const double megabytes = static_cast<double>(length.value_or(0)) / 1024 / 1024;
  return FormatValue(megabytes, Pattern::Megabytes, separator);
}

std::string ChannelText(std::int16_t channels) {
  return IntToText(channels) + (channels == 1 ? " (Mono)" : " (Stereo)");
}

std::string TimeText(double seconds, const std::string& separator) {
  // A damaged header can make a time negative. Whole minutes below it would show -150 s as
  // "-03:30.00", which reads as -210 s; the sign goes in front of the magnitude instead, and
  // not at all where the magnitude shows as zero.
  if (seconds < 0) {
    const std::string magnitude = TimeText(-seconds, separator);
    return magnitude.find_first_of("123456789") == std::string::npos ? magnitude : "-" + magnitude;
  }
  const double minutes = std::floor(seconds / 60);
  return FormatValue(minutes, Pattern::Minutes, separator) +
         FormatValue(seconds - minutes * 60, Pattern::Seconds, separator);
}

std::string FrameCountQuestion(const std::string& newLine) {
  return "The number of samples of both files are not identical!" + newLine +
         "Velmaris assumes, that the longer WAVE-file has inserted 'zeroes' " + newLine +
         "at the begin and/or at the end and will try to compensate this." + newLine +
         "(OK starts comparison, CANCEL aborts comparison)";
}

// One analysis run; the files close when it goes out of scope, whichever way the run ends.
class Run {
 public:
  Run(AppState& state, Host& host, const FileAccess& access)
      : state_(state),
        host_(host),
        separator_(host.DecimalSeparator()),
        beforeOpen_(access.beforeOpen),
        file1_(access.read),
        file2_(access.read) {}

  AnalysisResult Go() {
    for (int n : {1, 2}) result_.files(n).path = state_.FileNames(n);
    Append("Filename1: " + kTab + kTab + state_.FileNames(1));
    Append("Filename2: " + kTab + kTab + state_.FileNames(2));
    for (int n : {1, 2}) result_.files(n).length = Length(n);
    Append("Filelength: " + kTab + kTab + SizeText(result_.files(1).length, separator_) + " / " +
           SizeText(result_.files(2).length, separator_) + " MB");

    const std::optional<std::int64_t> length1 = Length(1);
    const std::optional<std::int64_t> length2 = Length(2);
    if (!length1 || !length2) return Fail("cannot open");
    const bool bothHoldBytes = *length1 > 0 && *length2 > 0;
    if (bothHoldBytes && !HeaderBlock()) return Finish();
    Decide(bothHoldBytes);
    return Finish();
  }

 private:
  WavFile& File(int n) { return n == 1 ? file1_ : file2_; }

  void Append(const std::string& piece) { AppendLine(host_, state_, piece); }

  // The file's length now; nothing, with the reason kept for the report, when it cannot be asked.
  std::optional<std::int64_t> Length(int n) {
    std::string reason;
    const auto length = QueryFileLength(state_.FileNames(n), &reason);
    result_.files(n).problem = length ? std::string() : reason;
    return length;
  }

  // One line for each file with a problem, then the run ends: nothing is compared.
  AnalysisResult Fail(const std::string& what) {
    for (int n : {1, 2}) {
      const std::string& problem = result_.files(n).problem;
      if (!problem.empty()) Append("Error in File " + IntToText(n) + " (" + what + "): " + problem);
    }
    return Finish();
  }

  // Opens and reads both headers, checks them and writes the format lines. False when a file
  // could not be opened, read or measured; the report then says so.
  bool HeaderBlock() {
    for (int n : {1, 2}) {
      std::string reason;
      if (beforeOpen_) beforeOpen_(n);
      if (!File(n).Open(state_.FileNames(n), &reason)) result_.files(n).problem = reason;
    }
    if (!File(1).IsOpen() || !File(2).IsOpen()) {
      Fail("cannot open");
      return false;
    }
    for (int n : {1, 2}) {
      result_.files(n).opened = true;
      result_.files(n).header = ReadWaveHeader(File(n));
      result_.files(n).problem = File(n).ReadError();
    }
    if (!File(1).ReadError().empty() || !File(2).ReadError().empty()) {
      Fail("cannot read");
      return false;
    }

    HeaderStep step;
    for (int n : {1, 2}) {
      const std::optional<std::int64_t> length = Length(n);
      if (!length) {
        Fail("cannot open");
        return false;
      }
      checkedLength_(n) = *length;
      CheckWaveHeader(n, result_.files(n).header, *length, state_, host_, step);
      FileFacts& facts = result_.files(n);
      facts.channels = state_.Channels(n);
      facts.bitsPerSample = state_.BitsPerSample(n);
      facts.sampleRate = state_.SampleRate(n);
      facts.sampleFrames = state_.SampleFrames(n);
      facts.durationSeconds = step.Duration(n);
    }
    result_.headerErrors = step.errors;

    Append("Number of channels: " + kTab + ChannelText(state_.Channels(1)) + " / " +
           ChannelText(state_.Channels(2)));
    Append("Sample frequency: " + kTab + IntToText(state_.SampleRate(1)) + " / " +
           IntToText(state_.SampleRate(2)) + " Hz");
    Append("Resolution: " + kTab + kTab + IntToText(state_.BitsPerSample(1)) + " / " +
           IntToText(state_.BitsPerSample(2)) + " bit");
    Append("Length of file:" + kTab + kTab + TimeText(step.Duration(1), separator_) + " / " +
           TimeText(step.Duration(2), separator_) + " (Min:Sec)" + state_.NewLine);
    return true;
  }

  // The pair goes ahead only when both headers were read in this run: the per-file values of an
  // earlier run say nothing about files that were not opened.
  void Decide(bool headersRead) {
    bool goAhead = true;
    result_.comparable = headersRead && state_.SampleRate(1) == state_.SampleRate(2) &&
                         state_.BitsPerSample(1) == 16 && state_.BitsPerSample(2) == 16 &&
                         state_.Channels(1) == 2 && state_.Channels(2) == 2;
    if (!result_.comparable) {
      host_.ShowMessage(kNotComparableText, "Warning", MessageStyle::Exclamation);
      goAhead = false;
    } else if (state_.SampleFrames(1) != state_.SampleFrames(2)) {
      if (host_.ShowMessage(FrameCountQuestion(state_.NewLine), "Warning", MessageStyle::OkCancel) ==
          MessageAnswer::Cancel) {
        goAhead = false;
        result_.cancelled = true;
      }
    }
    if (!goAhead) return;

    result_.comparison = CompareSamples(state_, host_, file1_, file2_);
    CountUnread(*result_.comparison);
    result_.verdict = VerdictOf(*result_.comparison);
  }

  // The window's reading takes every byte behind the header as sample data: what no pass of the
  // comparison read was not compared. Less than a frame is no sample.
  void CountUnread(ComparisonResult& comparison) {
    for (int n : {1, 2}) {
      const std::int64_t length = checkedLength_(n);
      const auto consumed = static_cast<std::int64_t>(File(n).Position());
      comparison.unreadBytes(n) = length > consumed ? static_cast<std::uint64_t>(length - consumed) : 0;
      comparison.unreadData(n) = comparison.unreadBytes(n) >= kBytesPerFrame;
    }
  }

  AnalysisResult Finish() {
    file1_.Close();
    file2_.Close();
    return result_;
  }

  AppState& state_;
  Host& host_;
  const std::string separator_;
  const std::function<void(int)> beforeOpen_;
  WavFile file1_;
  WavFile file2_;
  PerFile<std::int64_t> checkedLength_;  // the lengths the header checks saw
  AnalysisResult result_;
};

}  // namespace

Verdict VerdictOf(const ComparisonResult& comparison) {
  // A file that could not be read to its end was not compared, whatever was found before.
  if (!comparison.readError(1).empty() || !comparison.readError(2).empty()) return Verdict::NotCompared;
  if (comparison.mismatches > 0 || comparison.trailingNonZero > 0) return Verdict::Different;
  // Sample data left unread may hold the difference that was not found.
  if (comparison.unreadData(1) || comparison.unreadData(2)) return Verdict::NotCompared;
  const bool anyFrameCompared = comparison.samplesCompared > 0 || comparison.firstFramesCompared;
  return anyFrameCompared ? Verdict::Identical : Verdict::NotCompared;
}

AnalysisResult AnalyseFiles(AppState& state, Host& host, const FileAccess& access) {
  return Run(state, host, access).Go();
}

}  // namespace velmaris

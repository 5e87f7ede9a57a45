#include <algorithm>
#include <cmath>
#include <optional>

#include "compare/CompareData.h"
#include "compare/CompareKernel.h"
#include "compare/DifferenceWatcher.h"
#include "compare/OffsetSearch.h"
#include "report/ComparisonLineWriter.h"
#include "report/FormatLines.h"
#include "report/HeaderLines.h"
#include "report/modAnalysis.h"
#include "wav/CanonicalLayout.h"
#include "wav/ChunkLayout.h"
#include "wav/HeaderChecks.h"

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

std::string FrameCountQuestion(const std::string& newLine) {
  return "The number of samples of both files are not identical!" + newLine +
         "Velmaris assumes, that the longer WAVE-file has inserted 'zeroes' " + newLine +
         "at the begin and/or at the end and will try to compensate this." + newLine +
         "(OK starts comparison, CANCEL aborts comparison)";
}

// One analysis run; the files close when it goes out of scope, whichever way the run ends.
class AnalysisRun {
 public:
  AnalysisRun(AppState& state, Host& host, const AnalysisOptions& options, const FileAccess& access)
      : state_(state),
        host_(host),
        options_(options),
        separator_(host.DecimalSeparator()),
        beforeOpen_(access.beforeOpen),
        read_(access.read),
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
    if (bothHoldBytes && options_.observer) FeedObserver();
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

    // File 1's fault lines are written before file 2 is looked at.
    std::vector<HeaderError> errors;
    for (int n : {1, 2}) {
      const std::optional<std::int64_t> length = Length(n);
      if (!length) {
        Fail("cannot open");
        return false;
      }
      checkedLength_(n) = *length;
      chunkReading_(n) = ReadsChunks(n);
      if (!(chunkReading_(n) ? ChunkFaults(n, errors) : WindowChecks(n, errors))) return false;
    }
    result_.headerErrors = errors;
    if (chunkReading_(1) || chunkReading_(2)) {
      LayoutFormatLines();
    } else {
      WindowFormatLines();
    }
    return true;
  }

  // The nine checks of the 44-byte header; they store the file's format values.
  bool WindowChecks(int n, std::vector<HeaderError>& errors) {
    FileFacts& facts = result_.files(n);
    const HeaderCheckResult checked = CheckWaveHeader(n, facts.header, checkedLength_(n), state_);
    AddErrors(HeaderErrorsOf(n, facts.header, checkedLength_(n), checked), errors);
    facts.layout = CanonicalLayout(facts.header, static_cast<std::uint64_t>(checkedLength_(n)));
    facts.channels = state_.Channels(n);
    facts.bitsPerSample = state_.BitsPerSample(n);
    facts.sampleRate = state_.SampleRate(n);
    facts.sampleFrames = state_.SampleFrames(n);
    facts.durationSeconds = checked.durationSeconds;
    return true;
  }

  // The chunks walked: the faults of the layout, and the format values it gives.
  bool ChunkFaults(int n, std::vector<HeaderError>& errors) {
    FileFacts& facts = result_.files(n);
    facts.layout = ReadChunkLayout(File(n), static_cast<std::uint64_t>(checkedLength_(n)));
    if (!File(n).ReadError().empty()) {
      facts.problem = File(n).ReadError();
      Fail("cannot read");
      return false;
    }
    AddErrors(LayoutErrorsOf(n, facts.layout), errors);
    const SampleFormat& format = facts.layout.format;
    const std::size_t frameBytes = format.FrameBytes();
    facts.sampleFrames = frameBytes == 0 ? 0 : static_cast<std::int64_t>(facts.layout.dataBytes / frameBytes);
    facts.channels = static_cast<std::int16_t>(format.channels);
    facts.bitsPerSample = static_cast<std::int16_t>(format.containerBits);
    facts.sampleRate = static_cast<std::int32_t>(format.sampleRate);
    facts.durationSeconds = DurationOf(facts.sampleFrames, facts.sampleRate);
    state_.Channels(n) = facts.channels;
    state_.BitsPerSample(n) = facts.bitsPerSample;
    state_.SampleRate(n) = facts.sampleRate;
    state_.SampleFrames(n) = facts.sampleFrames;
    return true;
  }

  // File n's error lines, written before the next file is looked at.
  void AddErrors(const std::vector<HeaderError>& found, std::vector<HeaderError>& errors) {
    AppendErrorLines(host_, state_, found);
    errors.insert(errors.end(), found.begin(), found.end());
  }

  void WindowFormatLines() {
    Append("Number of channels: " + kTab + WindowChannelText(state_.Channels(1)) + " / " +
           WindowChannelText(state_.Channels(2)));
    Append("Sample frequency: " + kTab + IntToText(state_.SampleRate(1)) + " / " +
           IntToText(state_.SampleRate(2)) + " Hz");
    Append("Resolution: " + kTab + kTab + IntToText(state_.BitsPerSample(1)) + " / " +
           IntToText(state_.BitsPerSample(2)) + " bit");
    Append("Length of file:" + kTab + kTab + TimeText(result_.files(1).durationSeconds, separator_) + " / " +
           TimeText(result_.files(2).durationSeconds, separator_) + " (Min:Sec)" + state_.NewLine);
  }

  // A pair of which at least one file is read by its chunks: the words that fit any format, and
  // the line that says where the samples lie.
  void LayoutFormatLines() {
    const DataLayout& a = result_.files(1).layout;
    const DataLayout& b = result_.files(2).layout;
    Append("Number of channels: " + kTab + ChannelText(a.format.channels) + " / " +
           ChannelText(b.format.channels));
    Append("Sample frequency: " + kTab + IntToText(a.format.sampleRate) + " / " + IntToText(b.format.sampleRate) +
           " Hz");
    Append("Resolution: " + kTab + kTab + ResolutionText(a.format, b.format));
    Append("Sample data: " + kTab + kTab + SampleDataText(a, b));
    Append("Length of file:" + kTab + kTab + TimeText(result_.files(1).durationSeconds, separator_) + " / " +
           TimeText(result_.files(2).durationSeconds, separator_) + " (Min:Sec)" + state_.NewLine);
  }

  // The pair goes ahead only when both headers were read in this run: the per-file values of an
  // earlier run say nothing about files that were not opened.
  void Decide(bool headersRead) {
    if (headersRead && (chunkReading_(1) || chunkReading_(2))) return DecideLayouts();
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

    PerFile<CompareInput> input;
    input(1) = {&file1_, state_.SampleFrames(1)};
    input(2) = {&file2_, state_.SampleFrames(2)};
    // Both files stand at byte 44, where the header read left them.
    TapData(1);
    TapData(2);
    Compare(result_.files(1).layout.format, input);
  }

  // Whether file n is read by its chunks: always, never, or where it is not canonical.
  bool ReadsChunks(int n) const {
    switch (options_.layout) {
      case LayoutMode::Canonical: return false;
      case LayoutMode::Chunks: return true;
      case LayoutMode::Auto: break;
    }
    return !IsCanonical(result_.files(n).header, static_cast<std::uint64_t>(checkedLength_(n)));
  }

  // Formats that differ are not comparable; the caller says so in its own words, so no box is
  // shown. Differing frame counts ask as the window does.
  void DecideLayouts() {
    const DataLayout& a = result_.files(1).layout;
    const DataLayout& b = result_.files(2).layout;
    result_.comparable = a.formatUsable && b.formatUsable && SameFormat(a.format, b.format);
    if (!result_.comparable) return;
    if (result_.files(1).sampleFrames != result_.files(2).sampleFrames &&
        host_.ShowMessage(FrameCountQuestion(state_.NewLine), "Warning", MessageStyle::OkCancel) ==
            MessageAnswer::Cancel) {
      result_.cancelled = true;
      return;
    }
    PerFile<CompareInput> input;
    for (int n : {1, 2}) {
      PositionAtData(n);
      input(n) = {&File(n), result_.files(n).sampleFrames};
    }
    Compare(a.format, input);
  }

  // Compares the pair from where the alignment starts each file, with each file positioned at its
  // first byte of samples; then what no pass read, the verdict, and where asked the offset that
  // would make a pair that mostly differs equal.
  void Compare(const SampleFormat& format, const PerFile<CompareInput>& input) {
    result_.alignment.mode = options_.align;
    CompareStart start;
    start.firstNonZero = options_.align == AlignMode::FirstNonZero;
    // The offset search runs at most once, for the alignment, the suggestion and the diagnosis.
    std::optional<std::optional<OffsetMatch>> searched;
    if (options_.align == AlignMode::Search) {
      searched = Search(format, input, true);
      const std::optional<OffsetMatch>& match = *searched;
      result_.alignment.found = match.has_value();
      if (match) {
        start.frame(1) = match->masterStartFrame;
        start.frame(2) = match->copyStartFrame;
        result_.alignment.probeFrames = match->probeFrames;
      } else {
        start.firstNonZero = true;  // nothing matched: the default alignment
      }
    }
    DifferenceWatcher* watcher = options_.watcher;
    if (watcher) watcher->Start(format, input(1).frames, input(2).frames);
    ComparisonLineWriter lines(host_, state_.NewLine);
    result_.comparison = CompareData(host_, lines, format, input, options_, start, watcher);
    CountUnread(*result_.comparison);
    result_.verdict = VerdictOf(*result_.comparison);

    const ComparisonResult& c = *result_.comparison;
    const bool mostlyDifferent = c.samplesCompared > 0 && c.mismatches > c.samplesCompared / 2;
    const auto searchAfter = [&]() -> std::optional<OffsetMatch> {
      if (!searched) searched = Search(format, input, false);
      return *searched;
    };
    if (options_.suggestOffset && options_.align == AlignMode::FirstNonZero && mostlyDifferent) {
      const std::optional<OffsetMatch> match = searchAfter();
      if (match && OverlapEqual(format, Sources(format, input), match->masterStartFrame, match->copyStartFrame)) {
        result_.alignment.suggestedOffset = match->offsetFrames;
      }
    }
    if (watcher && result_.verdict == Verdict::Different) {
      WatchedFiles files = WatchedFilesOf(format, input);
      files.exactSearch = searchAfter;
      watcher->Finish(*result_.comparison, files);
    }
  }

  // Where the watcher reads the files again: as the search reads them, with the frames that a
  // partial last frame makes (the comparison reads it, filled with silence).
  WatchedFiles WatchedFilesOf(const SampleFormat& format, const PerFile<CompareInput>& input) {
    WatchedFiles files;
    const std::uint64_t frameBytes = std::max<std::uint64_t>(format.FrameBytes(), 1);
    for (int n : {1, 2}) {
      const DataLayout& layout = result_.files(n).layout;
      files.file(n) = &File(n);
      files.dataOffset(n) = layout.dataOffset;
      const auto held = static_cast<std::int64_t>((layout.dataBytes + frameBytes - 1) / frameBytes);
      files.frames(n) = std::clamp<std::int64_t>(input(n).frames, 0, held);
    }
    files.copyPath = state_.FileNames(2);
    files.read = read_;
    if (chunkReading_(2)) files.copyEnd = result_.files(2).layout.dataOffset + result_.files(2).layout.dataBytes;
    files.searchSeconds = SearchSeconds();
    return files;
  }

  // The sample data of each file as the search reads it: no more frames than the comparison's
  // loops would take.
  PerFile<SearchSource> Sources(const SampleFormat& format, const PerFile<CompareInput>& input) {
    PerFile<SearchSource> sources;
    for (int n : {1, 2}) {
      const DataLayout& layout = result_.files(n).layout;
      const std::size_t frameBytes = format.FrameBytes();
      const auto present = frameBytes == 0 ? 0 : static_cast<std::int64_t>(layout.dataBytes / frameBytes);
      sources(n) = {&File(n), layout.dataOffset, std::clamp<std::int64_t>(input(n).frames, 0, present)};
    }
    return sources;
  }

  // The offset search from the master's first frame that holds sound, within the bound the
  // options give. With `rewind`, each file that was read is put back at its first byte of
  // samples; otherwise it stays where the search read last.
  std::optional<OffsetMatch> Search(const SampleFormat& format, const PerFile<CompareInput>& input, bool rewind) {
    const PerFile<SearchSource> sources = Sources(format, input);
    if (sources(1).frames <= 0 || sources(2).frames <= 0) return std::nullopt;
    const auto bound = static_cast<std::int64_t>(std::floor(SearchSeconds() * format.sampleRate));
    const std::optional<OffsetMatch> match =
        FindOffset(format, sources, {FirstSoundFrame(format, sources(1)), bound, kProbeFrames});
    if (rewind) {
      for (int n : {1, 2}) File(n).Seek(result_.files(n).layout.dataOffset);
    }
    return match;
  }

  // How far either way the searches look; the command line keeps the option within (0, 600].
  double SearchSeconds() const {
    return options_.searchSeconds > 0 ? std::min(options_.searchSeconds, 600.0) : 0.0;
  }

  void PositionAtData(int n) {
    const DataLayout& layout = result_.files(n).layout;
    File(n).Seek(layout.dataOffset);
    // The window's reading runs to the end of the file; the chunks' stops at the end of the data.
    if (chunkReading_(n)) File(n).LimitTo(layout.dataOffset + layout.dataBytes);
    TapData(n);
  }

  // From here on the observer sees file n's sample data as the comparison reads it.
  void TapData(int n) {
    SampleDataObserver* observer = options_.observer;
    if (!observer || tapped_(n)) return;
    tapped_(n) = true;
    File(n).Tap(result_.files(n).layout.dataOffset,
                [observer, n](const std::uint8_t* bytes, std::size_t size) { observer->Data(n, bytes, size); });
  }

  // Where the reading found sample data to hash: the window's always (the bytes from 44 to the
  // end of the file, none for a shorter file), the chunks' where there is a data chunk.
  bool LocatesData(int n) const {
    const FileFacts& facts = result_.files(n);
    if (!chunkReading_(n)) return true;
    return std::none_of(facts.layout.faults.begin(), facts.layout.faults.end(),
                        [](const LayoutFault& fault) { return fault.name == layout_fault::kDataMissing; });
  }

  // The observer sees every byte of each file's sample data whether the pair was compared or
  // not: a checksum of an archived file is worth having also where its copy is of another format.
  // What the comparison left unread is read here, after the unread bytes were counted. A file
  // whose data could not be read to the end gets no End.
  void FeedObserver() {
    for (int n : {1, 2}) {
      if (!LocatesData(n)) continue;
      if (!tapped_(n)) PositionAtData(n);
      if (File(n).DrainTap()) options_.observer->End(n);
    }
  }

  // Sample data that no pass of the comparison read were not compared. The window's reading
  // takes every byte behind the header as sample data; the chunks' reading the data chunk, and
  // whatever behind it belongs to no chunk. Less than a frame is no sample.
  void CountUnread(ComparisonResult& comparison) {
    for (int n : {1, 2}) {
      const std::uint64_t consumed = File(n).Position();
      if (!chunkReading_(n)) {
        const auto length = static_cast<std::uint64_t>(checkedLength_(n));
        comparison.unreadBytes(n) = length > consumed ? length - consumed : 0;
        comparison.unreadData(n) = comparison.unreadBytes(n) >= kBytesPerFrame;
        continue;
      }
      const DataLayout& layout = result_.files(n).layout;
      const std::uint64_t end = layout.dataOffset + layout.dataBytes;
      const std::uint64_t dataLeft = end > consumed ? end - consumed : 0;
      comparison.unreadBytes(n) = dataLeft + layout.unparsedTailBytes;
      comparison.unreadData(n) = dataLeft >= layout.format.FrameBytes() || layout.unparsedTailBytes > 0;
    }
  }

  AnalysisResult Finish() {
    file1_.Close();
    file2_.Close();
    return result_;
  }

  AppState& state_;
  Host& host_;
  const AnalysisOptions options_;
  const std::string separator_;
  const std::function<void(int)> beforeOpen_;
  const ReadFunction read_;
  WavFile file1_;
  WavFile file2_;
  PerFile<std::int64_t> checkedLength_;  // the lengths the header checks saw
  PerFile<bool> chunkReading_;           // the file is read by its chunks
  PerFile<bool> tapped_;                 // the observer sees the file's sample data
  AnalysisResult result_;
};

}  // namespace

AnalysisResult AnalyseFiles(AppState& state, Host& host, const FileAccess& access) {
  return AnalysisRun(state, host, AnalysisOptions{}, access).Go();
}

AnalysisResult AnalyseFiles(AppState& state, Host& host, const AnalysisOptions& options,
                            const FileAccess& access) {
  return AnalysisRun(state, host, options, access).Go();
}

}  // namespace velmaris

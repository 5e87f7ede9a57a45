#include "run/CompareStep.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "compare/CompareKernel.h"
#include "compare/DifferenceWatcher.h"
#include "compare/OffsetSearch.h"
#include "input/FileOpener.h"
#include "report/ComparisonLineWriter.h"

namespace velmaris {

namespace {

// The comparison of a pair that went ahead, and the searches around it. The offset search runs
// at most once, for the alignment, the suggestion and the watcher.
class PairComparison {
 public:
  PairComparison(AnalysisRun& analysis, const ComparedPair& compared)
      : analysis_(analysis),
        result_(analysis.result),
        options_(analysis.options),
        format_(compared.format),
        input_(compared.input) {}

  void Compare() {
    const CompareStart start = Align();
    DifferenceWatcher* watcher = analysis_.plugIns.watcher;
    if (watcher) {
      watcher->Start(format_, input_(1).frames, input_(2).frames);
      const StepScale scale = StepScaleOf(format_, input_(1).stored, input_(2).stored);
      if (!scale.Identity()) watcher->CoarserSteps(scale);
    }
    ComparisonLineWriter lines(analysis_.host, analysis_.pair.NewLine);
    result_.comparison = CompareData(analysis_.host, lines, format_, input_, options_, start, watcher);
    CountUnread(*result_.comparison);
    result_.verdict = VerdictOf(*result_.comparison);

    if (options_.suggestOffset && options_.align == AlignMode::FirstNonZero && MostlyDifferent()) SuggestOffset();
    if (watcher && result_.verdict == Verdict::Different) {
      WatchedFiles files = WatchedFilesOf();
      files.exactSearch = [this] { return SearchOnce(); };
      watcher->Finish(*result_.comparison, files);
    }
  }

 private:
  // Where the comparison starts each file: at the first frames that hold sound, at frame 0, or
  // where the search found the copy's samples equal to the master's.
  CompareStart Align() {
    result_.alignment.mode = options_.align;
    CompareStart start;
    start.firstNonZero = options_.align == AlignMode::FirstNonZero;
    if (options_.align != AlignMode::Search) return start;
    match_ = Search(true);
    searched_ = true;
    const std::optional<OffsetMatch>& match = match_;
    result_.alignment.found = match.has_value();
    if (match) {
      start.frame(1) = match->masterStartFrame;
      start.frame(2) = match->copyStartFrame;
      result_.alignment.probeFrames = match->probeFrames;
    } else {
      start.firstNonZero = true;  // nothing matched: the default alignment
    }
    return start;
  }

  bool MostlyDifferent() const {
    const ComparisonResult& c = *result_.comparison;
    return c.samplesCompared > 0 && c.mismatches > c.samplesCompared / 2;
  }

  void SuggestOffset() {
    const std::optional<OffsetMatch> match = SearchOnce();
    if (match && OverlapEqual(format_, Sources(), match->masterStartFrame, match->copyStartFrame)) {
      result_.alignment.suggestedOffset = match->offsetFrames;
    }
  }

  // The search's match, searched after the comparison where the alignment did not search.
  std::optional<OffsetMatch> SearchOnce() {
    if (!searched_) match_ = Search(false);
    searched_ = true;
    return match_;
  }

  // Where the watcher reads the files again: as the search reads them, with the frames that a
  // partial last frame makes (the comparison reads it, filled with silence).
  WatchedFiles WatchedFilesOf() {
    WatchedFiles files;
    for (int n : {1, 2}) {
      const DataLayout& layout = result_.files(n).layout;
      const std::uint64_t frameBytes = std::max<std::uint64_t>(StoredFormat(n).FrameBytes(), 1);
      const auto held = static_cast<std::int64_t>((layout.dataBytes + frameBytes - 1) / frameBytes);
      files.frames(n) = std::clamp<std::int64_t>(input_(n).frames, 0, held);
    }
    files.reader = [this](int n, std::int64_t frames) { return ReaderOf(Readable(n), n, frames); };
    files.openCopy = [this, frames = files.frames(2)] { return OpenCopyAgain(frames); };
    files.searchSeconds = SearchSeconds();
    return files;
  }

  FrameReader ReaderOf(WavFile& file, int n, std::int64_t frames) const {
    return FrameReader(file, result_.files(n).layout.dataOffset, frames, format_, input_(n).stored);
  }

  // The copy opened as the analysis run opens it, up to the end of its data or the frame its read failed at.
  std::unique_ptr<CopyOpenedAgain> OpenCopyAgain(std::int64_t frames) {
    auto again = std::make_unique<CopyOpenedAgain>();
    again->file = std::make_unique<WavFile>(analysis_.read);
    if (!OpenAgain(2, *again->file)) return nullptr;
    const DataLayout& copy = result_.files(2).layout;
    std::uint64_t end = analysis_.chunkReading(2) ? copy.dataOffset + copy.dataBytes : UINT64_MAX;
    if (const std::optional<std::uint64_t> failed = FailureEnd(2)) end = std::min(end, *failed);
    again->file->LimitTo(end);
    again->frames.emplace(ReaderOf(*again->file, 2, frames));
    return again;
  }

  // The sample data of each file as the search reads it: no more frames than the comparison's
  // loops would take.
  PerFile<SearchSource> Sources() {
    PerFile<SearchSource> sources;
    for (int n : {1, 2}) {
      const DataLayout& layout = result_.files(n).layout;
      const std::size_t frameBytes = StoredFormat(n).FrameBytes();
      const auto present = frameBytes == 0 ? 0 : static_cast<std::int64_t>(layout.dataBytes / frameBytes);
      sources(n) = {&Readable(n), layout.dataOffset, std::clamp<std::int64_t>(input_(n).frames, 0, present),
                    input_(n).stored};
    }
    return sources;
  }

  // The offset search from the master's first frame that holds sound, within the bound the
  // options give. With `rewind`, each file that was read is put back at its first byte of
  // samples; otherwise it stays where the search read last.
  std::optional<OffsetMatch> Search(bool rewind) {
    const PerFile<SearchSource> sources = Sources();
    if (sources(1).frames <= 0 || sources(2).frames <= 0) return std::nullopt;
    const auto bound = static_cast<std::int64_t>(std::floor(SearchSeconds() * format_.sampleRate));
    const std::optional<OffsetMatch> match =
        FindOffset(format_, sources, {FirstSoundFrame(format_, sources(1)), bound, kProbeFrames});
    if (rewind) {
      for (int n : {1, 2}) analysis_.File(n).Seek(result_.files(n).layout.dataOffset);
    }
    return match;
  }

  // Where the comparison's read of file n failed, the byte of the frame it failed at.
  std::optional<std::uint64_t> FailureEnd(int n) const {
    if (!result_.comparison || !result_.comparison->failedFrame(n)) return std::nullopt;
    const auto frame = static_cast<std::uint64_t>(std::max<std::int64_t>(*result_.comparison->failedFrame(n), 0));
    return result_.files(n).layout.dataOffset + frame * StoredFormat(n).FrameBytes();
  }

  // File n for the passes behind the comparison. A file whose read failed serves nothing more,
  // not even the frames it delivered: it is read opened anew, up to the frame it failed at.
  WavFile& Readable(int n) {
    const std::optional<std::uint64_t> end = FailureEnd(n);
    if (!end) return analysis_.File(n);
    if (!again_(n)) {
      auto file = std::make_unique<WavFile>(analysis_.read);
      if (!OpenAgain(n, *file)) return analysis_.File(n);
      file->LimitTo(*end);
      again_(n) = std::move(file);
    }
    return *again_(n);
  }

  // `file` opened on file n as the analysis run reads it: decoded where it decodes it.
  bool OpenAgain(int n, WavFile& file) const {
    const FileOpener opener(analysis_.read, analysis_.plugIns.containers);
    return opener.OpenAgain(analysis_.pair.FileNames(n), result_.files(n).layout, file);
  }

  // File n's format as it holds its samples, which a comparison by value reads converted.
  SampleFormat StoredFormat(int n) const { return input_(n).stored.value_or(format_); }

  // How far either way the searches look; the command line keeps the option within (0, 600].
  double SearchSeconds() const {
    return options_.searchSeconds > 0 ? std::min(options_.searchSeconds, 600.0) : 0.0;
  }

  // Sample data that no pass of the comparison read were not compared. The canonical reading
  // takes every byte behind the header as sample data; the chunks' reading the data chunk, and
  // whatever behind it belongs to no chunk; a decoded stream its declared frames. Less than a
  // frame is no sample.
  void CountUnread(ComparisonResult& comparison) {
    for (int n : {1, 2}) {
      const std::uint64_t consumed = analysis_.File(n).Position();
      if (!analysis_.chunkReading(n)) {
        const auto length = static_cast<std::uint64_t>(analysis_.checkedLength(n));
        comparison.unreadBytes(n) = length > consumed ? length - consumed : 0;
        comparison.unreadData(n) = comparison.unreadBytes(n) >= kBytesPerFrame;
        continue;
      }
      const DataLayout& layout = result_.files(n).layout;
      const std::uint64_t end = layout.dataOffset + layout.dataBytes;
      const std::uint64_t dataLeft = end > consumed ? end - consumed : 0;
      // A decoded stream's frames behind the count it declares were never served.
      const std::uint64_t behind = analysis_.File(n).BytesBehindDeclared();
      comparison.framesBehindDeclared(n) = behind / std::max<std::size_t>(layout.format.FrameBytes(), 1);
      comparison.unreadBytes(n) = dataLeft + layout.unparsedTailBytes + behind;
      comparison.unreadData(n) =
          dataLeft >= layout.format.FrameBytes() || layout.unparsedTailBytes > 0 || behind > 0;
    }
  }

  AnalysisRun& analysis_;
  AnalysisResult& result_;
  const AnalysisOptions& options_;
  const SampleFormat format_;
  const PerFile<CompareInput> input_;
  bool searched_ = false;  // the offset search ran: match_ is what it found
  std::optional<OffsetMatch> match_;
  PerFile<std::unique_ptr<WavFile>> again_;  // files whose read failed, opened anew
};

}  // namespace

void ComparePair(AnalysisRun& analysis, const ComparedPair& compared) {
  PairComparison(analysis, compared).Compare();
}

}  // namespace velmaris

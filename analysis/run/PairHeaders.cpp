#include "run/PairHeaders.h"

#include <cstdint>
#include <vector>

#include "input/FileMetadataReader.h"
#include "input/FileOpener.h"
#include "input/riff/CanonicalLayout.h"
#include "input/riff/ChunkLayout.h"
#include "input/riff/HeaderChecks.h"
#include "input/riff/SwappedSamples.h"
#include "report/FormatLines.h"
#include "report/HeaderLines.h"
#include "report/ReportText.h"

namespace velmaris {

namespace {

const std::string kTab = "\t";

// The headers of the pair: both read, each checked or its chunks walked, then the format lines.
class PairHeaders {
 public:
  explicit PairHeaders(AnalysisRun& analysis) : analysis_(analysis), result_(analysis.result) {}

  bool ReadAndCheck() {
    if (!OpenAndRead()) return false;
    // File 1's fault lines are written before file 2 is looked at.
    std::vector<HeaderError> errors;
    for (int n : {1, 2}) {
      const std::optional<std::int64_t> length = analysis_.Length(n);
      if (!length) {
        analysis_.Fail("cannot open");
        return false;
      }
      analysis_.checkedLength(n) = *length;
      analysis_.chunkReading(n) = ReadsChunks(n);
      if (!(analysis_.chunkReading(n) ? ChunkFaults(n, errors) : CanonicalChecks(n, errors))) return false;
      FileMetadataReader* metadata = analysis_.plugIns.metadata;
      if (metadata && !analysis_.decoded(n))
        metadata->ReadRiff(n, analysis_.File(n), static_cast<std::uint64_t>(*length));
    }
    result_.headerErrors = errors;
    if (analysis_.chunkReading(1) || analysis_.chunkReading(2)) {
      LayoutFormatLines();
    } else {
      CanonicalFormatLines();
    }
    return true;
  }

 private:
  bool OpenAndRead() {
    for (int n : {1, 2}) {
      std::string reason;
      if (analysis_.beforeOpen) analysis_.beforeOpen(n);
      if (!analysis_.File(n).Open(analysis_.pair.FileNames(n), &reason)) result_.files(n).problem = reason;
    }
    if (!analysis_.File(1).IsOpen() || !analysis_.File(2).IsOpen()) {
      analysis_.Fail("cannot open");
      return false;
    }
    for (int n : {1, 2}) {
      result_.files(n).opened = true;
      result_.files(n).header = ReadWaveHeader(analysis_.File(n));
      result_.files(n).problem = analysis_.File(n).ReadError();
    }
    if (!analysis_.File(1).ReadError().empty() || !analysis_.File(2).ReadError().empty()) {
      analysis_.Fail("cannot read");
      return false;
    }
    const FileOpener opener(analysis_.read, analysis_.plugIns.containers);
    for (int n : {1, 2}) analysis_.decoded(n) = opener.OpenDecoded(analysis_.pair.FileNames(n), analysis_.File(n));
    return true;
  }

  // Whether file n is read by its chunks: always, never, or where it is not canonical. A decoded
  // file is read as its layout says, as the chunks' reading is.
  bool ReadsChunks(int n) const {
    if (analysis_.decoded(n)) return true;
    switch (analysis_.options.layout) {
      case LayoutMode::Canonical: return false;
      case LayoutMode::Chunks: return true;
      case LayoutMode::Auto: break;
    }
    return !IsCanonical(result_.files(n).header, static_cast<std::uint64_t>(analysis_.checkedLength(n)));
  }

  // The nine checks of the 44-byte header; the canonical layout gives the file's format values.
  bool CanonicalChecks(int n, std::vector<HeaderError>& errors) {
    FileFacts& facts = result_.files(n);
    const std::int64_t length = analysis_.checkedLength(n);
    const HeaderCheckResult checked = CheckWaveHeader(facts.header, length);
    AddErrors(HeaderErrorsOf(n, facts.header, length, checked), errors);
    facts.layout = CanonicalLayout(facts.header, static_cast<std::uint64_t>(length));
    facts.formatRead = true;
    return true;
  }

  // The chunks walked (or the container decoded): the faults of the layout, and the format
  // values it gives.
  bool ChunkFaults(int n, std::vector<HeaderError>& errors) {
    FileFacts& facts = result_.files(n);
    WavFile& file = analysis_.File(n);
    const auto length = static_cast<std::uint64_t>(analysis_.checkedLength(n));
    facts.layout = analysis_.decoded(n) ? *analysis_.decoded(n) : ReadChunkLayout(file, length);
    ServeLittleEndian(facts.layout, file);
    if (!file.ReadError().empty()) {
      facts.problem = file.ReadError();
      analysis_.Fail("cannot read");
      return false;
    }
    facts.formatRead = true;
    AddErrors(LayoutErrorsOf(n, facts.layout), errors);
    return true;
  }

  // File n's error lines, written before the next file is looked at.
  void AddErrors(const std::vector<HeaderError>& found, std::vector<HeaderError>& errors) {
    AppendErrorLines(analysis_.host, analysis_.pair.NewLine, found);
    errors.insert(errors.end(), found.begin(), found.end());
  }

  // Both files read by their 44-byte headers.
  void CanonicalFormatLines() {
    const FormatValues a = FormatValuesOf(result_.files(1));
    const FormatValues b = FormatValuesOf(result_.files(2));
    analysis_.Append("Number of channels: " + kTab + CanonicalChannelText(a.channels) + " / " +
                     CanonicalChannelText(b.channels));
    analysis_.Append("Sample frequency: " + kTab + IntToText(a.sampleRate) + " / " + IntToText(b.sampleRate) +
                     " Hz");
    analysis_.Append("Resolution: " + kTab + kTab + IntToText(a.bitsPerSample) + " / " +
                     IntToText(b.bitsPerSample) + " bit");
    LengthLine();
  }

  // A pair of which at least one file is read by its chunks: the words that fit any format, and
  // the line that says where the samples lie.
  void LayoutFormatLines() {
    const DataLayout& a = result_.files(1).layout;
    const DataLayout& b = result_.files(2).layout;
    analysis_.Append("Number of channels: " + kTab + ChannelText(a.format.channels) + " / " +
                     ChannelText(b.format.channels));
    analysis_.Append("Sample frequency: " + kTab + IntToText(a.format.sampleRate) + " / " +
                     IntToText(b.format.sampleRate) + " Hz");
    analysis_.Append("Resolution: " + kTab + kTab + ResolutionText(a.format, b.format));
    if (a.reading == LayoutReading::Decoded || b.reading == LayoutReading::Decoded) {
      analysis_.Append("Container: " + kTab + kTab + ContainerText(a) + " / " + ContainerText(b));
    }
    analysis_.Append("Sample data: " + kTab + kTab + SampleDataText(a, b));
    LengthLine();
  }

  void LengthLine() {
    analysis_.Append("Length of file:" + kTab + kTab +
                     TimeText(FormatValuesOf(result_.files(1)).durationSeconds, analysis_.separator) + " / " +
                     TimeText(FormatValuesOf(result_.files(2)).durationSeconds, analysis_.separator) +
                     " (Min:Sec)" + analysis_.pair.NewLine);
  }

  AnalysisRun& analysis_;
  AnalysisResult& result_;
};

}  // namespace

bool ReadHeaders(AnalysisRun& analysis) { return PairHeaders(analysis).ReadAndCheck(); }

}  // namespace velmaris

#include "Targets.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

#include "ContainerSeeds.h"
#include "FuzzHarness.h"
#include "ManifestTarget.h"
#include "MetadataTarget.h"
#include "compare/CompareKernel.h"
#include "diagnosis/DiagnosisWatcher.h"
#include "input/FileLayer.h"
#include "input/Forms.h"
#include "input/forms/LosslessReaders.h"
#include "input/riff/ChunkLayout.h"
#include "support/FakeHost.h"
#include "support/OfferFile.h"

namespace velmaris::fuzz {

namespace {

const std::string kCrLf = "\r\n";
const std::string kMaster = "master.wav";
const std::string kCopy = "copy.wav";

// Reads are cut to this many bytes where a target asks for short pieces: odd, so that records
// and frames straddle them, and small enough that a seed of a few hundred bytes meets several.
constexpr std::size_t kShortPieceBytes = 61;
// Decoded samples are also taken in reads of this many bytes: a part of a frame of any format.
constexpr std::size_t kOddReadBytes = 1001;

// A FLAC frame of constant samples takes a few bytes for up to 65,535 frames of 8 channels, so a
// small input may declare gigabytes of samples. Streams that declare more than this are opened
// and go no further: a few hundred times what any input decodes to by its content.
constexpr std::uint64_t kFuzzDecodedBytes = 8 << 20;

// The diagnosis's work on an input of a few thousand frames, bounded without leaving a step out:
// batches that still take a stereo block whole, a short probe for the correlation search and
// small transforms.
constexpr DiagnosisLimits kFuzzDiagnosisLimits{
    .batchSamples = 2 * kFramesPerBlock, .probeFrames = 512, .leastFftPoints = 1024};

// A pair in memory under the names the runs give the files.
struct HeldPair {
  HeldPair(const SplitInput& input, std::size_t pieceBytes) : memory(pieceBytes) {
    memory.Hold(kMaster, input.master.data(), input.master.size());
    memory.Hold(kCopy, input.copy.data(), input.copy.size());
    state.NewLine = kCrLf;
    state.FileNames(1) = kMaster;
    state.FileNames(2) = kCopy;
  }
  MemoryFiles memory;
  AnalysisPair state;
};

std::int64_t ShorterLength(const SplitInput& input) {
  return static_cast<std::int64_t>(std::min(input.master.size(), input.copy.size()));
}

// The layout of the file walked twice through one open file, which the first walk leaves
// anywhere; a fault where the two differ.
std::string WalkChunks(const std::uint8_t* data, std::size_t size, std::size_t pieceBytes, DataLayout& layout) {
  MemoryFiles memory(pieceBytes);
  memory.Hold(kMaster, data, size);
  WavFile file;
  if (!file.Open(kMaster, nullptr)) return "a file in memory did not open";
  try {
    layout = ReadChunkLayout(file, size);
    if (!(ReadChunkLayout(file, size) == layout)) return "a second chunk walk of the same file differs";
  } catch (const std::exception& error) {
    return std::string("the chunk walk threw: ") + error.what();
  }
  return {};
}

// The options the byte chooses; the recorder plugged in as the observer where it chooses one.
AnalysisOptions OptionsOf(std::uint8_t byte, Recorder& recorder, AnalysisPlugIns& plugIns) {
  const unsigned b = byte;
  const CliChoice choice{b % 3, b / 3 % 3, (b / 9 & 1) != 0, (b / 18 & 1) != 0, (b / 36 & 1) != 0, b / 72 % 3};
  AnalysisOptions options;
  options.layout = std::array{LayoutMode::Canonical, LayoutMode::Chunks, LayoutMode::Auto}[choice.layout];
  options.align = std::array{AlignMode::FirstNonZero, AlignMode::None, AlignMode::Search}[choice.align];
  options.runs = choice.runs;
  options.suggestOffset = choice.suggestOffset;
  plugIns.observer = choice.observer ? &recorder : nullptr;
  options.searchSeconds = std::array{10.0, 0.01, 0.0}[choice.reach];
  return options;
}

bool IsRiffForm(const std::vector<std::uint8_t>& file) {
  const FormRow* form = FormAt(file.data(), file.size());
  return form && form->reader == FormReader::Riff;
}

// One file as the command line's container reader serves it from memory: the file read in
// pieces of `pieceBytes`, its samples taken in reads of `readBytes`, after a seek to byte `from`
// of the samples where it is not 0. Nothing decoded for a RIFF form or a file no reader knows.
struct Decoding {
  bool taken = false;  // by a reader: decoded or refused
  std::optional<ContainerLayout> layout;
  std::size_t frameBytes = 0;
  std::vector<std::uint8_t> bytes;
  std::string failure;            // where the samples stopped early, the report's kind and reason
  bool overLimit = false;         // declares more than kFuzzDecodedBytes: not read
  std::uint64_t bytesBehind = 0;  // held behind the declared samples, once read to their end
};

bool Alike(const Decoding& a, const Decoding& b) {
  if (a.taken != b.taken || a.layout.has_value() != b.layout.has_value() || a.bytes != b.bytes ||
      a.failure != b.failure || a.overLimit != b.overLimit || a.bytesBehind != b.bytesBehind) {
    return false;
  }
  if (!a.layout) return true;
  const ContainerLayout& x = *a.layout;
  const ContainerLayout& y = *b.layout;
  return SameFormat(x.format, y.format) && x.format.formatTag == y.format.formatTag && x.frames == y.frames &&
         x.container == y.container && x.codec == y.codec && x.embeddedMd5 == y.embeddedMd5;
}

Decoding Decode(const std::vector<std::uint8_t>& file, std::size_t pieceBytes, std::size_t readBytes,
                std::uint64_t from = 0) {
  Decoding decoding;
  if (IsRiffForm(file)) return decoding;
  MemoryFiles memory(pieceBytes);
  memory.Hold(kCopy, file.data(), file.size());
  const forms::LosslessReaders readers;
  std::optional<ContainerOpening> opening = testing::OfferFile(readers, kCopy);
  if (!opening) return decoding;
  decoding.taken = true;
  if (!opening->samples) return decoding;
  decoding.layout = opening->layout;
  decoding.frameBytes = opening->layout.format.FrameBytes();
  if (opening->layout.frames > kFuzzDecodedBytes / std::max<std::size_t>(decoding.frameBytes, 1)) {
    decoding.overLimit = true;
    return decoding;
  }
  ByteSource& samples = *opening->samples;
  if (from > 0 && !samples.Seek(from)) {
    decoding.failure = samples.Failure().kind + ": " + samples.Failure().reason;
    return decoding;
  }
  std::vector<std::uint8_t> buffer(readBytes);
  long got = 0;
  while ((got = samples.Read(buffer.data(), buffer.size())) > 0) {
    decoding.bytes.insert(decoding.bytes.end(), buffer.begin(), buffer.begin() + got);
  }
  if (got < 0) decoding.failure = samples.Failure().kind + ": " + samples.Failure().reason;
  decoding.bytesBehind = samples.BytesBehindDeclared();
  return decoding;
}

// What a decoder must satisfy whatever the file held: the samples it declares, in whole frames,
// the same however the file is cut into reads, the same behind a seek.
std::string CheckDecoding(const std::vector<std::uint8_t>& file, const Decoding& whole, std::uint64_t seekChoice) {
  if (!Alike(Decode(file, kShortPieceBytes, kOddReadBytes), whole))
    return "the decoding depends on how the reads are cut";
  if (!whole.layout) return {};
  const SampleFormat& f = whole.layout->format;
  const int c = f.containerBits;
  if (!(f.type == SampleType::Float ? (c == 32 || c == 64) : (c == 8 || c == 16 || c == 24 || c == 32)) ||
      f.validBits < 1 || f.validBits > c || f.channels < 1) {
    return "a decoded format with impossible bits or channels";  // a rate of 0 is FLAC's to allow
  }
  if (whole.overLimit) return {};
  const std::uint64_t declared = whole.layout->frames * whole.frameBytes;
  if (whole.bytes.size() > declared || (whole.failure.empty() && whole.bytes.size() != declared)) {
    return "more or fewer samples than the stream declares, without a failure";
  }
  if (whole.bytes.size() % whole.frameBytes != 0) return "samples served in part of a frame";
  if (!whole.failure.empty() || whole.layout->frames == 0) return {};
  const std::uint64_t from = seekChoice % whole.layout->frames * whole.frameBytes;
  const Decoding behind = Decode(file, kShortPieceBytes, kOddReadBytes, from);
  if (!behind.failure.empty()) return "a seek inside a stream that decodes failed: " + behind.failure;
  if (!std::equal(behind.bytes.begin(), behind.bytes.end(),
                  whole.bytes.begin() + static_cast<std::ptrdiff_t>(from), whole.bytes.end()) ||
      behind.bytes.size() != whole.bytes.size() - from) {
    return "the samples behind a seek differ from those decoded from the start";
  }
  if (behind.bytesBehind != whole.bytesBehind) return "the data behind the declared samples differ behind a seek";
  return {};
}

// One run of the command line's analysis over the pair behind the options byte. Each file that
// a container reader takes is first decoded alone, so that the run's observer must see those
// samples; with `decoded`, that decoding is also held to the decoders' bounds.
std::string RunCli(const std::uint8_t* data, std::size_t size, bool diagnosis, bool decoded) {
  if (size == 0) return {};
  const SplitInput input = Split(data + 1, size - 1);
  PerFile<std::vector<std::uint8_t>> bytes;
  bytes(1) = input.master;
  bytes(2) = input.copy;
  PerFile<Decoding> decodings;
  PerFile<bool> cutShort;
  for (int n : {1, 2}) {
    decodings(n) = Decode(bytes(n), kFilePieceBytes, kFilePieceBytes);
    const std::string fault = decoded ? CheckDecoding(bytes(n), decodings(n), size) : std::string();
    if (!fault.empty()) return "file " + IntToText(n) + ": " + fault;
    if (decodings(n).overLimit) return {};
  }
  HeldPair pair(input, kShortPieceBytes);
  Recorder recorder;
  AnalysisPlugIns plugIns;
  const AnalysisOptions options = OptionsOf(data[0], recorder, plugIns);
  DiagnosisWatcher watcher(kFuzzDiagnosisLimits);
  if (diagnosis) plugIns.watcher = &watcher;
  // The command line's readers: a file that is no RIFF form reaches FLAC's and WavPack's decoders.
  const forms::LosslessReaders readers;
  plugIns.containers = &readers;
  testing::FakeHost host;
  AnalysisResult result;
  try {
    result = AnalyseFiles(pair.state, host, options, plugIns);
  } catch (const std::exception& error) {
    return std::string("the analysis threw: ") + error.what();
  }
  // The canonical reading is also held to the window program's bounds; a file no RIFF form holds is decoded
  // whatever the layout asked, and the pair is then the command line's, not the window's.
  const bool readerDecoded = result.files(1).layout.reading == LayoutReading::Decoded ||
                             result.files(2).layout.reading == LayoutReading::Decoded;
  std::string fault = options.layout != LayoutMode::Canonical || readerDecoded
                          ? std::string()
                          : CheckRun(host.report, pair.state, result, static_cast<int>(host.messages.size()),
                                     ShorterLength(input));
  if (fault.empty()) fault = CheckLayoutRun(host.report, result);
  if (fault.empty() && options.runs && result.comparison) fault = CheckRuns(*result.comparison);
  // Where the run decoded a file, its observer saw the decoded samples, to their end only where
  // the decoding did not fail; a file the run read otherwise (canonically) is seen as stored.
  for (int n : {1, 2}) {
    if (result.files(n).layout.reading != LayoutReading::Decoded || !decodings(n).layout) continue;
    bytes(n) = decodings(n).bytes;
    cutShort(n) = !decodings(n).failure.empty();
  }
  if (fault.empty() && plugIns.observer) fault = CheckObserved(result, recorder.observed, bytes, cutShort);
  if (fault.empty() && diagnosis) fault = CheckDiagnosis(result, watcher.Findings());
  for (int n : {1, 2}) {
    if (fault.empty() && !decodings(n).failure.empty() && result.verdict == Verdict::Identical) {
      fault = "identical although file " + IntToText(n) + " fails to decode";
    }
  }
  return fault;
}

}  // namespace

std::uint8_t OptionsByte(const CliChoice& c) {
  return static_cast<std::uint8_t>(c.layout + 3 * c.align + 9u * c.runs + 18u * c.suggestOffset +
                                   36u * c.observer + 72 * c.reach);
}

std::string FuzzChunkWalk(const std::uint8_t* data, std::size_t size) {
  DataLayout whole, cut;
  std::string fault = WalkChunks(data, size, kFilePieceBytes, whole);
  if (fault.empty()) fault = WalkChunks(data, size, kShortPieceBytes, cut);
  if (fault.empty() && !(whole == cut)) fault = "the walk depends on how the reads are cut";
  if (fault.empty()) fault = CheckLayout(whole, size);
  return fault.empty() ? fault : "chunk walk: " + fault;
}

std::string FuzzWindow(const std::uint8_t* data, std::size_t size) {
  const SplitInput input = Split(data, size);
  // Both runs share one AnalysisPair, as the window's runs do; the second reads in short pieces.
  HeldPair pair(input, kFilePieceBytes);
  std::string firstReport;
  bool firstCancelled = false;
  for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Ok}) {
    std::optional<MemoryFiles> shortPieces;
    if (answer == MessageAnswer::Ok) {
      shortPieces.emplace(kShortPieceBytes);
      shortPieces->Hold(kMaster, input.master.data(), input.master.size());
      shortPieces->Hold(kCopy, input.copy.data(), input.copy.size());
    }
    testing::FakeHost host;
    host.answers = {answer};
    AnalysisOptions options;
    options.runs = answer == MessageAnswer::Ok;  // its report must not change for them
    AnalysisResult result;
    try {
      result = AnalyseFiles(pair.state, host, options);
    } catch (const std::exception& error) {
      return std::string("the analysis threw: ") + error.what();
    }
    const std::string fault =
        CheckRun(host.report, pair.state, result, static_cast<int>(host.messages.size()), ShorterLength(input));
    const std::string run = answer == MessageAnswer::Ok ? "run answered OK: " : "run answered Cancel: ";
    if (!fault.empty()) return run + fault;
    if (options.runs && result.comparison) {
      const std::string runsFault = CheckRuns(*result.comparison);
      if (!runsFault.empty()) return run + "runs: " + runsFault;
    }
    // The second run sees the state the first one left: it must still write the same head, and
    // the same whole report unless the first one stopped at the frame-count question.
    if (answer == MessageAnswer::Cancel) {
      firstReport = host.report;
      firstCancelled = result.cancelled;
    } else if (firstCancelled ? host.report.rfind(firstReport, 0) != 0 : host.report != firstReport) {
      return "the second run of the same pair wrote a different report";
    }
  }
  return {};
}

std::string FuzzCli(const std::uint8_t* data, std::size_t size) { return RunCli(data, size, false, false); }

std::string FuzzDiagnosis(const std::uint8_t* data, std::size_t size) { return RunCli(data, size, true, false); }

std::string FuzzContainers(const std::uint8_t* data, std::size_t size) { return RunCli(data, size, false, true); }

const std::vector<Target>& Targets() {
  static const std::vector<Target> targets = {
      {"chunks", FuzzChunkWalk, ChunkWalkSeeds},
      {"window", FuzzWindow, WindowSeeds},
      {"cli", FuzzCli, CliSeeds},
      {"diagnosis", FuzzDiagnosis, DiagnosisSeeds},
      {"containers", FuzzContainers, ContainerSeeds},
      {"manifest", FuzzManifest, ManifestSeeds},
      {"metadata", FuzzMetadata, MetadataSeeds},
  };
  return targets;
}

bool IsKeptFind(const Target& target, std::string_view fileName) {
  return fileName.size() > target.name.size() + 1 && fileName.substr(0, target.name.size()) == target.name &&
         fileName[target.name.size()] == '-' && fileName.find('.') == std::string_view::npos;
}

const Target* FindTarget(std::string_view name) {
  for (const Target& target : Targets()) {
    if (target.name == name) return &target;
  }
  return nullptr;
}

}  // namespace velmaris::fuzz

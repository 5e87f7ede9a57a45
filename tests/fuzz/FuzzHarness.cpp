/*
 * Cuts a fuzzed input into a master and a copy, and tests what an analysis of the two produced
 * against rules that hold for any input. Each check returns an empty string when its rules hold
 * and otherwise the text of the first one broken, so later tests may rely on earlier ones.
 * CheckRun judges runs limited to 16-bit stereo and passes a comparison on to CheckComparison,
 * while CheckLayoutRun takes its bounds from the layouts. The other checks look at the layout, the
 * runs, the diagnosis or the observed bytes alone. Nothing is kept between calls.
 */
#include "FuzzHarness.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <optional>

#include "input/riff/ChunkLayout.h"

namespace velmaris::fuzz {

namespace {

const std::string kCrLf = "\r\n";

// Text behind the last CR LF is dropped, not returned as a line. CheckRun finds such a rest by
// adding up the lengths: "a", CR LF, "b" gives one line worth 3 of 4 characters.
std::vector<std::string> Lines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = report.find(kCrLf, begin)) != std::string::npos; begin = end + 2) {
    lines.push_back(report.substr(begin, end - begin));
  }
  return lines;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string CheckComparison(const ComparisonResult& c, const std::string& report, std::int64_t shorterLength) {
  for (int n : {1, 2}) {
    if (c.leadingZeroFrames(n) < 0) return "negative leading zero count";
  }
  if (c.samplesCompared < 0 || c.samplesCompared % 2 != 0) return "samples compared is negative or odd";
  // The margin of 2 is one stereo frame beyond the samples counted as compared.
  if (c.mismatches < 0 || c.mismatches > c.samplesCompared + 2) return "mismatch count out of range";
  if (c.mismatchesLeft + c.mismatchesRight != c.mismatches) return "left and right mismatches do not add up";
  // trailingSamples may be negative; it then counts as zero, and no trailing non-zero sample is
  // allowed.
  if (c.trailingNonZero < 0 || c.trailingNonZero > std::max<std::int64_t>(c.trailingSamples, 0)) {
    return "trailing non-zero count out of range";
  }
  // Two 16-bit samples are at most 32767 - (-32768) = 65535 apart.
  if (c.largestDifference < 0 || c.largestDifference > 65535) return "largest difference out of range";
  // Every pass stops at the first read that runs past the end, so no more than one block
  // beyond what the shorter file holds can be counted.
  const std::int64_t dataFrames = std::max<std::int64_t>(shorterLength - 44, 0) / 4;
  // With a shorter file of 4044 bytes, 4000 lie behind the 44-byte header, which makes 1000
  // frames, so up to 2024 pass.
  if (c.samplesCompared / 2 > dataFrames + 1024) return "more frames compared than the files hold";
  if ((c.samplesCompared > 0) != c.mismatchRatio.has_value()) return "ratio given without frames or missing";
  if (c.mismatchRatio && (!std::isfinite(*c.mismatchRatio) || *c.mismatchRatio < 0)) return "ratio not finite";
  // The CR LF on both sides makes this match a whole line, so a count of 12 is not satisfied by a
  // line that says 112.
  if (report.find(kCrLf + IntToText(c.samplesCompared) + " samples compared." + kCrLf) == std::string::npos) {
    return "no samples-compared line with the counted value";
  }
  return {};
}

}  // namespace

// Runs lie in frame order without overlapping, difference runs before those of the overhang, and
// agree with the counts.
std::string CheckRuns(const ComparisonResult& c) {
  if (!c.runsTracked) return "runs asked for but not tracked";
  if (c.runs.size() > kRunsKept || c.runCount < static_cast<std::int64_t>(c.runs.size())) {
    return "more runs kept than allowed or counted";
  }
  // runCount goes on counting when the list is full. Only a list that holds every run can be held
  // against the totals further down.
  const bool whole = c.runCount == static_cast<std::int64_t>(c.runs.size());
  // Run ends are inclusive, so the next run must start beyond the previous end: after frames 0 to
  // 4, a start at 5 passes and one at 4 fails. The -1 lets the first run start at frame 0.
  std::int64_t previousEnd = -1;
  bool overhangSeen = false;
  std::optional<std::int64_t> lastDifference;
  for (const SampleRun& run : c.runs) {
    if (run.startFrame <= previousEnd || run.endFrame < run.startFrame) return "runs overlap or run backwards";
    // channels is a bit mask. For two channels 3 passes, while 4 leaves a bit after the shift and
    // fails. With 64 channels every bit is valid, and a shift by 64 would be undefined, so it is
    // skipped.
    if (run.channels == 0 || (c.channels < 64 && run.channels >> c.channels != 0)) {
      return "a run without channels or beyond them";
    }
    if (run.kind == RunKind::Sound) overhangSeen = true;
    if (run.kind == RunKind::Difference && overhangSeen) return "a difference run behind the overhang";
    if (run.kind == RunKind::Difference) lastDifference = run.endFrame;
    previousEnd = run.endFrame;
  }
  if ((c.mismatches > 0) != c.lastDifferenceFrame.has_value()) return "last difference frame and count disagree";
  // Both sides are optionals, so a complete list without a difference run agrees with an unset
  // last difference frame.
  if (whole && lastDifference != c.lastDifferenceFrame) return "last difference frame is not the last run's end";
  if (whole && overhangSeen != (c.trailingNonZero > 0)) return "overhang runs and the overhang count disagree";
  if (c.firstDifferenceFrame && !c.runs.empty() && c.runs.front().startFrame != *c.firstDifferenceFrame) {
    return "the first run does not start at the first difference";
  }
  return {};
}

namespace {

bool Printable(const std::string& tag) {
  return tag.size() == 4 && std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::string CheckLayout(const DataLayout& layout, std::uint64_t fileLength) {
  if (layout.reading != LayoutReading::Chunks) return "not read by chunks";
  // Subtracting avoids the sum of offset and size, which could wrap around in 64 bits. The test of
  // the offset must come first so that the difference cannot go below zero.
  if (layout.dataOffset > fileLength || layout.dataBytes > fileLength - layout.dataOffset) {
    return "data run past the end of the file";
  }
  if (layout.unparsedTailBytes > 0 && (layout.unparsedTailOffset < layout.dataOffset + layout.dataBytes ||
                                       layout.unparsedTailOffset > fileLength ||
                                       layout.unparsedTailBytes != fileLength - layout.unparsedTailOffset)) {
    return "unparsed tail not behind the data and up to the end";
  }
  bool blocked = false;
  bool truncatedFault = false;
  bool dataMissing = false;
  for (const LayoutFault& f : layout.faults) {
    if (f.name.empty() || f.text.empty() || f.value.empty()) return "a fault without name, text or value";
    blocked = blocked || f.blocksComparison;
    truncatedFault = truncatedFault || f.name == "data_truncated";
    dataMissing = dataMissing || f.name == "data_missing";
  }
  // Exactly one of the two must hold: a usable format, or at least one fault that blocks the
  // comparison.
  if (layout.formatUsable == blocked) return "usable format and blocking faults disagree";
  if (layout.formatUsable) {
    const SampleFormat& f = layout.format;
    const int c = f.containerBits;
    const bool container = f.type == SampleType::Float   ? (c == 32 || c == 64)
                           : f.type == SampleType::UInt8 ? c == 8
                                                         : (c == 16 || c == 24 || c == 32 || c == 64);
    if (!container || f.validBits < 1 || f.validBits > c) return "usable format with impossible bits";
    if (f.channels < 1 || f.channels > 64 || f.sampleRate == 0)
      return "usable format with impossible channels or rate";
  }
  if (layout.dataTruncated != truncatedFault) return "truncation and its fault disagree";
  if (layout.dataTruncated && layout.declaredDataBytes <= layout.dataBytes)
    return "truncated but all declared bytes present";
  if (layout.dataTruncated && layout.dataSizeInferred) return "a size both inferred and truncated";
  // The two sides are equal when the data chunk is both listed and reported missing, or neither. A
  // list that left chunks out proves nothing, so it is not tested.
  if (layout.chunksNotListed == 0 &&
      dataMissing == (std::find(layout.chunks.begin(), layout.chunks.end(), "data") != layout.chunks.end())) {
    return "data chunk listed and missing, or neither";
  }
  if (dataMissing && (layout.dataBytes != 0 || layout.unparsedTailBytes != 0)) return "data or tail without data";
  for (const std::string& tag : layout.chunks) {
    // The tags behind the RIFF form are listed by their names.
    const bool tagName = tag == "ID3v1" || tag == "ID3v2" || tag == "APEv2";
    if (!Printable(tag) && !tagName) return "a listed chunk tag that is not 4 printable characters";
  }
  // A chunk header alone takes 8 bytes, so a file of 100 bytes has room for 12 entries at most.
  if (layout.chunks.size() + layout.chunksNotListed > fileLength / 8) return "more chunks than the file can hold";
  return {};
}

// The diagnosis, asked for: there for a pair that differs and only then; findings in their fixed
// order, each kind once, each share a part of the base, none that the format cannot have.
std::string CheckDiagnosis(const AnalysisResult& result, const std::optional<std::vector<Finding>>& diagnosis) {
  if (diagnosis.has_value() != (result.verdict == Verdict::Different)) {
    return diagnosis ? "a diagnosis of a pair that does not differ" : "no diagnosis of a pair that differs";
  }
  if (!diagnosis) return {};
  const bool floats = result.files(1).layout.format.type == SampleType::Float;
  int last = -1;
  for (const Finding& f : *diagnosis) {
    const int kind = static_cast<int>(f.kind);
    // Kinds must rise strictly, which rules out a wrong order and a repeated kind in one test.
    // Reordering the ChangeKind values therefore changes the order demanded here.
    if (kind <= last) return "findings out of their order";
    last = kind;
    // Written as a negation so that a NaN share fails as well.
    if (!(f.share > 0 && f.share <= 1)) return "a share outside (0, 1]";
    if (floats && (f.kind == ChangeKind::BitsReduced || f.kind == ChangeKind::ByteSwapped ||
                   f.kind == ChangeKind::LsbOnly)) {
      return "a bit finding for float samples";
    }
    if (f.kind == ChangeKind::Truncated && f.missingFrames <= 0) return "truncated with no frame missing";
  }
  return {};
}

// A run that reads by chunks: any format, so the bounds come from the layouts.
std::string CheckLayoutRun(const std::string& report, const AnalysisResult& result) {
  if (report.size() < 2 || report.compare(report.size() - 2, 2, kCrLf) != 0)
    return "report does not end with CR LF";
  if (!result.comparison) {
    if (result.verdict != Verdict::NotCompared) return "a verdict without a comparison";
    return {};
  }
  const ComparisonResult& c = *result.comparison;
  const DataLayout& a = result.files(1).layout;
  const DataLayout& b = result.files(2).layout;
  // The tests below divide by the channel count and the frame size, so the formats have to be
  // established as usable and equal first.
  if (!result.comparable || !a.formatUsable || !b.formatUsable || !SameFormat(a.format, b.format)) {
    return "compared a pair whose formats are not usable and equal";
  }
  const std::int64_t channels = a.format.channels;
  if (c.samplesCompared < 0 || c.samplesCompared % channels != 0) return "samples compared not whole frames";
  std::int64_t perChannel = 0;
  for (const std::int64_t count : c.mismatchesPerChannel) perChannel += count;
  if (perChannel != c.mismatches || static_cast<std::int64_t>(c.mismatchesPerChannel.size()) != channels) {
    return "per-channel mismatches do not add up";
  }
  if (c.mismatches > c.samplesCompared + channels) return "mismatch count out of range";
  // The chunk reading stops at the end of the data: never more frames than the data hold.
  for (const DataLayout* layout : {&a, &b}) {
    const std::uint64_t frames = layout->dataBytes / layout->format.FrameBytes();
    // The bound applies to chunk readings only. For 4000 data bytes of 16-bit stereo it is 1000
    // frames, without the extra block that CheckComparison allows.
    if (layout->reading == LayoutReading::Chunks &&
        static_cast<std::uint64_t>(c.samplesCompared / channels) > frames) {
      return "more frames compared than the data chunk holds";
    }
  }
  if (c.trailingNonZero < 0 || c.trailingNonZero > c.trailingSamples) return "trailing count out of range";
  if (c.nonFiniteDifferences > c.mismatches) return "more non-finite differences than differences";
  if (result.verdict == Verdict::Identical && (c.mismatches > 0 || c.unreadData(1) || c.unreadData(2))) {
    return "identical with differences or unread data";
  }
  for (int n : {1, 2}) {
    // startFrame counts frames and the unmatched lead-in counts samples, hence the factor: a
    // stereo start at frame 10 allows up to 20.
    if (c.unmatchedLeading(n) < 0 || c.unmatchedLeading(n) > channels * c.startFrame(n)) {
      return "unmatched lead-in out of range";
    }
    if (c.unmatchedLeading(n) > 0 && (c.firstNonZero || result.verdict == Verdict::Identical)) {
      return "unmatched lead-in counted by default or called identical";
    }
  }
  if (report.find(kCrLf + IntToText(c.samplesCompared) + " samples compared." + kCrLf) == std::string::npos) {
    return "no samples-compared line with the counted value";
  }
  return {};
}

// The first two bytes, low byte first, choose the cut. Modulo rest + 1 lets either part be empty:
// with 12 bytes starting 0x03 0x01, 259 % 11 = 6, giving 6 bytes of master and 4 of copy. Inputs
// under two bytes give two empty files.
SplitInput Split(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return {};
  const std::size_t rest = size - 2;
  const std::size_t split =
      (static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8) % (rest + 1);
  return {{data + 2, data + 2 + split}, {data + 2 + split, data + size}};
}

// The inverse of Split as long as the master has at most 65535 bytes, since its length must fit
// the two leading bytes.
std::vector<std::uint8_t> Join(const std::vector<std::uint8_t>& master, const std::vector<std::uint8_t>& copy) {
  const std::size_t split = master.size();
  std::vector<std::uint8_t> input(2 + master.size() + copy.size());
  input[0] = static_cast<std::uint8_t>(split & 0xFF);
  input[1] = static_cast<std::uint8_t>(split >> 8);
  // The inner copy returns the position behind the master, where the outer one goes on writing.
  std::copy(copy.begin(), copy.end(), std::copy(master.begin(), master.end(), input.begin() + 2));
  return input;
}

std::string CheckRun(const std::string& report, const AnalysisPair& state, const AnalysisResult& result,
                     int messagesShown, std::int64_t shorterLength) {
  if (report.size() < 2 || report.compare(report.size() - 2, 2, kCrLf) != 0)
    return "report does not end with CR LF";
  const std::vector<std::string> lines = Lines(report);
  std::size_t joined = 0;
  for (const std::string& line : lines) joined += line.size() + 2;
  if (joined != report.size()) return "report holds text after its last CR LF";
  for (const std::string& line : lines) {
    // Lines cuts at whole CR LF pairs only, so "a", CR, CR LF leaves a CR in the line and is
    // caught here.
    if (line.find_first_of("\r\n") != std::string::npos) return "a bare CR or LF inside a line: " + line;
  }
  // The size test stands first because it guards the three subscripts after it.
  if (lines.size() < 3 || lines[0] != "Filename1: \t\t" + state.FileNames(1) ||
      lines[1] != "Filename2: \t\t" + state.FileNames(2) || !StartsWith(lines[2], "Filelength: \t\t")) {
    return "report does not begin with the two names and the sizes";
  }
  for (const std::string& line : lines) {
    // Error lines quote header text and system messages, which may spell anything.
    if (StartsWith(line, "Error in File ") || StartsWith(line, "Filename")) continue;
    const std::string lower = Lower(line);
    // This is a plain substring search, so a report line with a word such as "information" would
    // also be taken for a bad number.
    if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos) {
      return "a number that is not finite: " + line;
    }
  }
  if (messagesShown > 1) return "more than one message box in one run";
  if (result.comparable && (state.Channels(1) != 2 || state.Channels(2) != 2 || state.BitsPerSample(1) != 16 ||
                            state.BitsPerSample(2) != 16 || state.SampleRate(1) != state.SampleRate(2))) {
    return "a pair that does not qualify was taken as comparable";
  }
  if (result.comparison) {
    if (!result.comparable || result.cancelled) return "compared although not comparable or cancelled";
    if (!result.files(1).opened || !result.files(2).opened) return "compared files that were not opened";
    return CheckComparison(*result.comparison, report, shorterLength);
  }
  return {};
}

namespace {

bool DataMissing(const DataLayout& layout) {
  return std::any_of(layout.faults.begin(), layout.faults.end(),
                     [](const LayoutFault& f) { return f.name == layout_fault::kDataMissing; });
}

}  // namespace

// Rebuilds from the file's bytes what the observer should have been handed and compares the two.
// Unless both files were opened, neither may have delivered any data or an End.
std::string CheckObserved(const AnalysisResult& result, const Observed& observed,
                          const PerFile<std::vector<std::uint8_t>>& files, const PerFile<bool>& cutShort) {
  const bool formatsRead = result.files(1).opened && result.files(2).opened;
  for (int n : {1, 2}) {
    const std::vector<std::uint8_t>& bytes = files(n);
    const DataLayout& layout = result.files(n).layout;
    // Whether sample data was found depends on the reading: canonical takes it as given, decoded
    // needs a usable format, and chunks need a data chunk.
    const bool located = formatsRead && (layout.reading == LayoutReading::Canonical ? true
                                         : layout.reading == LayoutReading::Decoded ? layout.formatUsable
                                                                                    : !DataMissing(layout));
    std::vector<std::uint8_t> want;
    if (located) {
      const std::uint64_t from = std::min<std::uint64_t>(layout.dataOffset, bytes.size());
      // A canonical reading runs to the end of the file, the others for dataBytes. Both ends are
      // clamped to the file so that the iterators stay in range: offset 44 in a file of 1044 bytes
      // leaves at most 1000.
      const std::uint64_t end = layout.reading == LayoutReading::Canonical
                                    ? bytes.size()
                                    : std::min<std::uint64_t>(from + layout.dataBytes, bytes.size());
      want.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    const std::string file = "file " + IntToText(n) + ": ";
    // End is due exactly once for located data that was not cut short, and otherwise not at all.
    // The bytes seen must match in either case; without located data, want is empty.
    if (observed.ends(n) != (located && !cutShort(n) ? 1 : 0))
      return file + "the observer's End came " + IntToText(observed.ends(n)) + " times";
    if (observed.seen(n) != want) return file + "the observer saw other bytes than the sample data";
  }
  return {};
}

}  // namespace velmaris::fuzz

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/SampleRun.h"
#include "core/AnalysisOptions.h"
#include "core/AppState.h"
#include "wav/DataLayout.h"
#include "wav/WaveHeader.h"

namespace velmaris {

// What an analysis run found, as data: the report says the same in text. The window program
// only shows the report; the command-line program also prints this record.

struct HeaderError {
  int file = 0;       // 1 or 2
  int check = 0;      // 1 to 9; 0 for a fault of the chunk layout
  std::string name;   // stable, for scripts: "riff_missing", "file_length", ...
  std::string text;   // such as " (RIFF missing): "
  std::string value;  // as shown in the report line
};

struct FileFacts {
  std::string path;
  std::optional<std::int64_t> length;  // bytes; nothing when it could not be asked
  std::string problem;                 // why the file could not be measured, opened or read
  bool opened = false;
  WaveHeader header;  // meaningful only when opened
  DataLayout layout;  // how the samples were found; meaningful only when opened
  std::int16_t channels = 0;
  std::int16_t bitsPerSample = 0;  // the container's bits
  std::int32_t sampleRate = 0;
  std::int64_t sampleFrames = 0;
  double durationSeconds = 0;
};

struct ComparisonResult {
  int channels = 2;
  PerFile<std::int64_t> leadingZeroFrames;  // N of the "starts with N pairs" lines
  std::int64_t framesCompared = 0;          // without the first non-zero frames
  std::int64_t samplesCompared = 0;         // channels x frames compared
  bool firstFramesCompared = false;         // both files reached a non-zero frame
  std::int64_t mismatches = 0;              // includes the first non-zero frames
  std::optional<double> mismatchRatio;      // nothing when no frame was compared
  int longerFile = 2;
  std::int64_t trailingSamples = 0;  // channels x trailing frames
  std::int64_t trailingNonZero = 0;  // samples of the overhang that are not silent
  // Beyond the report:
  std::vector<std::int64_t> mismatchesPerChannel;
  std::int64_t mismatchesLeft = 0;   // channel 1 of a stereo pair
  std::int64_t mismatchesRight = 0;  // channel 2 of a stereo pair
  // The largest |sample1 - sample2|: in steps of the sample for integers, as a number for float,
  // where only finite differences count and the others are counted apart.
  std::int64_t largestDifference = 0;
  bool floatSamples = false;
  double largestFloatDifference = 0;
  std::int64_t nonFiniteDifferences = 0;
  std::optional<std::int64_t> firstDifferenceFrame;  // frame index in the master's data
  // Only where the run's options ask for them: the runs of differing frames, difference runs
  // first and then those of the overhang, at most kRunsKept of them, and how many there were.
  bool runsTracked = false;
  std::vector<SampleRun> runs;
  std::int64_t runCount = 0;
  std::optional<std::int64_t> lastDifferenceFrame;  // of the compared part
  float seconds = 0;
  PerFile<std::string> readError;  // a read that failed, per file
  // Sample data behind the header that no pass of the comparison read. Holding a frame or more
  // of it, a file was not compared whole.
  PerFile<std::uint64_t> unreadBytes;
  PerFile<bool> unreadData;
  // How the compared part was found: after the leading silence, or at start frames given by the
  // alignment, where every compared frame counts (the first non-zero frames are not apart) and
  // sound in front is counted apart.
  bool firstNonZero = true;
  PerFile<std::int64_t> startFrame;        // the first compared frame (the first non-zero one)
  PerFile<std::int64_t> unmatchedLeading;  // non-silent samples in front of the start frame
};

enum class Verdict { Identical, Different, NotCompared };

// Identical: at least one frame compared (the first non-zero frames count), none differed,
// nothing non-zero left over, and no sample data left unread.
// Different: a sample differed, or the overhang or a lead-in in front of the start frame holds
// sound, whatever was left unread.
// Not compared: nothing was compared, a file could not be read to its end, or sample data of a
// file were left unread.
Verdict VerdictOf(const ComparisonResult& comparison);

// How the pair was aligned, and what a search found.
struct AlignmentFacts {
  AlignMode mode = AlignMode::FirstNonZero;  // as asked
  // Search mode: whether an offset matched; without one the pair is aligned at the first
  // non-zero frames. Nothing in the other modes.
  std::optional<bool> found;
  std::optional<std::int64_t> probeFrames;  // search mode: the probe that was looked for
  // The default mode, where more than half of the compared samples differ: an offset at which
  // the overlap of the two is equal. Copy frame = master frame + offset.
  std::optional<std::int64_t> suggestedOffset;
};

struct AnalysisResult {
  PerFile<FileFacts> files;
  std::vector<HeaderError> headerErrors;
  bool comparable = false;  // the format decision passed
  bool cancelled = false;   // the frame-count question was answered Cancel
  std::optional<ComparisonResult> comparison;
  AlignmentFacts alignment;
  Verdict verdict = Verdict::NotCompared;
};

}  // namespace velmaris

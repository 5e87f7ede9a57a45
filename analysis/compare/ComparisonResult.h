#pragma once

// What the comparison of a pair found, and the verdict it gives.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/SampleRun.h"
#include "core/PerFile.h"

namespace velmaris {

struct ComparisonResult {
  int channels = 2;
  PerFile<std::int64_t> leadingZeroFrames;  // N of the "starts with N pairs" lines
  std::int64_t framesCompared = 0;          // without the first non-zero frames
  std::int64_t samplesCompared = 0;         // channels x frames compared
  bool firstFramesCompared = false;         // both files reached a non-zero frame
  bool firstFramesCounted = false;          // either first frame holds sound: in `mismatches` if they differ
  PerFile<bool> silentToEnd;                // every frame read was silent, one at least, to the end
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
  // What failed: "read error", or "decoding" where a decoder found a frame it could not decode.
  PerFile<std::string> readErrorKind;
  // The frame of the file's data where it failed: frames from there on were read as silence.
  PerFile<std::optional<std::int64_t>> failedFrame;
  // Sample data behind the header that no pass of the comparison read. Holding a frame or more
  // of it, a file was not compared whole.
  PerFile<std::uint64_t> unreadBytes;
  PerFile<bool> unreadData;
  // Frames a decoded stream holds behind the count it declares: never compared, and counted in
  // unreadBytes as the bytes they decode to.
  PerFile<std::uint64_t> framesBehindDeclared;
  // How the compared part was found: after the leading silence, or at start frames given by the
  // alignment, where every compared frame counts (the first non-zero frames are not apart) and
  // sound in front is counted apart.
  bool firstNonZero = true;
  PerFile<std::int64_t> startFrame;        // the first compared frame (the first non-zero one)
  PerFile<std::int64_t> unmatchedLeading;  // non-silent samples in front of the start frame
};

enum class Verdict {
  Identical,
  Different,
  NotCompared,
  WithinTolerance,  // given by velmaris-cli only: a pair that differs within the limits asked for
};

// Identical: at least one frame compared (the first non-zero frames count), or both files silent
// to their end; none differed, nothing non-zero left over, and no sample data left unread.
// Different: a sample differed, or the overhang or a lead-in in front of the start frame holds
// sound, whatever was left unread.
// Not compared: nothing was compared, a file could not be read to its end, or sample data of a
// file were left unread.
Verdict VerdictOf(const ComparisonResult& comparison);

}  // namespace velmaris

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/ComparisonResult.h"
#include "core/AnalysisOptions.h"
#include "core/PerFile.h"
#include "input/DataLayout.h"
#include "input/riff/WaveHeader.h"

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
  WaveHeader header;        // meaningful only when opened
  DataLayout layout;        // how the samples were found; meaningful only when opened
  bool formatRead = false;  // the header was checked or the chunks walked, so the values below hold
};

// A file's format values as its reading gives them: the header's fields as they stand for the
// canonical reading, the layout's format for the chunks; the frames are the layout's. All 0
// before the file's format was read.
struct FormatValues {
  std::int16_t channels = 0;
  std::int16_t bitsPerSample = 0;  // the container's bits
  std::int32_t sampleRate = 0;
  std::int64_t sampleFrames = 0;
  double durationSeconds = 0;
};
FormatValues FormatValuesOf(const FileFacts& facts);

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
  bool comparable = false;       // the format decision passed
  bool comparedByValue = false;  // the formats differ; samples were compared by value
  bool cancelled = false;        // the frame-count question was answered Cancel
  std::optional<ComparisonResult> comparison;
  AlignmentFacts alignment;
  Verdict verdict = Verdict::NotCompared;
};

}  // namespace velmaris

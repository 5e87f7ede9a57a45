#pragma once

// The sample comparison for any PCM format: the leading silence of each file skipped, the
// overlap compared sample by sample and bit for bit, the longer file's overhang scanned for sound.

#include <cstdint>
#include <optional>
#include <string>

#include "compare/ComparedPiece.h"
#include "compare/ComparisonLines.h"
#include "compare/ComparisonResult.h"
#include "core/AnalysisOptions.h"
#include "core/Host.h"
#include "core/PerFile.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

// One file as the comparison reads it: open, positioned at its first byte of sample data, and
// limited to the end of its data where the reading knows one.
struct CompareInput {
  WavFile* file = nullptr;
  std::int64_t frames = 0;  // the frame count that governs the loops
  // The file's own format where the pair is compared by value (see ValueFormat.h).
  std::optional<SampleFormat> stored;
};

// Where the compared part of each file begins.
struct CompareStart {
  // After each file's leading silence, skipped as the window program skips it: its first frame that holds
  // sound is compared apart and not counted.
  bool firstNonZero = true;
  // Otherwise at these frames, every compared frame counted. Sound in front of them is counted
  // apart, as unmatched lead-in.
  PerFile<std::int64_t> frame;
};

// Both files hold samples of `format`, or are read in it where their own format is `stored`. Tells `lines` where
// each file starts and what was found; a `consumer` is handed every piece that makes the pair different
// (and every piece, where it asks).
ComparisonResult CompareData(Host& host, ComparisonLines& lines, const SampleFormat& format,
                             const PerFile<CompareInput>& input, const AnalysisOptions& options,
                             const CompareStart& start = {}, PieceConsumer* consumer = nullptr);

}  // namespace velmaris

#pragma once

// A consumer of the comparison's pieces that the analysis run starts before the comparison and
// finishes after it, so that a part of its own (the command line's diagnosis) can look into why a
// pair differs without the analysis run knowing what it is.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "compare/ComparedPiece.h"
#include "compare/FrameReader.h"
#include "compare/OffsetSearch.h"
#include "compare/ValueFormat.h"
#include "core/PerFile.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

struct ComparisonResult;

// Frames of the copy from the file opened once more: the reader and the file it reads.
struct CopyOpenedAgain {
  std::unique_ptr<WavFile> file;
  std::optional<FrameReader> frames;
};

// What a watcher may read once the comparison is done. Its pieces came with the comparison; only
// the passes that must look elsewhere than the pieces (the spectrum, the offset search) read again.
struct WatchedFiles {
  PerFile<std::int64_t> frames;  // frames the file holds
  // The first `frames` frames of file n in the comparison format, read by index from the file the
  // run read (reading moves its position); frames past the end are silence.
  std::function<FrameReader(int n, std::int64_t frames)> reader;
  // The copy opened once more, read as the analysis run reads it and up to where it read it, for a
  // pass that reads it at two places at once; nothing where it cannot be opened.
  std::function<std::unique_ptr<CopyOpenedAgain>()> openCopy;
  double searchSeconds = 10;  // the offset search looks this far either way
  // Where the copy's samples equal the master's, found exactly; asked only where needed.
  std::function<std::optional<OffsetMatch>()> exactSearch;
};

class DifferenceWatcher : public PieceConsumer {
 public:
  // Before the comparison of a pair of `format`; the frame counts govern the comparison's loops.
  virtual void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) = 0;
  // After Start, for a pair compared by value: what `scale` says one step of the coarser format
  // is, for a watcher that tells levels in those steps.
  virtual void CoarserSteps(const StepScale& /*scale*/) {}
  // After the comparison, for a pair that differs only.
  virtual void Finish(const ComparisonResult& comparison, const WatchedFiles& files) = 0;
};

}  // namespace velmaris

#pragma once

// A consumer of the comparison's pieces that the analysis run starts before the comparison and
// finishes after it, so that a part of its own (the command line's diagnosis) can look into why a
// pair differs without the run knowing what it is.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "compare/ComparedPiece.h"
#include "compare/OffsetSearch.h"
#include "compare/ValueFormat.h"
#include "core/PerFile.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

struct ComparisonResult;

// Where the watcher finds the files once the comparison is done.
struct WatchedFiles {
  PerFile<WavFile*> file;             // open; the watcher moves their read positions
  PerFile<std::uint64_t> dataOffset;  // the first byte of sample data
  PerFile<std::int64_t> frames;       // frames the file holds
  // Each file's own format where the pair is compared by value: FrameReader converts it.
  PerFile<std::optional<SampleFormat>> stored;
  // For a second reader of the copy: its path, the system read, and where its data end.
  std::string copyPath;
  ReadFunction read;
  std::uint64_t copyEnd = UINT64_MAX;
  // Opens `file` (made with `read`) on the copy as the run reads it, decoded where the run
  // decodes it; false where it cannot. Without it, the copy is opened by its path.
  std::function<bool(WavFile& file)> openCopy;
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

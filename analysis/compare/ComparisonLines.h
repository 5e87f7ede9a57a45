#pragma once

// What a comparison tells the report at the moments the report shows it; report/ writes it as
// lines. The moments are part of the report: each file's start comes before the main window is
// repainted, and the time taken is read once the result lines are written.

#include <cstdint>

#include "compare/ComparisonResult.h"
#include "core/SampleFormat.h"

namespace velmaris {

class ComparisonLines {
 public:
  virtual ~ComparisonLines() = default;
  // Before anything is read: the time the comparison takes starts here.
  virtual void Started() = 0;
  // File n's first compared frame is known: result.startFrame(n), after its leading silence
  // where result.firstNonZero.
  virtual void FileStarts(int n, const ComparisonResult& result, const SampleFormat& format) = 0;
  // The result is complete but for its time; returns the seconds the comparison took.
  virtual float Finished(const ComparisonResult& result) = 0;
};

}  // namespace velmaris

#pragma once

// --plot FILE: the picture of a pair, gathered while it is compared and drawn after it, written
// as the difference file is: whole or not at all.

#include <optional>
#include <string>
#include <vector>

#include "PlotPicture.h"
#include "PlotSlices.h"
#include "RunPair.h"
#include "SafeOutputFile.h"

namespace velmaris::cli {

class PlotFile {
 public:
  PlotFile(SafeOutputFile file, PictureKind kind) : file_(std::move(file)), kind_(kind) {}

  DifferenceWatcher* Watcher() { return &slices_; }
  // After the analysis run: draws and names the file where a frame was compared. The lines for standard
  // error where it was not written.
  std::vector<std::string> Complete(const PairOutcome& outcome);

 private:
  SafeOutputFile file_;
  PictureKind kind_;
  PlotSlices slices_;
};

}  // namespace velmaris::cli

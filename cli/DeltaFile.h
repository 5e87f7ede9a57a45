#pragma once

// The difference file of --delta: copy - master over the compared part, aligned as compared, one
// frame per compared frame, as float at the pair's full scale, so that it plays at the level of
// the difference. Float 32 holds every difference of 8- and 16-bit samples exactly; wider
// integers and float pairs are written as float 64, 64-bit integers' differences worked out in
// integers first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SafeOutputFile.h"
#include "compare/DifferenceWatcher.h"

namespace velmaris::cli {

class DeltaFile final : public DifferenceWatcher {
 public:
  explicit DeltaFile(SafeOutputFile file) : file_(std::move(file)) {}

  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override;
  void Piece(const ComparedPiece&) override {}
  // For a pair that differs: reads the compared part of both files again and writes it.
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override;

  // After the run. A pair found identical gets a file of silence; a pair where no frame was
  // compared, or whose comparison was cut short, gets none. The lines for standard error.
  std::vector<std::string> Complete(const ComparisonResult* comparison, bool identical);

 private:
  bool Write(const ComparisonResult& comparison, const WatchedFiles* files);

  SafeOutputFile file_;
  SampleFormat format_;
  bool written_ = false;
  std::int64_t rounded_ = 0;  // differences a float 64 could not hold exactly
  std::string error_;
};

}  // namespace velmaris::cli

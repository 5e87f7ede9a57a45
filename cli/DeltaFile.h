#pragma once

// The difference file of --delta: copy - master over the compared part, aligned as compared, one
// frame per compared frame, as float at the pair's full scale, so that it plays at the level of
// the difference. Float 32 holds every difference of 8- and 16-bit samples exactly; wider
// integers and float pairs are written as float 64, 64-bit integers' differences worked out in
// integers first. It is written while the pair is compared, zeros over the equal pieces.

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SafeOutputFile.h"
#include "compare/DifferenceWatcher.h"

namespace velmaris::cli {

class DeltaFile final : public DifferenceWatcher {
 public:
  explicit DeltaFile(SafeOutputFile file) : file_(std::move(file)) {}

  void Start(const SampleFormat& format, std::int64_t masterFrames, std::int64_t copyFrames) override;
  bool WantsEveryPiece() const override { return true; }
  void Piece(const ComparedPiece& piece) override;
  // For a pair that differs: the file is complete.
  void Finish(const ComparisonResult& comparison, const WatchedFiles& files) override;

  // After the analysis run. A pair found identical has a file of silence; a pair where no frame was
  // compared, or whose comparison was cut short, gets none. The lines for standard error.
  std::vector<std::string> Complete(const ComparisonResult* comparison, bool identical);

 private:
  struct SndfileClose {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };

  bool Open();
  void Differences(const ComparedPiece& piece, std::uint8_t* out);
  void Flush();
  // Writes what is held and closes the file: its header is written last.
  bool Close(const ComparisonResult& comparison);

  SafeOutputFile file_;
  SampleFormat format_;
  std::unique_ptr<SNDFILE, SndfileClose> out_;
  bool wide_ = false;  // float 64 rather than float 32
  double fullScale_ = 1;
  std::vector<std::uint8_t> held_;  // frames not written yet
  std::size_t heldBytes_ = 0;
  std::int64_t frames_ = 0;  // frames handed to the file
  bool written_ = false;
  std::int64_t rounded_ = 0;  // differences a float 64 could not hold exactly
  std::string error_;
};

}  // namespace velmaris::cli

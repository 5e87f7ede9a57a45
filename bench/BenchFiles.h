#pragma once

// The benchmark's files: a folder that removes itself, and WAV pairs of noise written in one
// streaming pass with a small buffer, so that writing them leaves no large heap behind. The
// headers come from the test support's writer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/SampleFormat.h"

namespace velmaris::bench {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::filesystem::path& parent);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// How a copy differs from its master.
enum class CopyKind {
  Identical,
  Every37thBlock,  // every sample of every 37th block of the comparison, by one
  Independent,     // noise of its own: nearly every sample differs
  Late,            // a second of noise of its own in front of the master's samples (the
                   // differing samples then depend on the alignment, and stay 0 here)
};

struct CopyPlan {
  std::string path;
  CopyKind kind = CopyKind::Identical;
  std::int64_t differingSamples = 0;  // filled in: what the comparison must find
};

// Writes a 16-bit stereo 44100 Hz master of `frames` frames of noise, no sample of it zero, and
// the copies in the same pass.
void WriteNoiseFiles(const std::string& masterPath, std::int64_t frames, std::vector<CopyPlan>& copies);

// Writes `pairs` identical pairs of 16-bit stereo 44100 Hz noise of `frames` frames each, as
// masters/ and copies/ below `root`, at disc-NN/side-N/take-NNNN.wav: ten takes a side, ten
// sides a disc.
void WriteNoiseTrees(const std::filesystem::path& root, int pairs, std::int64_t frames);

// Writes a file of `frames` frames of noise (no 16-bit unit of it zero) behind a header as sox
// writes `format`.
void WriteFormatNoise(const std::string& path, const SampleFormat& format, std::int64_t frames);

}  // namespace velmaris::bench

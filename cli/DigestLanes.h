#pragma once

// One stream of bytes, a file's sample data or the whole file, hashed by several digests at
// once. With threads, each digest runs on a thread of its own behind a short queue of pieces, so
// that the reader waits at most for the slowest digest to take its next piece.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Digest.h"
#include "core/SampleFormat.h"

namespace velmaris::cli {

class DigestLanes {
 public:
  // A digest the library does not give is left out of Finish.
  DigestLanes(const std::vector<DigestAlgorithm>& algorithms, bool threads);
  ~DigestLanes();
  DigestLanes(const DigestLanes&) = delete;
  DigestLanes& operator=(const DigestLanes&) = delete;

  // Before the first Feed, for sample data: the digests hash the samples in one form whatever
  // the file stores, integers as flac hashes them, floats little-endian as stored. A format of
  // neither kind (integers of no whole bytes) gets no digests.
  void StartSamples(const SampleFormat& format, bool bigEndian);
  // The bytes in order; the caller may reuse them once Feed returns.
  void Feed(const std::uint8_t* bytes, std::size_t size);
  // Every byte was fed.
  void End();
  // Once: the digest of each algorithm in lowercase hex, where the stream was fed to its End.
  std::map<DigestAlgorithm, std::string> Finish();

 private:
  class Lane;
  class PiecePool;
  void Hand();

  std::shared_ptr<PiecePool> pool_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  std::shared_ptr<std::vector<std::uint8_t>> filling_;
  bool ended_ = false;
  bool refused_ = false;  // a sample format the digests of samples do not take
};

}  // namespace velmaris::cli

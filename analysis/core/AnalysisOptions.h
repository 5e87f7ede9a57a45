#pragma once

// What a run is asked to do, apart from the hooks that tests use. The window program always runs
// with the defaults; velmaris-cli sets them from its options.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/SampleFormat.h"

namespace velmaris {

enum class LayoutMode {
  Canonical,  // every file read as the window reads it: the 44-byte header, samples from byte 44
  Chunks,     // every file read by walking its RIFF chunks
  Auto,       // the window's reading for a canonical file, the chunks otherwise
};

enum class AlignMode {
  FirstNonZero,  // both streams start at their first frame that holds sound
  None,          // both start at frame 0
  Search,        // the copy starts where its samples equal the master's
};

class DifferenceWatcher;  // compare/DifferenceWatcher.h
class ContainerReader;    // input/ContainerReader.h

// Sees every byte of sample data of a file once, in file order; the command line hashes it.
class SampleDataObserver {
 public:
  virtual ~SampleDataObserver() = default;
  // Before the first byte of file n, the format its samples are coded in, and whether they are
  // stored big-endian (RIFX): Data hands on the bytes as the file stores them.
  virtual void Start(int /*fileNumber*/, const SampleFormat& /*format*/, bool /*bigEndian*/) {}
  virtual void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) = 0;
  // All sample data of the file has been seen.
  virtual void End(int fileNumber) = 0;
};

struct AnalysisOptions {
  LayoutMode layout = LayoutMode::Canonical;
  AlignMode align = AlignMode::FirstNonZero;
  double searchSeconds = 10;  // how far the offset search looks, either way
  bool runs = false;          // keep the runs of differing frames
  // Files read by their chunks whose sample formats differ (16 and 24 bits, integer and float)
  // are compared by value rather than refused.
  bool byValue = false;
  SampleDataObserver* observer = nullptr;
  // Started before the comparison, shown what differs, finished where the pair differs: the
  // command line's diagnosis.
  DifferenceWatcher* watcher = nullptr;
  // Reads the files that are no RIFF form (FLAC, WavPack, AIFF, W64, CAF): the command line's containers.
  const ContainerReader* containers = nullptr;
  // In the first-nonzero alignment, where more than half of the compared samples differ: look
  // for an offset at which the copy's overlap equals the master. The verdict stays the same.
  bool suggestOffset = false;
  // How the report's name lines show a path; the command line escapes what a terminal acts on.
  std::string (*shownName)(std::string_view path) = nullptr;
};

}  // namespace velmaris

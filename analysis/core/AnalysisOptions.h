#pragma once

// What an analysis run is asked to do, as plain values; what plugs into it is AnalysisPlugIns
// (run/). The window program always runs with the defaults; velmaris-cli sets them from its options.

namespace velmaris {

enum class LayoutMode {
  Canonical,  // every file read the canonical way: the 44-byte header, samples from byte 44
  Chunks,     // every file read by walking its RIFF chunks
  Auto,       // the canonical reading for a canonical file, the chunks otherwise
};

enum class AlignMode {
  FirstNonZero,  // both streams start at their first frame that holds sound
  None,          // both start at frame 0
  Search,        // the copy starts where its samples equal the master's
};

struct AnalysisOptions {
  LayoutMode layout = LayoutMode::Canonical;
  AlignMode align = AlignMode::FirstNonZero;
  double searchSeconds = 10;  // how far the offset search looks, either way
  bool runs = false;          // keep the runs of differing frames
  // Files read by their chunks whose sample formats differ (16 and 24 bits, integer and float)
  // are compared by value rather than refused.
  bool byValue = false;
  // In the first-nonzero alignment, where more than half of the compared samples differ: look
  // for an offset at which the copy's overlap equals the master. The verdict stays the same.
  bool suggestOffset = false;
};

}  // namespace velmaris

#pragma once

#include <cstdint>
#include <string>

#include "core/PerFile.h"

namespace velmaris {

// What an analysis run shares with the program that starts it, in the window's names: it reads
// the pair and the line end, and sets the format values of each file whose header it read.
struct AnalysisPair {
  std::string NewLine;             // the report's line end
  PerFile<std::string> FileNames;  // full paths as chosen

  // Format values of the last header read for each file; an analysis run that reads no header of a file
  // leaves that file's values as they were.
  PerFile<std::int16_t> Channels;
  PerFile<std::int16_t> BitsPerSample;
  PerFile<std::int32_t> SampleRate;
  // 64 bits: a 4 GiB file of narrow samples holds more frames than a signed 32-bit count can.
  PerFile<std::int64_t> SampleFrames;
};

}  // namespace velmaris

#pragma once

// The seam for what a file carries besides its samples: a reader plugged into the analysis run
// reads it through the file the run holds open, once its layout is read, so that no file is
// opened again. The window program plugs in none.

#include <cstdint>

namespace velmaris {

class WavFile;

class FileMetadataReader {
 public:
  virtual ~FileMetadataReader() = default;
  // File n, a RIFF form open in `file`, `fileLength` bytes long. The read position may be left
  // anywhere: the comparison seeks to the samples. Not called for a file a container reader
  // decodes, whose reader sees its bytes.
  virtual void ReadRiff(int fileNumber, WavFile& file, std::uint64_t fileLength) = 0;
};

}  // namespace velmaris

#pragma once

// The metadata of a pair, read while the analysis run holds each file open.

#include <cstdint>
#include <optional>

#include "core/PerFile.h"
#include "input/FileMetadataReader.h"
#include "metadata/CompareMetadata.h"
#include "metadata/MetadataField.h"

namespace velmaris::metadata {

class PairMetadata : public FileMetadataReader {
 public:
  void ReadRiff(int fileNumber, WavFile& file, std::uint64_t fileLength) override;

  // Both files' fields compared. A file that was opened but not read by a RIFF reading (a form
  // whose metadata is not read) carries the fault "metadata_not_read", and the pair's fields are
  // then not compared; nothing where the run stopped before either file's layout.
  std::optional<MetadataComparison> Compared(bool masterOpened, bool copyOpened) const;

 private:
  PerFile<std::optional<FileMetadata>> files_;
};

}  // namespace velmaris::metadata

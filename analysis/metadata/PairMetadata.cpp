#include "metadata/PairMetadata.h"

#include "metadata/WavMetadata.h"

namespace velmaris::metadata {

void PairMetadata::ReadRiff(int fileNumber, WavFile& file, std::uint64_t fileLength) {
  files_(fileNumber) = ReadWavMetadata(file, fileLength);
}

std::optional<MetadataComparison> PairMetadata::Compared(bool masterOpened, bool copyOpened) const {
  if (!masterOpened || !copyOpened) return std::nullopt;
  PerFile<FileMetadata> files;
  for (int n : {1, 2}) {
    if (files_(n)) {
      files(n) = *files_(n);
    } else {
      files(n).faults.push_back(MetadataFault{"metadata_not_read", "metadata not read", "its form"});
    }
  }
  return CompareMetadata(files(1), files(2));
}

}  // namespace velmaris::metadata

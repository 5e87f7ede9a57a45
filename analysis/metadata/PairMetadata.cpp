/*
 * Keeps one optional FileMetadata per file, filled when ReadRiff is called for it, and compares
 * the two once both files have been opened.
 */
#include "metadata/PairMetadata.h"

#include "metadata/WavMetadata.h"

namespace velmaris::metadata {

void PairMetadata::ReadRiff(int fileNumber, WavFile& file, std::uint64_t fileLength) {
  files_(fileNumber) = ReadWavMetadata(file, fileLength);
}

std::optional<MetadataComparison> PairMetadata::Compared(bool masterOpened, bool copyOpened) const {
  if (!masterOpened || !copyOpened) return std::nullopt;
  if (files_(1) && files_(2)) return CompareMetadata(*files_(1), *files_(2));
  // One side unknown: its fields are not compared against the other's, only each file's faults said.
  MetadataComparison comparison;
  comparison.compared = false;
  PerFile<std::vector<MetadataFault>> faults;
  for (int n : {1, 2}) {
    if (files_(n)) {
      faults(n) = files_(n)->faults;
    } else {
      // An empty entry means ReadRiff was not called for this file; a file it read without finding
      // any field has an entry and gets no such fault.
      faults(n).push_back(MetadataFault{"metadata_not_read", "metadata not read", "its form"});
    }
  }
  comparison.masterFaults = faults(1);
  comparison.copyFaults = faults(2);
  return comparison;
}

}  // namespace velmaris::metadata

/*
 * Hands the open file to the reader for its container; AIFF and AIFF-C share one, and a container
 * without a case gives empty metadata.
 */
#include "input/tags/FormMetadata.h"

namespace velmaris::forms {

metadata::FileMetadata ReadFormMetadata(InputFile& file, Container container) {
  switch (container) {
    case Container::Flac: return ReadFlacMetadata(file);
    case Container::WavPack: return ReadWavPackMetadata(file);
    case Container::Aiff:
    case Container::Aifc: return ReadAiffMetadata(file);
    case Container::Caf: return ReadCafMetadata(file);
    default: return {};
  }
}

}  // namespace velmaris::forms

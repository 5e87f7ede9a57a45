#pragma once

#include <string>
#include <string_view>

#include "compare/DifferenceWatcher.h"
#include "core/SampleDataObserver.h"
#include "input/ContainerReader.h"
#include "input/FileMetadataReader.h"

namespace velmaris {

// What a program plugs into an analysis run beside its options: who else sees the samples, who
// reads the forms other than RIFF, and how a name is shown. The window program plugs in none.
struct AnalysisPlugIns {
  SampleDataObserver* observer = nullptr;
  // Started before the comparison, shown what differs, finished where the pair differs: the
  // command line's diagnosis.
  DifferenceWatcher* watcher = nullptr;
  // Reads the files that are no RIFF form (FLAC, WavPack, AIFF, W64, CAF): the command line's containers.
  const ContainerReader* containers = nullptr;
  // Reads each RIFF file's metadata while its layout is read: the command line's --metadata.
  FileMetadataReader* metadata = nullptr;
  // How the report's name lines show a path; the command line escapes what a terminal acts on.
  std::string (*shownName)(std::string_view path) = nullptr;
};

}  // namespace velmaris

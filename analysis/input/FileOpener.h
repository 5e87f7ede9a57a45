#pragma once

// How the files of an analysis run are opened: each once for its reading. A file of a form other
// than RIFF is handed, open, to the reader that decodes it, which reads the bytes already opened.

#include <optional>
#include <string>
#include <utility>

#include "input/DataLayout.h"
#include "input/FileLayer.h"

namespace velmaris {

class ContainerReader;

class FileOpener {
 public:
  // Files are opened with `read`; `containers`, where given, reads the forms other than RIFF.
  FileOpener(ReadFunction read, const ContainerReader* containers)
      : read_(std::move(read)), containers_(containers) {}

  // `file`, open on `path` with its header read, where its first bytes are no RIFF form and a
  // reader knows its form: the layout the reader gives, a refusal standing in it as a fault. From
  // then on `file` reads the frames decoded, or is closed where there are none. Nothing
  // otherwise: `file` stands where the header read left it.
  std::optional<DataLayout> OpenDecoded(const std::string& path, WavFile& file) const;
  // `file` opened on `path` as `layout` says the analysis run reads it: decoded where it was, a RIFX
  // file's samples little-endian. False where it cannot be.
  bool OpenAgain(const std::string& path, const DataLayout& layout, WavFile& file) const;

 private:
  ReadFunction read_;
  const ContainerReader* containers_;
};

}  // namespace velmaris

#pragma once

#include <memory>
#include <optional>

#include "FolderWalk.h"
#include "input/FileLayer.h"

namespace velmaris::cli {

// Makes sure a pair's run reads the two files the walk saw and nothing swapped in since, such as
// a link put in a file's place: the read function it hands the file layer compares the device
// and inode of each descriptor before the first byte is read, and refuses any other file.
class OpenedFileCheck {
 public:
  // The run may read the WavPack correction files the walk saw beside them too.
  OpenedFileCheck(FileIdentity master, FileIdentity copy, std::optional<FileIdentity> masterCorrection = {},
                  std::optional<FileIdentity> copyCorrection = {});

  // For FileAccess::read. Copies share this check's record.
  ReadFunction Read() const;

  // Whether the analysis run tried to read a file that is neither.
  bool Refused() const;
  // Whether the analysis run read from both files (from the one, where master and copy are one file).
  bool ReadBoth() const;

 private:
  struct Record;
  std::shared_ptr<Record> record_;
};

}  // namespace velmaris::cli

#pragma once

// RIFF chunks that another form stores as bytes of its own (flac's foreign metadata blocks,
// WavPack's stored header and trailer), read as a WAV file's chunks are; and the reads the
// metadata readers share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "metadata/MetadataField.h"

namespace velmaris::forms {

class InputFile;

// The chunks a form stores, gathered in file order and read as one WAV file's.
class StoredChunks {
 public:
  // The chunks in `bytes`: a RIFF form's 12-byte header is passed over, and so is a data chunk's
  // header, whose samples the form stores as its own.
  void Add(const std::uint8_t* bytes, std::size_t size, metadata::FileMetadata& out);
  // Their fields and faults, as the WAV family's reader gives them, behind those of `out`.
  void ReadInto(metadata::FileMetadata& out) const;

 private:
  std::vector<std::uint8_t> chunks_;  // tag, size, payload and pad of each
};

// `size` bytes of `file` from `at`; false where the file does not hold them all.
bool ReadBytesAt(InputFile& file, std::uint64_t at, std::size_t size, std::vector<std::uint8_t>& out);

std::uint64_t BigEndianAt(const std::uint8_t* bytes, int count);

// Text as stored, up to its first NUL.
std::string TextOf(const std::uint8_t* bytes, std::size_t size);

// A fault of a block or chunk of the form `where` names: "cut short", "runs past the end".
void AddFault(metadata::FileMetadata& out, const std::string& name, const std::string& text,
              const std::string& where);

}  // namespace velmaris::forms

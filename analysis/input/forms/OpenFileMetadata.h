#pragma once

// The metadata of a file of a form other than RIFF through the source the run holds open: its
// form recognised by its first bytes, as the readers recognise it, and never opened again.

#include <cstdint>
#include <string>

#include "metadata/MetadataField.h"

namespace velmaris {
class ByteSource;
}

namespace velmaris::forms {

// `file` is the open file at `path`, `length` bytes long; it is read from byte 0 and its
// position left anywhere. A file of no form read here, or a RIFF one, gives no field.
metadata::FileMetadata ReadOpenFileMetadata(ByteSource& file, std::uint64_t length, const std::string& path);

}  // namespace velmaris::forms

#pragma once

// The bottom of a WavFile: where its bytes come from. A file of the system, a file held in
// memory and a stream decoded from another container are its implementations.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmaris {

// Why a source stopped: the word the report puts in parentheses, and the reason behind it.
struct SourceFailure {
  std::string kind = "read error";
  std::string reason;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills up to `size` bytes from the current position and returns the count: 0 at the end, -1
  // where the source failed (Failure says why).
  virtual long Read(std::uint8_t* buffer, std::size_t size) = 0;
  // Moves the position to `offset`; false, with Failure set, where the source cannot.
  virtual bool Seek(std::uint64_t offset) = 0;
  // Why the last Read or Seek failed.
  virtual SourceFailure Failure() const = 0;
  // The bytes a decoded stream holds behind the data it declares, known once it was read to
  // the end of that data; 0 for any other source.
  virtual std::uint64_t BytesBehindDeclared() const { return 0; }
};

}  // namespace velmaris

#pragma once

// The compressed bytes of a container, read through the file layer like any WAV file, so that
// files held in memory and the system read of tests reach the decoders too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "input/FileLayer.h"

namespace velmaris::forms {

class InputFile {
 public:
  explicit InputFile(const ReadFunction& read) : file_(read) {}

  // False, with the reason, where the path is no regular file that can be read.
  bool Open(const std::string& path, std::string* reason);
  // Up to `size` bytes from the read position: fewer only at the end or where a read failed.
  std::size_t ReadSome(void* out, std::size_t size);
  bool Seek(std::uint64_t offset) { return file_.Seek(offset); }
  std::uint64_t Position() const { return file_.Position(); }
  std::uint64_t Length() const { return length_; }
  const std::string& ReadError() const { return file_.ReadError(); }

 private:
  WavFile file_;
  std::uint64_t length_ = 0;
};

}  // namespace velmaris::forms

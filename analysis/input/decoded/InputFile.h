#pragma once

// The compressed bytes of a container, read through the file layer like any WAV file, so that
// files held in memory and the system read of tests reach the decoders too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "input/ByteSource.h"
#include "input/FileLayer.h"

namespace velmaris::forms {

class InputFile {
 public:
  InputFile(std::string path, const ReadFunction& read) : path_(std::move(path)), read_(read), file_(read) {}

  // Opens the file by its path: false, with the reason, where it is no regular file that can be read.
  bool Open(std::string* reason);
  // Reads from the file that `source` has open instead, `length` bytes long, from its byte 0:
  // the file the analysis run opened, handed on. False, with the reason, where it cannot seek there.
  bool Take(std::unique_ptr<ByteSource> source, std::uint64_t length, std::string* reason);
  // What Take was given, handed back where the file is of no form read here.
  std::unique_ptr<ByteSource> GiveBack() { return file_.TakeSource(); }
  // From now on, as from Open on, the file's end in front of its length is a read error: a
  // decoder would take it for the end of its stream.
  void ExpectLength() { file_.ExpectEnd(length_); }

  // Up to `size` bytes from the read position: fewer only at the end or where a read failed.
  std::size_t ReadSome(void* out, std::size_t size);
  bool Seek(std::uint64_t offset) { return file_.Seek(offset); }
  std::uint64_t Position() const { return file_.Position(); }
  std::uint64_t Length() const { return length_; }
  const std::string& ReadError() const { return file_.ReadError(); }
  // A file beside this one is opened by its path with the same read.
  const std::string& Path() const { return path_; }
  const ReadFunction& Read() const { return read_; }

 private:
  std::string path_;
  ReadFunction read_;
  WavFile file_;
  std::uint64_t length_ = 0;
};

}  // namespace velmaris::forms

/*
 * Opens a file by path or takes over a source already open, then hands out bytes no further than
 * the length given at that time.
 */
#include "input/decoded/InputFile.h"

#include <algorithm>
#include <utility>

namespace velmaris::forms {

bool InputFile::Open(std::string* reason) {
  const auto length = QueryFileLength(path_, reason);
  if (!length || !file_.Open(path_, reason)) return false;
  length_ = static_cast<std::uint64_t>(*length);
  ExpectLength();
  return true;
}

bool InputFile::Take(std::unique_ptr<ByteSource> source, std::uint64_t length, std::string* reason) {
  // The run read the file's first piece: its position is wherever that left it.
  if (!source || !source->Seek(0)) {
    *reason = source ? source->Failure().reason : "not open";
    return false;
  }
  file_.Open(std::move(source));
  // Unlike Open, this leaves the call of ExpectLength to the caller.
  length_ = length;
  return true;
}

std::size_t InputFile::ReadSome(void* out, std::size_t size) {
  const std::uint64_t from = file_.Position();
  // A position past the length gives 0, where the bare subtraction would wrap to a huge count.
  const std::uint64_t left = length_ > from ? length_ - from : 0;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
  file_.ReadRecord(out, want);
  // The distance moved is the count, so a short read reports what it got.
  return static_cast<std::size_t>(file_.Position() - from);
}

}  // namespace velmaris::forms

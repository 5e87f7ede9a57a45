#include "input/decoded/InputFile.h"

#include <algorithm>

namespace velmaris::forms {

bool InputFile::Open(const std::string& path, std::string* reason) {
  const auto length = QueryFileLength(path, reason);
  if (!length || !file_.Open(path, reason)) return false;
  length_ = static_cast<std::uint64_t>(*length);
  // A decoder takes the file's early end for the end of its stream: it is a read error.
  file_.ExpectEnd(length_);
  return true;
}

std::size_t InputFile::ReadSome(void* out, std::size_t size) {
  const std::uint64_t from = file_.Position();
  const std::uint64_t left = length_ > from ? length_ - from : 0;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
  file_.ReadRecord(out, want);
  return static_cast<std::size_t>(file_.Position() - from);
}

}  // namespace velmaris::forms

#include "input/tags/TagStream.h"

#include <algorithm>
#include <limits>

#include "input/decoded/InputFile.h"

namespace velmaris::forms {

TagStream::TagStream(InputFile& file)
    : file_(file),
      name_(file.Path()),
      length_(static_cast<long>(std::min<std::uint64_t>(file.Length(), std::numeric_limits<long>::max()))) {}

TagLib::ByteVector TagStream::readBlock(unsigned long length) {
  // A size read from a hostile tag asks for no more than the file holds.
  if (position_ >= length_) return {};
  const auto want = static_cast<unsigned int>(
      std::min<unsigned long>({length, static_cast<unsigned long>(length_ - position_), 1UL << 30}));
  TagLib::ByteVector bytes(want, '\0');
  if (!file_.Seek(static_cast<std::uint64_t>(position_))) return {};
  const std::size_t got = file_.ReadSome(bytes.data(), want);
  bytes.resize(static_cast<unsigned int>(got));
  position_ += static_cast<long>(got);
  return bytes;
}

void TagStream::seek(long offset, Position from) {
  const long base = from == Beginning ? 0 : from == Current ? position_ : length_;
  // TagLib seeks from the end by sizes it read; a position outside the file reads nothing.
  if (offset > 0 && base > std::numeric_limits<long>::max() - offset) {
    position_ = length_;
  } else {
    position_ = std::max(0L, base + offset);
  }
}

}  // namespace velmaris::forms

/*
 * Measures and opens a file, reads its head and passes both the bytes and the open source to the
 * reader.
 */
#include "support/OfferFile.h"

#include <array>
#include <cstdint>

namespace velmaris::testing {

std::optional<ContainerOpening> OfferFile(const ContainerReader& reader, const std::string& path,
                                          const ReadFunction& read) {
  const std::optional<std::int64_t> length = QueryFileLength(path, nullptr);
  WavFile file(read);
  if (!length || !file.Open(path, nullptr)) return std::nullopt;
  std::array<std::uint8_t, 64> head{};
  const std::size_t headBytes = file.ReadAt(0, head.data(), head.size());
  // `head` is a local array, so the reader can use these bytes only during Open; `headBytes` tells
  // how many were read.
  OfferedFile offered{path, read, head.data(), headBytes, static_cast<std::uint64_t>(*length), file.TakeSource()};
  return reader.Open(offered);
}

}  // namespace velmaris::testing

// The chunk walk of libsndfile's forms, over files spelled as byte literals: where the sound
// data lie, a file cut inside them, and the bytes that no chunk holds.

#include "input/sndfile/FormChunks.h"

#include <gtest/gtest.h>

#include <string>

#include "input/FileLayer.h"
#include "input/decoded/InputFile.h"
#include "support/ByteLiteral.h"

namespace velmaris::forms {
namespace {

using namespace testing::bytes;

// The size is given apart from the payload, so a case can declare more than it holds: 300 over 3
// bytes still takes 8 + 3 + 1 = 12 bytes of the file. The pad goes by the payload's real length
// and is not counted in the size.
Bytes AiffChunk(const std::string& tag, const Bytes& payload, std::uint64_t size) {
  Bytes chunk = T(tag) + Be(size, 4) + payload;
  if (payload.size() % 2 == 1) chunk.push_back(0);
  return chunk;
}
Bytes AiffChunk(const std::string& tag, const Bytes& payload) { return AiffChunk(tag, payload, payload.size()); }
// FORM, a COMM of 18 bytes and SSND around `data` (its offset field `offset`), 54 bytes in front of
// the data where the offset is 0.
Bytes Aiff(const Bytes& data, std::uint64_t offset = 0) {
  // COMM takes 8 + 18 bytes and SSND 8 + 8 in front of its data, which with the 12 of the FORM
  // header makes 54. An offset of 4 moves the start to 58 and leaves 8 of 12 bytes as sound.
  const Bytes chunks = AiffChunk("COMM", Fill(18)) + AiffChunk("SSND", Be(offset, 4) + Be(0, 4) + data);
  return T("FORM") + Be(chunks.size() + 4, 4) + T("AIFF") + chunks;
}

const Bytes kW64Tail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
// The size passed in counts the 24 bytes of id and size too, so a fmt of 16 bytes is declared as
// 40. The zeros that fill a chunk to a multiple of 8 are not counted: 24 + 5 bytes are declared as
// 29 and take 32.
Bytes W64Chunk(const std::string& tag, const Bytes& payload, std::uint64_t size) {
  Bytes chunk = T(tag) + kW64Tail + U64(size) + payload;
  while (chunk.size() % 8) chunk.push_back(0);
  return chunk;
}
// riff and wave, a fmt of 16 bytes and data: 104 bytes in front of the data.
Bytes W64(const Bytes& data, std::optional<std::uint64_t> dataSize = std::nullopt) {
  const Bytes chunks =
      W64Chunk("fmt ", Fill(16), 40) + W64Chunk("data", data, dataSize.value_or(24 + data.size()));
  const Bytes riffTail = {0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  return T("riff") + riffTail + U64(40 + chunks.size()) + T("wave") + kW64Tail + chunks;
}

// No pad follows an odd payload here, unlike in the two builders above.
Bytes CafChunk(const std::string& tag, const Bytes& payload, std::uint64_t size) {
  return T(tag) + Be(size, 8) + payload;
}
// caff, a desc of 32 bytes and data: 68 bytes in front of the data.
Bytes Caf(const Bytes& data, std::optional<std::uint64_t> dataSize = std::nullopt) {
  // The declared size covers the 4 bytes in front of the samples: 4 + 10 over 1000 bytes leaves
  // 990 that no chunk holds, from 68 + 10 = 78.
  return T("caff") + Be(0x00010000, 4) + CafChunk("desc", Fill(32), 32) +
         CafChunk("data", Be(0, 4) + data, dataSize.value_or(4 + data.size()));
}

Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

struct WalkCase {
  const char* name;
  Container container;
  Bytes file;
  FormChunks expected;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

// With 12 bytes of data, what is appended begins at 54 + 12 = 66 in AIFF and at 68 + 12 = 80 in
// CAF. In W64 the data chunk of 36 bytes is filled to 40, so it begins at 80 + 40 = 120.
const Bytes kData = Fill(12, 0x55);
const Bytes kNoise = {0x81, 0x02, 0xF3, 0x04, 0x95, 0x06, 0x07, 0x88,
                      0x19, 0x0A, 0xBB, 0x0C, 0x0D, 0xEE, 0x0F, 0x90};

// clang-format off
const WalkCase kCases[] = {
    {"aiff_whole", Container::Aiff, Aiff(kData), {true, 54, 12, 12, 0, 0}},
    {"aiff_noise_behind", Container::Aiff, Aiff(kData) + kNoise, {true, 54, 12, 12, 66, 16}},
    {"aiff_three_bytes_behind", Container::Aiff, Aiff(kData) + Bytes{0, 2, 0}, {true, 54, 12, 12, 66, 3}},
    {"aiff_zeros_behind", Container::Aiff, Aiff(kData) + Fill(7), {true, 54, 12, 12, 0, 0}},
    {"aiff_eight_zeros_behind", Container::Aiff, Aiff(kData) + Fill(8), {true, 54, 12, 12, 66, 8}},
    {"aiff_chunk_behind", Container::Aiff, Aiff(kData) + AiffChunk("ID3 ", Fill(3)), {true, 54, 12, 12, 0, 0}},
    {"aiff_chunk_past_end", Container::Aiff, Aiff(kData) + AiffChunk("ID3 ", Fill(3), 300), {true, 54, 12, 12, 66, 12}},
    {"aiff_odd_without_pad", Container::Aiff, Aiff(Fill(11)), {true, 54, 11, 11, 0, 0}},
    {"aiff_ssnd_offset", Container::Aiff, Aiff(kData, 4), {true, 58, 8, 8, 0, 0}},
    {"aiff_cut", Container::Aiff, Cut(Aiff(Fill(100)), 60), {true, 54, 100, 6, 0, 0}},
    {"aiff_noise_in_front", Container::Aiff,
     T("FORM") + Be(100, 4) + T("AIFF") + kNoise + AiffChunk("SSND", Fill(8) + kData), {false, 0, 0, 0, 12, 44}},
    {"w64_whole", Container::W64, W64(kData), {true, 104, 12, 12, 0, 0}},
    {"w64_noise_behind", Container::W64, W64(kData) + kNoise, {true, 104, 12, 12, 120, 16}},
    {"w64_chunk_behind", Container::W64, W64(kData) + W64Chunk("junk", Fill(5), 29), {true, 104, 12, 12, 0, 0}},
    {"w64_size_below_header", Container::W64, W64(kData) + W64Chunk("junk", Fill(8), 3), {true, 104, 12, 12, 120, 32}},
    {"w64_cut", Container::W64, Cut(W64(Fill(100)), 110), {true, 104, 100, 6, 0, 0}},
    {"caf_whole", Container::Caf, Caf(kData), {true, 68, 12, 12, 0, 0}},
    {"caf_noise_behind", Container::Caf, Caf(kData) + kNoise, {true, 68, 12, 12, 80, 16}},
    {"caf_zero_byte_behind", Container::Caf, Caf(kData) + Fill(1), {true, 68, 12, 12, 0, 0}},
    {"caf_chunk_behind", Container::Caf, Caf(kData) + CafChunk("free", Fill(5), 5), {true, 68, 12, 12, 0, 0}},
    {"caf_declares_less", Container::Caf, Caf(Fill(1000), 4 + 10), {true, 68, 10, 10, 78, 990}},
    {"caf_to_the_end", Container::Caf, Caf(Fill(1000), UINT64_MAX), {true, 68, 1000, 1000, 0, 0}},
    {"caf_cut", Container::Caf, Cut(Caf(Fill(100)), 74), {true, 68, 100, 6, 0, 0}},
};
// clang-format on

class FormChunksWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FormChunksWalk, FindsTheSoundDataAndTheBytesNoChunkHolds) {
  const WalkCase& c = GetParam();
  // Pieces of 7 bytes are shorter than an AIFF chunk header of 8, so no header comes in one piece.
  // Declared in front of the file, the memory also outlives it.
  MemoryFiles memory(7);
  memory.Hold("form", c.file.data(), c.file.size());
  InputFile file("form", ReadFunction{});
  std::string reason;
  ASSERT_TRUE(file.Open(&reason)) << reason;
  const FormChunks found = WalkFormChunks(file, c.container);
  const FormChunks& e = c.expected;
  EXPECT_EQ(found.dataFound, e.dataFound);
  EXPECT_EQ(found.dataOffset, e.dataOffset);
  EXPECT_EQ(found.declaredBytes, e.declaredBytes);
  EXPECT_EQ(found.presentBytes, e.presentBytes);
  EXPECT_EQ(found.strayOffset, e.strayOffset);
  // Seven zeros behind the last chunk are expected as no stray bytes, eight as stray. A chunk that
  // runs past the end is stray from its tag on.
  EXPECT_EQ(found.strayBytes, e.strayBytes);
  // A size of UINT64_MAX is expected back as the 1000 bytes present, so data that run to the end
  // do not count as cut.
  EXPECT_EQ(found.Cut(), e.presentBytes < e.declaredBytes);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormChunksWalk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WalkCase>& param) {
                           // GoogleTest takes only letters, digits and underscores here, and each
                           // name once.
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmaris::forms

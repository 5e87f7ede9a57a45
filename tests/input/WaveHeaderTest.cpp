/*
 * Checks how the 44 bytes of a WAVE header become numbers and text, and what is worked out from
 * them. DecodeWaveHeader is tested on bytes in memory and ReadWaveHeader on files, including one
 * that ends inside the header. The remaining tests feed tables of values to the helpers that show
 * a header field as text, count frames, give a duration and choose how a size field is read.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "input/FileLayer.h"
#include "input/riff/HeaderChecks.h"
#include "input/riff/WaveHeader.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::CanonicalHeader;
using testing::EncodeHeader;
using testing::TempDir;
using testing::WriteBytes;

// The vector must not be longer than kWaveHeaderSize, since std::copy does not check the target's
// end. A shorter one leaves the rest zero.
std::array<std::uint8_t, kWaveHeaderSize> Bytes(const std::vector<std::uint8_t>& v) {
  std::array<std::uint8_t, kWaveHeaderSize> bytes{};
  std::copy(v.begin(), v.end(), bytes.begin());
  return bytes;
}

template <std::size_t N>
std::array<char, N> Field(const std::string& text) {
  std::array<char, N> field{};
  std::memcpy(field.data(), text.data(), N);
  return field;
}

TEST(DecodeWaveHeader, TakesEachFieldLittleEndianAndSigned) {
  // Every byte distinct, so a field read from the wrong offset or in the wrong order shows.
  std::vector<std::uint8_t> raw(kWaveHeaderSize);
  // Byte i holds 0x41 + i, so RiffSize at bytes 4 to 7 is 45 46 47 48 and reads as 0x48474645. The
  // last byte is 0x6C, below 0x80, so no field turns negative here.
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(0x41 + i);
  const WaveHeader h = DecodeWaveHeader(Bytes(raw));
  EXPECT_EQ(std::string(h.RiffId.data(), 4), "ABCD");
  EXPECT_EQ(h.RiffSize, 0x48474645);
  EXPECT_EQ(std::string(h.WaveFmtId.data(), 8), "IJKLMNOP");
  EXPECT_EQ(h.FmtSize, 0x54535251);
  EXPECT_EQ(h.FormatTag, 0x5655);
  EXPECT_EQ(h.ChannelCount, 0x5857);
  EXPECT_EQ(h.SamplesPerSec, 0x5C5B5A59);
  EXPECT_EQ(h.BytesPerSec, 0x605F5E5D);
  EXPECT_EQ(h.BlockAlign, 0x6261);
  EXPECT_EQ(h.SampleBits, 0x6463);
  EXPECT_EQ(std::string(h.DataId.data(), 4), "efgh");
  EXPECT_EQ(h.DataSize, 0x6C6B6A69);
}

TEST(DecodeWaveHeader, HighBitsReadAsNegative) {
  std::vector<std::uint8_t> raw(kWaveHeaderSize, 0);
  raw[4] = 0xFF, raw[5] = 0xFF, raw[6] = 0xFF, raw[7] = 0xFF;      // RiffSize
  raw[20] = 0xFE, raw[21] = 0xFF;                                  // FormatTag 65534
  raw[22] = 0x00, raw[23] = 0x80;                                  // ChannelCount 32768
  raw[40] = 0x00, raw[41] = 0x00, raw[42] = 0x00, raw[43] = 0x80;  // DataSize 2^31
  // A set top bit takes 2^16 or 2^32 off the stored value: 65534 - 65536 = -2 for FormatTag, and
  // four FF bytes give -1 for RiffSize.
  const WaveHeader h = DecodeWaveHeader(Bytes(raw));
  EXPECT_EQ(h.RiffSize, -1);
  EXPECT_EQ(h.FormatTag, -2);
  EXPECT_EQ(h.ChannelCount, -32768);
  EXPECT_EQ(h.DataSize, INT32_MIN);
}

TEST(ReadWaveHeader, RoundTripsAndLeavesThePositionAtByte44) {
  TempDir dir;
  auto bytes = EncodeHeader(CanonicalHeader(4));
  bytes.insert(bytes.end(), {0x11, 0x22, 0x33, 0x44});
  WriteBytes(dir.File("a.wav"), bytes);
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("a.wav"), nullptr));
  const WaveHeader h = ReadWaveHeader(file);
  EXPECT_EQ(EncodeHeader(h), EncodeHeader(CanonicalHeader(4)));
  std::array<std::uint8_t, 4> next{};
  file.ReadRecord(next.data(), next.size());
  EXPECT_EQ(next, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));
  // The last read ended exactly at the file's end without asking for more, and that alone does not
  // set Eof.
  EXPECT_FALSE(file.Eof());
}

TEST(ReadWaveHeader, AShortFileLeavesTheMissingFieldsZero) {
  TempDir dir;
  auto bytes = EncodeHeader(CanonicalHeader(400));
  bytes.resize(26);  // ends inside SamplesPerSec
  WriteBytes(dir.File("short.wav"), bytes);
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("short.wav"), nullptr));
  const WaveHeader h = ReadWaveHeader(file);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(std::string(h.RiffId.data(), 4), "RIFF");
  EXPECT_EQ(h.ChannelCount, 2);
  // SamplesPerSec fills bytes 24 to 27 and the file stops after 25. The two bytes lost are the
  // high half, zero for 44100, so the rate still comes out whole.
  EXPECT_EQ(h.SamplesPerSec, 44100 & 0xFFFF);
  EXPECT_EQ(h.BlockAlign, 0);
  EXPECT_EQ(h.SampleBits, 0);
  EXPECT_EQ(h.DataId, (std::array<char, 4>{}));
  EXPECT_EQ(h.DataSize, 0);
}

TEST(HeaderFieldText, ShowsEveryByteAsOneVisibleCharacter) {
  // Rows with a NUL give the string its length, or it would end at the NUL. The DEL row is split
  // in two literals because a hex escape would otherwise take the b after it as another digit.
  struct Case {
    std::string bytes;
    std::string shown;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"RIFF", "RIFF"},
      {"riff", "riff"},
      {std::string("RI\0F", 4), "RI\u2400F"},                // never cut at a NUL
      {std::string("\0\0\0\0", 4), "\u2400\u2400\u2400\u2400"},
      {"\t\r\n\x1f", "\u2409\u240D\u240A\u241F"},            // cannot break or tab the report line
      {"a\x7f" "b ", "a\u2421b "},
      {"\x80\x9f\xe9\xff", "\u20AC\u0178\u00E9\u00FF"},      // Windows-1252, as UTF-8
      {"\x81\x8d\x8f\x90\x9d", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // undefined in that code page
      {"\xa0\xad", "\u00A0\u00AD"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(HeaderFieldText(c.bytes.data(), c.bytes.size()), c.shown);
  }
}

// The quotient is dataSize * 8 / bits / channels, rounded once it is complete as far as these rows
// show: 10 bytes of 16-bit stereo are 2.5 frames and give 2, 14 bytes are 3.5 and give 4. Three
// bytes at 12 bits give 24 / 12 = 2, so bits are not first cut to whole bytes. Negative values
// keep their sign through the division, and zero bits or channels give 0 frames.
TEST(FramesOf, DividesInOrderAndRoundsHalvesToEven) {
  struct Case {
    std::int64_t dataSize;
    std::int16_t bits;
    std::int16_t channels;
    std::int64_t frames;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {40, 16, 2, 10},     {41, 16, 2, 10},     {43, 16, 2, 11},
      {10, 16, 2, 2},      {14, 16, 2, 4},      {18, 16, 2, 4},      {22, 16, 2, 6},
      {999, 8, 1, 999},    {1000, 24, 1, 333},  {1001, 24, 1, 334},  {3, 12, 1, 2},
      {4, 4, 1, 8},        {7, 8, 2, 4},        {5, 8, 2, 2},
      {0, 16, 2, 0},       {-4, 16, 2, -1},     {40, -16, 2, -10},   {40, 16, -2, -10},
      {4294967295, 16, 2, 1073741824},          {4294967295, 1, 1, 34359738360},
      {100, 0, 2, 0},      {100, 16, 0, 0},     {100, 7, 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dataSize << " bytes, " << c.bits << " bits, " << c.channels << " ch");
    EXPECT_EQ(FramesOf(c.dataSize, c.bits, c.channels), c.frames);
  }
}

// A zero rate gives 0.0 even for 0 / 0, which would be NaN as a plain division. A negative rate is
// divided as it stands.
TEST(DurationOf, IsTheUnroundedQuotientAndZeroWithoutARate) {
  EXPECT_DOUBLE_EQ(DurationOf(5534550, 44100), 125.5);
  EXPECT_DOUBLE_EQ(DurationOf(1, 3), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(DurationOf(100, -50), -2.0);
  EXPECT_EQ(DurationOf(12345, 0), 0.0);
  EXPECT_EQ(DurationOf(0, 0), 0.0);
}

// The second argument decides how a negative field is read. Below 2^31 it stays as it is; from
// 2^31 on, 2^32 is added, so -1 becomes 4294967295. A field that is not negative, such as 1000, is
// the same either way.
TEST(SizeField, UnsignedOnlyFromTwoGibibytesUp) {
  const std::int64_t twoGiB = std::int64_t{1} << 31;
  EXPECT_EQ(SizeField(-1, twoGiB - 1), -1);
  EXPECT_EQ(SizeField(-1, twoGiB), 4294967295);
  EXPECT_EQ(SizeField(INT32_MIN, twoGiB + 100), twoGiB);
  EXPECT_EQ(SizeField(1000, twoGiB + 100), 1000);
}

}  // namespace
}  // namespace velmaris

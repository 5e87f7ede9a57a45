// FLAC streams whose frames disagree with their STREAMINFO, written by flac and then changed
// byte by byte, frame checksums and all, so that libFLAC takes every frame as sound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AnalyseWithReaders.h"
#include "cli/EncodedFrames.h"
#include "cli/ExternalTools.h"
#include "input/forms/LosslessReaders.h"
#include "input/riff/WaveHeader.h"
#include "support/OfferFile.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::Analysed;
using testing::AnalyseWithReaders;
using testing::EncodedFrame;
using testing::FileBytes;
using testing::FlacFrames;
using testing::TempDir;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFrames = 20000;  // frames of 4096: 0, 4096, ..., 16384

std::vector<double> Noise(const SampleFormat& format, std::size_t frames, unsigned seed) {
  std::vector<double> values;
  const double top = std::ldexp(1.0, format.containerBits - 1) - 2;
  for (std::size_t i = 0; i < frames * static_cast<std::size_t>(format.channels); ++i) {
    seed = seed * 1103515245u + 12345u;
    values.push_back(
        std::round((static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 1.6 - 0.8) * top));
  }
  return values;
}

std::uint8_t Crc8(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF;
  }
  return static_cast<std::uint8_t>(crc);
}

std::uint16_t Crc16(const std::uint8_t* data, std::size_t size) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= static_cast<unsigned>(data[i]) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x8005) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

// The bytes of a frame header in front of its CRC-8: the fixed four, the coded number and the
// block size and rate that the codes of byte 2 place behind it.
std::size_t FrameHeaderBytes(const std::uint8_t* frame) {
  std::size_t size = 4;
  for (std::uint8_t lead = frame[4]; lead & 0x80; lead = static_cast<std::uint8_t>(lead << 1)) ++size;
  if ((frame[4] & 0x80) == 0) ++size;
  const unsigned blockCode = frame[2] >> 4;
  const unsigned rateCode = frame[2] & 0x0F;
  size += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
  size += rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
  return size;
}

// Frame `index` of `file` with byte 2's rate code replaced, its CRC-8 and CRC-16 made right.
void SetFrameRateCode(Bytes& file, const std::vector<EncodedFrame>& frames, std::size_t index, unsigned code) {
  std::uint8_t* frame = file.data() + frames[index].offset;
  const std::size_t end = index + 1 < frames.size() ? frames[index + 1].offset : file.size();
  const std::size_t size = end - frames[index].offset;
  frame[2] = static_cast<std::uint8_t>((frame[2] & 0xF0) | code);
  const std::size_t header = FrameHeaderBytes(frame);
  frame[header] = Crc8(frame, header);
  const std::uint16_t crc = Crc16(frame, size - 2);
  frame[size - 2] = static_cast<std::uint8_t>(crc >> 8);
  frame[size - 1] = static_cast<std::uint8_t>(crc & 0xFF);
}

// A master and its FLAC copy in `dir`: master.wav and copy.flac, 16-bit stereo at 44100 Hz.
void WriteMasterAndCopy(const TempDir& dir, std::size_t frames, const std::vector<std::string>& flacArgs = {}) {
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, Noise(format, frames, 12345)));
  std::vector<std::string> argv{"flac", "-s", "-f"};
  argv.insert(argv.end(), flacArgs.begin(), flacArgs.end());
  argv.insert(argv.end(), {dir.File("master.wav"), "-o", dir.File("copy.flac")});
  ASSERT_TRUE(testing::RunTool(argv));
}

// Every frame of a stream is at its STREAMINFO's rate: one at another, its samples the
// master's, is a decoding failure where it starts, not a copy that passes as identical.
TEST(FlacFrames, AFrameAtAnotherRateThanTheStreamIsADecodingFailure) {
  VELMARIS_REQUIRE_TOOL("flac");
  struct Case {
    const char* name;
    unsigned code;  // the frame header's rate code; 9 is 44100 Hz
    const char* reason;
  };
  const Case cases[] = {
      {"48 kHz", 10, "a frame at 48000 Hz where the stream holds 44100 Hz"},
      {"22.05 kHz", 6, "a frame at 22050 Hz where the stream holds 44100 Hz"},
  };
  TempDir dir;
  WriteMasterAndCopy(dir, kFrames);
  const Bytes original = FileBytes(dir.File("copy.flac"));
  const std::vector<EncodedFrame> frames = FlacFrames(dir.File("copy.flac"));
  ASSERT_EQ(frames.size(), 5u);
  ASSERT_EQ(original[frames[2].offset + 2] & 0x0F, 9) << "flac names 44100 Hz by its code";
  for (const Case& c : cases) {
    Bytes changed = original;
    SetFrameRateCode(changed, frames, 2, c.code);
    testing::WriteBytes(dir.File("copy.flac"), changed);

    const Analysed analysed = AnalyseWithReaders(dir.File("master.wav"), dir.File("copy.flac"));
    EXPECT_EQ(analysed.result.verdict, Verdict::NotCompared) << c.name << "\n" << analysed.report;
    const std::string line = "Error in File 2 (decoding): frame at sample " +
                             std::to_string(frames[2].firstFrame) + ": " + c.reason + "\n";
    EXPECT_NE(analysed.report.find(line), std::string::npos) << c.name << "\n" << analysed.report;
  }
}

// The samples a FLAC stream serves behind a seek to byte `offset`, read to their end.
Bytes SamplesBehindSeek(const std::string& path, std::uint64_t offset) {
  const forms::LosslessReaders readers;
  std::optional<ContainerOpening> opening = testing::OfferFile(readers, path);
  if (!opening || !opening->samples) return {};
  ByteSource& samples = *opening->samples;
  Bytes served;
  if (offset > 0 && !samples.Seek(offset)) return served;
  Bytes buffer(10000);
  for (long got; (got = samples.Read(buffer.data(), buffer.size())) > 0;)
    served.insert(served.end(), buffer.begin(), buffer.begin() + got);
  return served;
}

// A stream whose one frame holds all it declares, with the frames of other sound behind it that
// number themselves from 0 again: libFLAC's own seek lands in those, where reading from the
// start never goes. Behind every seek are the samples read from the start.
TEST(FlacFrames, ASeekServesTheSamplesReadFromTheStartNotThoseOfAFrameNumberedAlike) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("other.wav"), testing::FormatWav(format, Noise(format, 8 * 4096, 777)));
  WriteMasterAndCopy(dir, 4096, {"-b", "4096"});
  ASSERT_TRUE(
      testing::RunTool({"flac", "-s", "-f", "-b", "4096", dir.File("other.wav"), "-o", dir.File("other.flac")}));
  const std::vector<EncodedFrame> otherFrames = FlacFrames(dir.File("other.flac"));
  ASSERT_EQ(otherFrames.size(), 8u);
  constexpr std::uint32_t kDeclared = 3000;
  Bytes copy = FileBytes(dir.File("copy.flac"));
  for (int i = 0; i < 4; ++i)
    copy[22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kDeclared >> (24 - 8 * i));
  const Bytes other = FileBytes(dir.File("other.flac"));
  copy.insert(copy.end(), other.begin() + static_cast<std::ptrdiff_t>(otherFrames[0].offset), other.end());
  testing::WriteBytes(dir.File("copy.flac"), copy);

  const Bytes master = FileBytes(dir.File("master.wav"));
  const Bytes fromStart = SamplesBehindSeek(dir.File("copy.flac"), 0);
  ASSERT_EQ(fromStart.size(), kDeclared * 4u);
  ASSERT_TRUE(std::equal(fromStart.begin(), fromStart.end(), master.begin() + kWaveHeaderSize));
  for (const std::uint64_t frame : {1u, 1000u, 1500u, 2000u, 2500u, 2999u}) {
    const Bytes behind = SamplesBehindSeek(dir.File("copy.flac"), frame * 4);
    EXPECT_TRUE(
        behind.size() == fromStart.size() - frame * 4 &&
        std::equal(behind.begin(), behind.end(), fromStart.begin() + static_cast<std::ptrdiff_t>(frame * 4)))
        << "behind a seek to frame " << frame << ": " << behind.size() << " bytes";
  }
}

// `file` with STREAMINFO's sample count (its low 32 bits, big-endian at byte 22) set to `count`.
void DeclareSamples(Bytes& file, std::uint32_t count) {
  for (std::size_t i = 0; i < 4; ++i) file[22 + i] = static_cast<std::uint8_t>(count >> (24 - 8 * i));
}

// A stream that declares fewer samples than its frames hold against a master of the declared
// length: the frames behind the declared count were never compared, as bytes behind a WAV data
// chunk. A tag or stray bytes behind the last frame hold no frame and leave the copy identical.
TEST(FlacFrames, FramesBehindTheDeclaredCountAreUnreadData) {
  VELMARIS_REQUIRE_TOOL("flac");
  struct Case {
    const char* name;
    std::uint32_t declared;  // of the 132300 frames the copy's frames hold
    std::size_t tagBytes;    // an ID3v1 tag appended behind the last frame
    std::uint64_t behind;    // frames behind the declared count
  };
  const Case cases[] = {
      {"half declared", 66150, 0, 66150},                // in frame 16 of 4096 and behind it
      {"one frame less", 132300 - 1228, 0, 1228},        // the last frame alone
      {"all but a frame's part", 132300 - 100, 0, 100},  // part of the last frame
      {"all declared", 132300, 0, 0},
      {"all declared, a tag behind", 132300, 128, 0},
  };
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  const std::vector<double> values = Noise(format, 132300, 4321);
  testing::WriteBytes(dir.File("whole.wav"), testing::FormatWav(format, values));
  ASSERT_TRUE(testing::RunTool({"flac", "-s", "-f", dir.File("whole.wav"), "-o", dir.File("whole.flac")}));
  const Bytes whole = FileBytes(dir.File("whole.flac"));
  for (const Case& c : cases) {
    const std::vector<double> declared(values.begin(),
                                       values.begin() + 2 * static_cast<std::ptrdiff_t>(c.declared));
    testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, declared));
    Bytes copy = whole;
    DeclareSamples(copy, c.declared);
    Bytes tag(c.tagBytes, ' ');
    if (!tag.empty()) std::copy_n("TAG", 3, tag.begin());
    copy.insert(copy.end(), tag.begin(), tag.end());
    testing::WriteBytes(dir.File("copy.flac"), copy);

    const Analysed analysed = AnalyseWithReaders(dir.File("master.wav"), dir.File("copy.flac"));
    ASSERT_TRUE(analysed.result.comparison) << c.name;
    const ComparisonResult& comparison = *analysed.result.comparison;
    EXPECT_EQ(analysed.result.verdict, c.behind > 0 ? Verdict::NotCompared : Verdict::Identical)
        << c.name << "\n"
        << analysed.report;
    EXPECT_EQ(comparison.framesBehindDeclared(2), c.behind) << c.name;
    EXPECT_EQ(comparison.unreadBytes(2), c.behind * 4) << c.name;
    EXPECT_EQ(comparison.unreadData(2), c.behind > 0) << c.name;
    EXPECT_EQ(comparison.mismatches, 0) << c.name;
  }
}

}  // namespace
}  // namespace velmaris

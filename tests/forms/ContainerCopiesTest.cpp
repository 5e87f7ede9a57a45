// Copies of one WAV master written by flac and wavpack, read through the containers seam by the
// same analysis run that compares WAV files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "AnalyseWithReaders.h"
#include "cli/EncodedFrames.h"
#include "cli/ExternalTools.h"
#include "input/forms/LosslessReaders.h"
#include "support/OfferFile.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::Analysed;
using testing::AnalyseWithReaders;
using testing::TempDir;

constexpr std::size_t kFrames = 20000;  // several FLAC frames of 4096 and WavPack blocks
// 57 frames into the fourth FLAC frame (3 * 4096 = 12288), so reporting it rightly takes positions
// that hold across frame borders.
constexpr std::size_t kChangedFrame = 12345;
constexpr int kChangedChannel = 1;  // the right one

// One encoder run and the container its output must be recognised as. `name` becomes the suffix of
// the gtest name, so it may hold only letters, digits and underscores, and no two rows may share
// one.
struct CopyCase {
  const char* name;
  const char* tool;
  SampleType type;
  int bits;
  std::vector<std::string> args;  // between the tool and the master, copy paths
  const char* extension;
  Container container;
};

// Noise that fills the format's range without touching its ends.
std::vector<double> NoiseValues(const SampleFormat& format, std::size_t frames) {
  std::vector<double> values;
  // The fixed seed gives the same noise on each call, and unsigned arithmetic wraps, so the
  // generator cannot overflow.
  unsigned x = 12345;
  // For 16 bits this is 32768 - 2 = 32766. With the factor of 0.8 below, values peak near 26213,
  // which leaves room to add 1 to a sample without leaving the format.
  const double top = format.type == SampleType::Float ? 1.0 : std::ldexp(1.0, format.containerBits - 1) - 2;
  for (std::size_t i = 0; i < frames * static_cast<std::size_t>(format.channels); ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so they are shifted out. The 24 bits left
    // become a fraction in [0, 1), then a value in [-0.8, 0.8).
    const double unit = static_cast<double>(x >> 8) / static_cast<double>(1u << 24) * 1.6 - 0.8;
    // Rounding to float or to a whole number here makes each value one the format can store
    // exactly, so writing it to the WAV loses nothing.
    values.push_back(format.type == SampleType::Float ? static_cast<float>(unit) : std::round(unit * top));
  }
  return values;
}

// Both tools take the master, then -o and the copy, so a case brings only its own switches: flac16
// runs "flac -s -f master.wav -o copy.flac".
bool Encode(const CopyCase& c, const std::string& master, const std::string& copy) {
  std::vector<std::string> argv{c.tool};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  argv.push_back(master);
  argv.push_back("-o");
  argv.push_back(copy);
  return testing::RunTool(argv);
}

class ContainerCopies : public ::testing::TestWithParam<CopyCase> {};

// Encodes the master untouched and again with one sample altered. The first copy must compare as
// identical, which shows that decoding loses nothing; the second must differ at just that sample,
// which shows that the first verdict was not given blindly.
TEST_P(ContainerCopies, AreIdenticalToTheMasterAndShowAChangedSampleWhereItIs) {
  const CopyCase& c = GetParam();
  VELMARIS_REQUIRE_TOOL(c.tool);
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(c.type, c.bits, 2);
  std::vector<double> values = NoiseValues(format, kFrames);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, values));
  // Samples are interleaved, so the right channel of frame 12345 is value 12345 * 2 + 1 = 24691.
  const std::size_t changed = kChangedFrame * 2 + kChangedChannel;
  // One step is the smallest change an integer sample can have. Float samples lie within 0.8 of
  // zero, where adding 1 could pass full scale, so the value is halved instead.
  values[changed] = c.type == SampleType::Float ? values[changed] / 2 : values[changed] + 1;
  testing::WriteBytes(dir.File("changed.wav"), testing::FormatWav(format, values));
  const std::string copy = dir.File(std::string("copy.") + c.extension);
  const std::string changedCopy = dir.File(std::string("changed.") + c.extension);
  ASSERT_TRUE(Encode(c, dir.File("master.wav"), copy));
  ASSERT_TRUE(Encode(c, dir.File("changed.wav"), changedCopy));

  const Analysed same = AnalyseWithReaders(dir.File("master.wav"), copy, true);
  EXPECT_EQ(same.result.verdict, Verdict::Identical) << same.report;
  // Files count from 1, the master first, so 2 is the encoded copy.
  const DataLayout& layout = same.result.files(2).layout;
  EXPECT_EQ(layout.reading, LayoutReading::Decoded);
  EXPECT_EQ(layout.container, c.container);
  EXPECT_TRUE(SameFormat(layout.format, same.result.files(1).layout.format));
  EXPECT_EQ(layout.frames, static_cast<std::int64_t>(kFrames));
  // The report is searched for this exact text, tabs and line end included, so a change to its
  // column layout has to be made here too.
  const std::string containerLine =
      std::string("Container: \t\tWAV / ") + (c.container == Container::Flac ? "FLAC" : "WavPack") + "\n";
  EXPECT_NE(same.report.find(containerLine), std::string::npos) << same.report;

  const Analysed differs = AnalyseWithReaders(dir.File("master.wav"), changedCopy, true);
  // An assertion that stops the test, because the next line dereferences the comparison.
  ASSERT_EQ(differs.result.verdict, Verdict::Different) << differs.report;
  const ComparisonResult& found = *differs.result.comparison;
  EXPECT_EQ(found.mismatches, 1);
  EXPECT_EQ(found.firstDifferenceFrame, static_cast<std::int64_t>(kChangedFrame));
  // Left, then right. Swapped channels would give {1, 0} while the total and the frame above still
  // matched.
  EXPECT_EQ(found.mismatchesPerChannel, (std::vector<std::int64_t>{0, 1}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Copies, ContainerCopies, ::testing::Values(
    CopyCase{"flac16", "flac", SampleType::Int, 16, {"-s", "-f"}, "flac", Container::Flac},
    CopyCase{"flac24", "flac", SampleType::Int, 24, {"-s", "-f"}, "flac", Container::Flac},
    CopyCase{"wavpack16", "wavpack", SampleType::Int, 16, {"-q", "-y"}, "wv", Container::WavPack},
    CopyCase{"wavpack24", "wavpack", SampleType::Int, 24, {"-q", "-y"}, "wv", Container::WavPack},
    CopyCase{"wavpack_float", "wavpack", SampleType::Float, 32, {"-q", "-y"}, "wv", Container::WavPack},
    CopyCase{"wavpack_hybrid", "wavpack", SampleType::Int, 16, {"-q", "-y", "-b3", "-c"}, "wv", Container::WavPack}),
    [](const ::testing::TestParamInfo<CopyCase>& param) { return std::string(param.param.name); });
// clang-format on

// The offset search and the diagnosis seek back and forth: every seek lands on the byte it names.
TEST(DecodedSeek, LandsOnTheBytesTheMasterHoldsThere) {
  const forms::LosslessReaders readers;
  for (const char* tool : {"flac", "wavpack"}) {
    VELMARIS_REQUIRE_TOOL(tool);
    TempDir dir;
    const SampleFormat format = testing::MakeFormat(SampleType::Int, 24, 2);
    // Longer than the file layer's buffer, so that seeks reach the decoder.
    const std::vector<std::uint8_t> wav = testing::FormatWav(format, NoiseValues(format, 10 * kFrames));
    testing::WriteBytes(dir.File("master.wav"), wav);
    const bool flac = std::string(tool) == "flac";
    const std::string copy = dir.File(flac ? "copy.flac" : "copy.wv");
    ASSERT_TRUE(
        testing::RunTool({tool, flac ? "-s" : "-q", flac ? "-f" : "-y", dir.File("master.wav"), "-o", copy}));
    std::optional<ContainerOpening> opening = testing::OfferFile(readers, copy);
    ASSERT_TRUE(opening && opening->samples) << tool;
    WavFile decoded;
    // The stream moves into a WavFile, so the seeks and reads below pass through the file layer
    // and not straight to the decoder.
    decoded.Open(std::move(opening->samples));
    const std::size_t dataBytes = wav.size() - kWaveHeaderSize;
    // Forward past a batch, back to the start, into the middle of a frame, to the last byte.
    for (const std::size_t offset : {std::size_t{1000000}, std::size_t{0}, std::size_t{777777}, std::size_t{3},
                                     std::size_t{500003}, std::size_t{6}, dataBytes - 1}) {
      // Offsets count from the first sample byte, so the expected bytes lie kWaveHeaderSize
      // further on in the WAV. A frame has 6 bytes: offset 777777 is byte 3 of frame 129629, where
      // its right sample begins.
      ASSERT_TRUE(decoded.Seek(offset)) << tool << " " << offset;
      // Shortened near the end so that no read asks for more than is there: at the last offset it
      // is a single byte.
      std::vector<std::uint8_t> got(std::min<std::size_t>(5000, dataBytes - offset));
      decoded.ReadRecord(got.data(), got.size());
      // A read that stops exactly at the last byte has not yet met the end.
      EXPECT_FALSE(decoded.Eof());
      EXPECT_TRUE(
          std::equal(got.begin(), got.end(), wav.begin() + static_cast<std::ptrdiff_t>(kWaveHeaderSize + offset)))
          << tool << " at " << offset;
    }
    // This relies on the loop's last offset being the final byte: the position is now at the end,
    // and one more byte must raise the end of file without counting as a read error.
    std::uint8_t past = 0;
    decoded.ReadRecord(&past, 1);
    EXPECT_TRUE(decoded.Eof()) << tool;
    EXPECT_TRUE(decoded.ReadError().empty()) << decoded.ReadError();
  }
}

// A stream may declare fewer frames than its last FLAC frame holds: none past them is served,
// read from the start or behind a seek into that frame.
TEST(DecodedSeek, ServesNoFramePastTheCountTheStreamDeclares) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, NoiseValues(format, kFrames)));
  const std::string copy = dir.File("copy.flac");
  ASSERT_TRUE(testing::RunTool({"flac", "-s", "-f", dir.File("master.wav"), "-o", copy}));
  // 19900 frames. The last FLAC frame starts at 16384 and holds frames up to 20000, so the
  // declared count ends inside it.
  constexpr std::uint32_t kDeclared = kFrames - 100;
  {
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(22);  // STREAMINFO's sample count, its low 32 bits big-endian
    // Highest byte first: 19900 is 0x4DBC, written as 00 00 4D BC.
    for (const int shift : {24, 16, 8, 0}) file.put(static_cast<char>(kDeclared >> shift & 0xFF));
  }
  const forms::LosslessReaders readers;
  // The second start, frame 19850, already lies in the last FLAC frame, 50 frames before the
  // declared end.
  for (const std::uint64_t seekFrame : {std::uint64_t{0}, std::uint64_t{kDeclared - 50}}) {
    std::optional<ContainerOpening> opening = testing::OfferFile(readers, copy);
    ASSERT_TRUE(opening && opening->samples);
    ASSERT_EQ(opening->layout.frames, kDeclared);
    ByteSource& samples = *opening->samples;
    if (seekFrame > 0) {
      // Seeks count bytes, and a 16-bit stereo frame has 4.
      ASSERT_TRUE(samples.Seek(seekFrame * 4));
    }
    // Larger than the 79600 bytes declared, so a single read asks for more than may be served.
    std::vector<std::uint8_t> buffer(100000);
    std::uint64_t served = 0;
    // A failure is negative and ends the loop as the end does; the total below would then fall
    // short.
    for (long got; (got = samples.Read(buffer.data(), buffer.size())) > 0;)
      served += static_cast<std::uint64_t>(got);
    // 19900 * 4 = 79600 bytes from the start, 50 * 4 = 200 behind the seek.
    EXPECT_EQ(served, (kDeclared - seekFrame) * 4) << "from frame " << seekFrame;
  }
}

// The compressed bytes come in through the file layer: files held in memory, in short pieces,
// decode as the files on disk do.
TEST(DecodedFromMemory, FlacAndWavPackHeldInMemoryCompareAsOnDisk) {
  for (const char* tool : {"flac", "wavpack"}) {
    VELMARIS_REQUIRE_TOOL(tool);
    TempDir dir;
    const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
    testing::WriteBytes(dir.File("m.wav"), testing::FormatWav(format, NoiseValues(format, kFrames)));
    const bool flac = std::string(tool) == "flac";
    const std::string copy = dir.File(flac ? "c.flac" : "c.wv");
    ASSERT_TRUE(testing::RunTool({tool, flac ? "-s" : "-q", flac ? "-f" : "-y", dir.File("m.wav"), "-o", copy}));
    const std::vector<std::uint8_t> master = testing::FileBytes(dir.File("m.wav"));
    const std::vector<std::uint8_t> compressed = testing::FileBytes(copy);
    MemoryFiles memory(997);
    memory.Hold("memory/m.wav", master.data(), master.size());
    // The name has no extension, so nothing in it tells FLAC from WavPack.
    memory.Hold("memory/c", compressed.data(), compressed.size());
    // With the encoded file gone from disk, its samples can come only from the bytes held in
    // memory.
    std::filesystem::remove(copy);
    const Analysed held = AnalyseWithReaders("memory/m.wav", "memory/c", true);
    EXPECT_EQ(held.result.verdict, Verdict::Identical) << tool << "\n" << held.report;
    EXPECT_EQ(held.result.files(2).layout.reading, LayoutReading::Decoded);
  }
}

// The first sample of the FLAC frame that holds byte `offset`, as flac's own analysis lists the frames.
std::optional<std::int64_t> FlacFrameSampleAt(const std::string& path, std::uint64_t offset) {
  std::optional<std::int64_t> sample;
  for (const testing::EncodedFrame& frame : testing::FlacFrames(path)) {
    // Needs the frames in rising order of offset: the last one that starts at or before `offset`
    // holds it. An offset in front of the first frame gives no value.
    if (frame.offset > offset) break;
    sample = frame.firstFrame;
  }
  return sample;
}

// The error must name the first sample of the damaged FLAC frame, not the sample the changed byte
// belongs to, and the verdict must be that nothing was settled rather than that the files differ.
TEST(FlacDamage, AByteFlippedInsideAFrameIsADecodingErrorAtThatFrame) {
  VELMARIS_REQUIRE_TOOL("flac");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, NoiseValues(format, kFrames)));
  const std::string copy = dir.File("copy.flac");
  ASSERT_TRUE(testing::RunTool({"flac", "-s", "-f", dir.File("master.wav"), "-o", copy}));
  const auto size = std::filesystem::file_size(copy);
  const std::uint64_t flipped = size * 2 / 3;
  const std::optional<std::int64_t> frameSample = FlacFrameSampleAt(copy, flipped);
  ASSERT_TRUE(frameSample);
  // A frame other than the first, so that an error that merely reported position 0 could not pass.
  ASSERT_GT(*frameSample, 0);
  {
    // The inner block closes the stream, which flushes the changed byte before the analysis opens
    // the file.
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(static_cast<std::streamoff>(flipped));
    const int byte = file.get();
    // Reading moved the position on by one, and a file stream needs a seek between a read and a
    // write.
    file.seekp(static_cast<std::streamoff>(flipped));
    // XOR with a value other than zero changes the byte whatever it held.
    file.put(static_cast<char>(byte ^ 0x5A));
  }

  const Analysed damaged = AnalyseWithReaders(dir.File("master.wav"), copy, true);
  EXPECT_EQ(damaged.result.verdict, Verdict::NotCompared) << damaged.report;
  const std::string line = "Error in File 2 (decoding): frame at sample " + std::to_string(*frameSample) + ": ";
  EXPECT_NE(damaged.report.find(line), std::string::npos) << damaged.report;
  // The comparison exists even though it broke off, and carries the kind of error for each file.
  EXPECT_EQ(damaged.result.comparison->readErrorKind(2), "decoding");
}

// STREAMINFO's channels and bits, which the frames of a stream must hold: a frame of others is a
// decoding error, never samples packed in the wrong format.
TEST(FlacDamage, AFrameOfOtherChannelsOrBitsThanTheStreamIsADecodingError) {
  VELMARIS_REQUIRE_TOOL("flac");
  // A claim to write over the true one. For 24-bit stereo, channels - 1 is 0b001 and bits - 1 is
  // 0b10111, so the low half of byte 20 becomes 0b0011 and the high half of byte 21 0b0111: the
  // 0x03 and 0x70 below.
  struct Case {
    const char* name;
    std::uint8_t byte20;  // the 3 bits of channels - 1 and the top bit of bits - 1
    std::uint8_t byte21;  // the low 4 bits of bits - 1 above the sample count's top
    int channels;         // and bits of the master, as the STREAMINFO says
    int bits;
    const char* reason;
  };
  // The file is 16-bit stereo: byte 20 holds 0b0100'0010 | rate, byte 21 0xF0 | count.
  const Case cases[] = {
      {"mono", 0x00, 0xF0, 1, 16, "2 channels of 16 bits where the stream holds 1 of 16"},
      {"24 bits", 0x03, 0x70, 2, 24, "2 channels of 16 bits where the stream holds 2 of 24"},
  };
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("stereo.wav"), testing::FormatWav(format, NoiseValues(format, kFrames)));
  const std::string copy = dir.File("copy.flac");
  for (const Case& c : cases) {
    // The master is made in the claimed format, so both headers agree and the conflict shows only
    // when a frame is decoded.
    const SampleFormat claimed = testing::MakeFormat(SampleType::Int, c.bits, c.channels);
    testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(claimed, NoiseValues(claimed, kFrames)));
    // Encoded afresh for each case, since the previous one left its changed bytes in the copy.
    ASSERT_TRUE(testing::RunTool({"flac", "-s", "-f", dir.File("stereo.wav"), "-o", copy}));
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(20);
    const int byte20 = file.get();
    const int byte21 = file.get();
    ASSERT_EQ(byte20 & 0x0F, 0x02) << "stereo, 16 bits";
    ASSERT_EQ(byte21 & 0xF0, 0xF0);
    file.seekp(20);
    // The half of each byte that is kept belongs to its neighbours: the end of the sample rate
    // here, the top of the sample count in byte 21.
    file.put(static_cast<char>((byte20 & 0xF0) | c.byte20));
    file.put(static_cast<char>((byte21 & 0x0F) | c.byte21));
    // The stream is still in scope during the analysis, so it is closed by hand to get the bytes
    // onto disk.
    file.close();

    const Analysed damaged = AnalyseWithReaders(dir.File("master.wav"), copy, true);
    EXPECT_NE(damaged.result.verdict, Verdict::Identical) << c.name << "\n" << damaged.report;
    EXPECT_NE(damaged.report.find(std::string("Error in File 2 (decoding): frame at sample 0: ") + c.reason),
              std::string::npos)
        << c.name << "\n"
        << damaged.report;
  }
}

// The same switches as the wavpack_hybrid case, which compares as identical while the correction
// file is there.
TEST(WavPackHybrid, WithoutItsCorrectionFileIsRefusedAsLossy) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, NoiseValues(format, kFrames)));
  const std::string copy = dir.File("copy.wv");
  ASSERT_TRUE(testing::RunTool({"wavpack", "-q", "-y", "-b3", "-c", dir.File("master.wav"), "-o", copy}));
  // wavpack puts the correction data beside the copy as copy.wvc; without it only the lossy part
  // is left.
  std::filesystem::remove(copy + "c");

  const Analysed refused = AnalyseWithReaders(dir.File("master.wav"), copy, true);
  EXPECT_EQ(refused.result.verdict, Verdict::NotCompared);
  EXPECT_FALSE(refused.result.comparable);
  // The refusal comes from the layout, before any samples are compared, so there is no comparison
  // to look into.
  EXPECT_FALSE(refused.result.comparison);
  const DataLayout& layout = refused.result.files(2).layout;
  ASSERT_EQ(layout.faults.size(), 1u);
  EXPECT_EQ(layout.faults[0], (LayoutFault{"lossy", "lossy", "WavPack hybrid without correction file", true}));
}

}  // namespace
}  // namespace velmaris

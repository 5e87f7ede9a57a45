// Copies of one WAV master written by sox and sndfile-convert as AIFF, AIFF-C, W64 and CAF (lpcm
// and ALAC), read through libsndfile by the same analysis run that compares WAV files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "AnalyseWithReaders.h"
#include "cli/ExternalTools.h"
#include "input/forms/LosslessReaders.h"
#include "support/OfferFile.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::Analysed;
using testing::AnalyseWithReaders;
using testing::TempDir;

// libsndfile packs ALAC in packets of 4096 frames, so a master of 20000 frames fills four packets
// and part of a fifth.
constexpr std::size_t kFrames = 20000;
// This frame lies in the fourth such packet (frames 12288 to 16383), so an ALAC copy has to be
// decoded correctly well past its start before the difference shows.
constexpr std::size_t kChangedFrame = 12345;
// Counted from 0: the second of the two channels.
constexpr int kChangedChannel = 1;

// One row of the suite. Tool, options and extension decide what is written, as both tools choose
// the output's container by its file name; type and bits shape the master; container and codec are
// what the analysis must report. The same "aif" is expected as AIFF without options and as AIFF-C
// with "-endian=little".
struct SndfileCopy {
  const char* name;
  const char* tool;
  std::vector<std::string> options;  // before the master
  SampleType type;
  int bits;
  const char* extension;
  Container container;
  Codec codec;
};

// googletest finds this by argument-dependent lookup and prints the row's name instead of the
// object's raw bytes.
void PrintTo(const SndfileCopy& c, std::ostream* os) { *os << c.name; }

// Noise 4 bits below full scale: libsndfile's ALAC of 24-bit noise that cannot be compressed
// (packets stored uncoded) does not decode to what went in, not even in sndfile-convert.
std::vector<double> NoiseValues(const SampleFormat& format, std::size_t frames) {
  std::vector<double> values;
  // The fixed start makes every call with the same arguments return the same values; the unsigned
  // arithmetic below wraps modulo 2^32 by definition.
  unsigned x = 4242;
  // 2^11 = 2048 for 16 bits and 2^19 = 524288 for 24; the float branch does not use it.
  const double top = std::ldexp(1.0, format.validBits - 5);
  for (std::size_t i = 0; i < frames * static_cast<std::size_t>(format.channels); ++i) {
    x = x * 1103515245u + 12345u;
    // The low bits of this kind of generator repeat after short periods, so the upper 24 are
    // taken: they give [0, 1), then [-0.8, 0.8). With 16 bits no sample exceeds 1638 in size.
    const double unit = static_cast<double>(x >> 8) / static_cast<double>(1u << 24) * 1.6 - 0.8;
    // Each value is made one the format can hold exactly, a 32-bit float or a whole step, so that
    // writing the master rounds nothing more.
    values.push_back(format.type == SampleType::Float ? static_cast<float>(unit) : std::round(unit * top));
  }
  return values;
}

// Runs for example "sndfile-convert -endian=little master.wav copy.aif" and passes on whether the
// tool succeeded; callers assert on it before they read the copy.
bool Write(const SndfileCopy& c, const std::string& master, const std::string& copy) {
  std::vector<std::string> argv{c.tool};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  argv.push_back(master);
  argv.push_back(copy);
  return testing::RunTool(argv);
}

// The default stands for CAF, the one other container in the rows. A row with a further container
// needs a case here, or the report is searched for the CAF line.
const char* ContainerLine(Container container) {
  switch (container) {
    case Container::Aiff: return "Container: \t\tWAV / AIFF\n";
    case Container::Aifc: return "Container: \t\tWAV / AIFF-C\n";
    case Container::W64: return "Container: \t\tWAV / W64\n";
    default: return "Container: \t\tWAV / CAF\n";
  }
}

class SndfileCopies : public ::testing::TestWithParam<SndfileCopy> {};

// Each row runs twice: the untouched copy must be identical to the master, and a copy of the
// changed master must differ in just the sample that was changed. The second run shows that the
// first verdict does not come from a comparison that overlooks differences.
TEST_P(SndfileCopies, AreIdenticalToTheMasterAndShowAChangedSampleWhereItIs) {
  const SndfileCopy& c = GetParam();
  VELMARIS_REQUIRE_TOOL(c.tool);
  TempDir dir;
  // Always two channels: the sample index below and the expected counts per channel rely on it.
  const SampleFormat format = testing::MakeFormat(c.type, c.bits, 2);
  std::vector<double> values = NoiseValues(format, kFrames);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, values));
  // The values are interleaved, so frame 12345, channel 1 is at 12345 * 2 + 1 = 24691.
  const std::size_t changed = kChangedFrame * 2 + kChangedChannel;
  // A whole step is the smallest change an integer sample can show, and the headroom of the noise
  // keeps it in range. A float within 0.8 of zero would pass full scale if 1 were added, so it is
  // halved instead. The master has to be on disk before this line, as the values are changed in
  // place.
  values[changed] = c.type == SampleType::Float ? values[changed] / 2 : values[changed] + 1;
  testing::WriteBytes(dir.File("changed.wav"), testing::FormatWav(format, values));
  const std::string copy = dir.File(std::string("copy.") + c.extension);
  const std::string changedCopy = dir.File(std::string("changed.") + c.extension);
  ASSERT_TRUE(Write(c, dir.File("master.wav"), copy));
  ASSERT_TRUE(Write(c, dir.File("changed.wav"), changedCopy));

  const Analysed same = AnalyseWithReaders(dir.File("master.wav"), copy);
  EXPECT_EQ(same.result.verdict, Verdict::Identical) << same.report;
  // Files are counted from 1 in the order given to the analysis: 1 is the master, 2 the copy.
  const DataLayout& layout = same.result.files(2).layout;
  EXPECT_EQ(layout.reading, LayoutReading::Decoded);
  EXPECT_EQ(layout.container, c.container);
  EXPECT_EQ(layout.codec, c.codec);
  // The copy's format has to match the master's, or equal samples could hide a wrong depth or
  // type.
  EXPECT_TRUE(SameFormat(layout.format, same.result.files(1).layout.format));
  EXPECT_EQ(layout.frames, static_cast<std::int64_t>(kFrames));
  EXPECT_NE(same.report.find(ContainerLine(c.container)), std::string::npos) << same.report;

  const Analysed differs = AnalyseWithReaders(dir.File("master.wav"), changedCopy);
  // Fatal on failure, because the comparison is dereferenced next.
  ASSERT_EQ(differs.result.verdict, Verdict::Different) << differs.report;
  const ComparisonResult& found = *differs.result.comparison;
  EXPECT_EQ(found.mismatches, 1);
  EXPECT_EQ(found.firstDifferenceFrame, static_cast<std::int64_t>(kChangedFrame));
  EXPECT_EQ(found.mismatchesPerChannel, (std::vector<std::int64_t>{0, 1}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Copies, SndfileCopies, ::testing::Values(
    SndfileCopy{"sox_aiff16", "sox", {}, SampleType::Int, 16, "aiff", Container::Aiff, Codec::Pcm},
    SndfileCopy{"sox_aiff24", "sox", {}, SampleType::Int, 24, "aiff", Container::Aiff, Codec::Pcm},
    SndfileCopy{"sox_aifc16", "sox", {}, SampleType::Int, 16, "aifc", Container::Aifc, Codec::Pcm},
    SndfileCopy{"sox_w64_24", "sox", {}, SampleType::Int, 24, "w64", Container::W64, Codec::Pcm},
    SndfileCopy{"sox_caf16", "sox", {}, SampleType::Int, 16, "caf", Container::Caf, Codec::Pcm},
    SndfileCopy{"convert_aiff16", "sndfile-convert", {}, SampleType::Int, 16, "aif", Container::Aiff, Codec::Pcm},
    SndfileCopy{"convert_sowt16", "sndfile-convert", {"-endian=little"}, SampleType::Int, 16, "aif", Container::Aifc, Codec::Pcm},
    SndfileCopy{"convert_sowt24", "sndfile-convert", {"-endian=little"}, SampleType::Int, 24, "aif", Container::Aifc, Codec::Pcm},
    SndfileCopy{"convert_fl32", "sndfile-convert", {}, SampleType::Float, 32, "aif", Container::Aifc, Codec::Float},
    SndfileCopy{"convert_w64_16", "sndfile-convert", {}, SampleType::Int, 16, "w64", Container::W64, Codec::Pcm},
    SndfileCopy{"convert_caf24", "sndfile-convert", {}, SampleType::Int, 24, "caf", Container::Caf, Codec::Pcm},
    SndfileCopy{"convert_caf_le16", "sndfile-convert", {"-endian=little"}, SampleType::Int, 16, "caf", Container::Caf, Codec::Pcm},
    SndfileCopy{"convert_alac16", "sndfile-convert", {"-alac16"}, SampleType::Int, 16, "caf", Container::Caf, Codec::Alac},
    SndfileCopy{"convert_alac24", "sndfile-convert", {"-alac24"}, SampleType::Int, 24, "caf", Container::Caf, Codec::Alac}),
    [](const ::testing::TestParamInfo<SndfileCopy>& param) { return std::string(param.param.name); });
// clang-format on

// The offset search and the diagnosis seek back and forth: every seek lands on the byte it names,
// in stored samples swapped on the way and in ALAC decoded again from a packet.
TEST(SndfileSeek, LandsOnTheBytesTheMasterHoldsThere) {
  VELMARIS_REQUIRE_TOOL("sndfile-convert");
  const forms::LosslessReaders readers;
  // "-pcm24" stores plain samples, which CAF holds big-endian by default, and "-alac24" stores
  // packets; both must serve the master's little-endian bytes.
  for (const char* option : {"-pcm24", "-alac24"}) {
    TempDir dir;
    const SampleFormat format = testing::MakeFormat(SampleType::Int, 24, 2);
    // Longer than a batch and the file layer's buffer, so that seeks reach libsndfile.
    const std::vector<std::uint8_t> wav = testing::FormatWav(format, NoiseValues(format, 10 * kFrames));
    testing::WriteBytes(dir.File("master.wav"), wav);
    const std::string copy = dir.File(std::string("copy") + option + ".caf");
    ASSERT_TRUE(testing::RunTool({"sndfile-convert", option, dir.File("master.wav"), copy}));
    std::optional<ContainerOpening> opening = testing::OfferFile(readers, copy);
    ASSERT_TRUE(opening && opening->samples) << option;
    WavFile decoded;
    // The decoded stream is moved into the WavFile, which from here on is read as if it were the
    // master itself.
    decoded.Open(std::move(opening->samples));
    // The samples of the master start behind its header, so offset 0 of the decoded stream
    // corresponds to byte kWaveHeaderSize of the WAV.
    const std::size_t dataBytes = wav.size() - kWaveHeaderSize;
    // Jumps forwards and backwards, mostly into the middle of a 6-byte frame: 1000000 is 4 bytes
    // into frame 166666, 3 is the second channel of frame 0, and 500003 is the last byte of its
    // frame. The final byte must stay last in the list, as the check behind the loop reads on from
    // there.
    for (const std::size_t offset : {std::size_t{1000000}, std::size_t{0}, std::size_t{777777}, std::size_t{3},
                                     std::size_t{500003}, std::size_t{6}, dataBytes - 1}) {
      ASSERT_TRUE(decoded.Seek(offset)) << option << " " << offset;
      // 5000 bytes, or the single byte left at the last offset.
      std::vector<std::uint8_t> got(std::min<std::size_t>(5000, dataBytes - offset));
      decoded.ReadRecord(got.data(), got.size());
      EXPECT_TRUE(
          std::equal(got.begin(), got.end(), wav.begin() + static_cast<std::ptrdiff_t>(kWaveHeaderSize + offset)))
          << option << " at " << offset;
    }
    // The last seek and read ended exactly at the end of the data, so one more byte must give end
    // of file and no read error.
    std::uint8_t past = 0;
    decoded.ReadRecord(&past, 1);
    EXPECT_TRUE(decoded.Eof()) << option;
    EXPECT_TRUE(decoded.ReadError().empty()) << decoded.ReadError();
  }
}

// ffmpeg's CAF writes ALAC with format flags 0, where libsndfile wants the depth (1 to 4).
TEST(SndfileAlac, ThatLibsndfileRefusesIsRefusedWithTheReason) {
  VELMARIS_REQUIRE_TOOL("sndfile-convert");
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, NoiseValues(format, kFrames)));
  const std::string copy = dir.File("copy.caf");
  ASSERT_TRUE(testing::RunTool({"sndfile-convert", "-alac16", dir.File("master.wav"), copy}));
  {
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    // A CAF file starts with an 8-byte header and the 12-byte header of the desc chunk. Behind the
    // 8-byte sample rate the format ID is at 28 and the big-endian flags at 32 to 35.
    char desc[36] = {};
    file.read(desc, sizeof desc);
    // Checked first, so that the patch cannot land on other fields unnoticed.
    ASSERT_EQ(std::string(desc + 28, 4), "alac");
    ASSERT_EQ(desc[35], 1);  // 16 bits
    // The seek is also what lets a file stream change from reading to writing. The enclosing block
    // then closes the file, so the patch is on disk before the analysis opens it.
    file.seekp(32);
    file.write("\0\0\0\0", 4);
  }

  const Analysed refused = AnalyseWithReaders(dir.File("master.wav"), copy);
  EXPECT_EQ(refused.result.verdict, Verdict::NotCompared);
  // A refused file has no comparison at all, while its layout still names the container and the
  // reason.
  EXPECT_FALSE(refused.result.comparison);
  const DataLayout& layout = refused.result.files(2).layout;
  EXPECT_EQ(layout.container, Container::Caf);
  ASSERT_EQ(layout.faults.size(), 1u);
  EXPECT_EQ(layout.faults[0],
            (LayoutFault{"not_read", "not read", "ALAC with format flags 0, which libsndfile rejects", true}));
}

// The samples of a file decoded from the start, or behind a seek to byte `from`; the failure's
// reason where the samples stop early.
struct Served {
  std::vector<std::uint8_t> bytes;
  std::string failure;
};

// An unopened file or a failed seek gives no bytes and a reason. A failure while reading keeps the
// bytes served before it.
Served Serve(const std::string& path, std::uint64_t from) {
  const forms::LosslessReaders readers;
  std::optional<ContainerOpening> opening = testing::OfferFile(readers, path);
  Served served;
  if (!opening || !opening->samples) return {{}, "not opened"};
  ByteSource& samples = *opening->samples;
  if (from > 0 && !samples.Seek(from)) return {{}, samples.Failure().reason};
  // No multiple of the 4-byte frame, so successive reads begin and end inside samples.
  std::vector<std::uint8_t> buffer(1001);
  long got = 0;
  // Positive is a count of bytes, 0 the end and a negative value a failure.
  while ((got = samples.Read(buffer.data(), buffer.size())) > 0)
    served.bytes.insert(served.bytes.end(), buffer.begin(), buffer.begin() + got);
  if (got < 0) served.failure = samples.Failure().reason;
  return served;
}

struct AlacSeekCase {
  const char* name;
  std::size_t frames;
  std::uint32_t framesPerPacket;  // written over the desc chunk's
  std::size_t seekFrame;
};

// libsndfile seeks in ALAC by the frames per packet that the desc chunk declares, and counts the
// frames by it too: where a file misstates it, a seek inside the frames counted must still land
// on the samples decoded from the start there.
TEST(SndfileAlacSeek, LandsWhereTheDecodingFromTheStartIsWhateverTheDescDeclares) {
  VELMARIS_REQUIRE_TOOL("sndfile-convert");
  // Real packets hold 4096 frames, and 18375 frames are four of them and 1991 more. Dividing by
  // the declared size names the wrong packet: 300 / 256 gives packet 1 where only packet 0 exists,
  // 5000 / 1000 gives 5 instead of 1, and 3000 / 2048 gives 1 instead of 0.
  const AlacSeekCase cases[] = {
      {"one packet, 256 frames a packet declared", 470, 256, 300},
      {"five packets, 1000 frames a packet declared", 18375, 1000, 5000},
      {"five packets, 2048 frames a packet declared", 18375, 2048, 3000},
  };
  for (const AlacSeekCase& c : cases) {
    TempDir dir;
    const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
    testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, NoiseValues(format, c.frames)));
    const std::string copy = dir.File("copy.caf");
    ASSERT_TRUE(testing::RunTool({"sndfile-convert", "-alac16", dir.File("master.wav"), copy}));
    {
      std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
      char desc[44] = {};
      file.read(desc, sizeof desc);
      ASSERT_EQ(std::string(desc + 28, 4), "alac");
      // CAF fields are big-endian: 1000 is written as 00 00 03 E8, at byte 40 behind the flags and
      // the bytes per packet.
      const char framesPerPacket[4] = {
          static_cast<char>(c.framesPerPacket >> 24), static_cast<char>(c.framesPerPacket >> 16 & 0xFF),
          static_cast<char>(c.framesPerPacket >> 8 & 0xFF), static_cast<char>(c.framesPerPacket & 0xFF)};
      file.seekp(40);
      file.write(framesPerPacket, 4);
    }
    // The reference is the patched copy decoded from its start, not the master, because the false
    // declaration may also change how many frames are served.
    const Served whole = Serve(copy, 0);
    const std::size_t from = c.seekFrame * format.FrameBytes();
    // Keeps at least one byte behind the seek, and keeps the subtractions below from wrapping.
    ASSERT_GT(whole.bytes.size(), from) << c.name;
    const Served behind = Serve(copy, from);
    // Both readings must end alike, be it cleanly or with the same failure.
    EXPECT_EQ(behind.failure, whole.failure) << c.name;
    // The sizes are compared first, so that std::equal cannot run past the end of the whole
    // decoding.
    EXPECT_TRUE(behind.bytes.size() == whole.bytes.size() - from &&
                std::equal(behind.bytes.begin(), behind.bytes.end(),
                           whole.bytes.begin() + static_cast<std::ptrdiff_t>(from)))
        << c.name << ": " << behind.bytes.size() << " bytes behind the seek, " << whole.bytes.size() - from
        << " decoded from the start";
  }
}

}  // namespace
}  // namespace velmaris

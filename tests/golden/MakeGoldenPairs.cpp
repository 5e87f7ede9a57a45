// Writes the golden record's WAV pairs, folder trees and manifest into FOLDER, the same bytes on
// every run: every sample comes from std::mt19937 with a fixed seed.
//
//   velmaris_golden_pairs FOLDER

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace {

using namespace velmaris::testing;
using namespace velmaris::testing::bytes;
using velmaris::SampleType;
namespace fs = std::filesystem;

constexpr std::size_t kFrames = 2500;  // under the offset search's first probe: it takes what there is

// Interleaved noise in [-limit, limit] without 0, so that every frame holds sound.
std::vector<std::int16_t> Noise(std::size_t samples, std::uint32_t seed, std::uint32_t limit = 12000) {
  // The standard fixes this engine's output but not that of its distributions, so samples are made
  // from raw draws with %, which gives the same bytes with any standard library.
  std::mt19937 random(seed);
  std::vector<std::int16_t> out(samples);
  for (std::int16_t& s : out) {
    // A sample takes two draws in separate statements, magnitude first, so their order is fixed.
    // The magnitude runs from 1 to limit, and limit must not exceed 32767 or the cast to 16 bits
    // would change the value.
    const auto magnitude = static_cast<std::int32_t>(random() % limit + 1);
    s = static_cast<std::int16_t>(random() % 2 ? magnitude : -magnitude);
  }
  return out;
}

// Magnitudes come in 1000 steps from limit / 1000 to limit: 120 gives 0.12 to 120.
// WriteFormatPairs turns them into whole numbers for the integer formats.
std::vector<double> NoiseValues(std::size_t samples, std::uint32_t seed, double limit) {
  std::mt19937 random(seed);
  std::vector<double> out(samples);
  for (double& v : out) {
    const double magnitude = static_cast<double>(random() % 1000 + 1) / 1000.0 * limit;
    v = random() % 2 ? magnitude : -magnitude;
  }
  return out;
}

void Write16(const fs::path& path, std::vector<std::int16_t> samples) {
  WavBuilder builder;
  builder.Samples(std::move(samples));
  builder.WriteTo(path);
}

Bytes SampleBytes(const std::vector<std::int16_t>& samples) { return EncodeSamples(samples); }

Bytes PcmFmt(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 44100) {
  // Two channels of 16 bits give a block of 4 bytes, and so 176400 bytes per second at 44100 Hz.
  const std::uint32_t align = channels * bits / 8u;
  return Chunk("fmt ", U16(1) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}

Bytes Md5Of(const Bytes& data) {
  // The buffer has room for the library's largest digest, and the size reported back is checked
  // before the cut to MD5's 16 bytes. A library that refuses MD5 leads to the throw, which main
  // turns into exit code 2.
  Bytes digest(EVP_MAX_MD_SIZE);
  unsigned size = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != 16) {
    throw std::runtime_error("no MD5 from the library");
  }
  digest.resize(16);
  return digest;
}

// Each pair's copy from the master's samples; the copies with findings for --explain.
void WriteSixteenBitPairs(const fs::path& dir) {
  const std::vector<std::int16_t> master = Noise(2 * kFrames, 1);
  Write16(dir / "m16.wav", master);
  Write16(dir / "same.wav", master);
  std::vector<std::int16_t> one = master;
  // Index 2469 is the second channel of frame 1234. The noise stays within 12000, so adding one
  // cannot overflow.
  one[2 * 1234 + 1] = static_cast<std::int16_t>(one[2 * 1234 + 1] + 1);
  Write16(dir / "one.wav", one);

  std::vector<std::int16_t> gain = master, dc = master, polarity = master, swapped = master;
  // Nothing here leaves the 16-bit range: 12000 doubles to 24000, and the offset gives 12100 at
  // most. The swap reads i + 1 for even i, which exists because the sample count is even.
  for (std::size_t i = 0; i < master.size(); ++i) {
    gain[i] = static_cast<std::int16_t>(master[i] * 2);
    dc[i] = static_cast<std::int16_t>(master[i] + 100);
    polarity[i] = static_cast<std::int16_t>(-master[i]);
    swapped[i] = master[i % 2 ? i - 1 : i + 1];
  }
  Write16(dir / "gain.wav", gain);
  Write16(dir / "dc.wav", dc);
  Write16(dir / "polarity.wav", polarity);
  Write16(dir / "swapped.wav", swapped);
  Write16(dir / "independent.wav", Noise(2 * kFrames, 2));

  // Sound in front: the copy's frame f + 300 is the master's frame f.
  std::vector<std::int16_t> late = Noise(2 * 300, 3);
  late.insert(late.end(), master.begin(), master.end());
  Write16(dir / "late.wav", late);
  // The copy's frame f is the master's frame f + 250.
  std::vector<std::int16_t> early(master.begin() + 2 * 250, master.end());
  Write16(dir / "early.wav", early);
  std::vector<std::int16_t> overhang = master;
  const std::vector<std::int16_t> tail = Noise(2 * 700, 4);
  overhang.insert(overhang.end(), tail.begin(), tail.end());
  Write16(dir / "overhang.wav", overhang);
  std::vector<std::int16_t> shorter(master.begin(), master.end() - 2 * 400);
  Write16(dir / "short.wav", shorter);

  // Silent lead-ins of different lengths before the same sound.
  std::vector<std::int16_t> lead1(2 * 200, 0), lead2(2 * 900, 0);
  // The same sound starts at frame 200 in one file and at 900 in the other, so the two lie 700
  // frames apart.
  lead1.insert(lead1.end(), master.begin(), master.end());
  lead2.insert(lead2.end(), master.begin(), master.end());
  Write16(dir / "lead200.wav", lead1);
  Write16(dir / "lead900.wav", lead2);
  Write16(dir / "silent.wav", std::vector<std::int16_t>(2 * 1000, 0));

  const Bytes data = SampleBytes(master);
  // The LIST chunk takes 26 bytes, 8 of header and 18 of payload, so the data chunk starts at byte
  // 62 instead of 36.
  WriteBytes(dir / "list.wav",
             Riff(PcmFmt(2, 16) + Chunk("LIST", T("INFOISFT") + U32(6) + T("golden")) + Chunk("data", data)));
  WriteBytes(dir / "junk-after.wav", Riff(PcmFmt(2, 16) + Chunk("data", data) + Chunk("JUNK", Fill(7, 1))));
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  const Bytes fmt = PcmFmt(2, 16);
  // RF64 keeps the real sizes here and 0xFFFFFFFF in the 32-bit fields. The first size counts all
  // bytes after the first 8: "WAVE" 4, this chunk 8 + 28, fmt with its header 24, the data header
  // 8 and 10000 sample bytes, 10072 in all. A chunk added to the file has to be added to this sum.
  const Bytes ds64 =
      Chunk("ds64", U64(4 + 8 + 28 + fmt.size() + 8 + data.size()) + U64(data.size()) + U64(kFrames) + U32(0));
  WriteBytes(dir / "rf64.wav", T("RF64") + U32(kNone) + T("WAVE") + ds64 + fmt + T("data") + U32(kNone) + data);
  const Bytes part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2));
  WriteBytes(dir / "truncated.wav", Riff(PcmFmt(2, 16) + T("data") + U32(data.size()) + part));
  WriteBytes(dir / "bad-riff.wav",
             T("RIFX") + U32(36 + data.size()) + T("WAVE") + PcmFmt(2, 16) + Chunk("data", data));
  // A block alignment of 3 contradicts two 16-bit channels, which need 4.
  WriteBytes(
      dir / "bad-fmt.wav",
      Riff(Chunk("fmt ", U16(1) + U16(2) + U32(44100) + U32(44100 * 4) + U16(3) + U16(16)) + Chunk("data", data)));
  WriteBytes(dir / "no-data.wav", Riff(PcmFmt(2, 16)));
  WriteBytes(dir / "tiny.bin", T("RIFF"));
  WriteBytes(dir / "rate48k.wav", Riff(PcmFmt(2, 16, 48000) + Chunk("data", data)));

  Bytes wrong = Md5Of(data);
  WriteBytes(dir / "md5-right.wav", Riff(PcmFmt(2, 16) + Chunk("data", data) + Chunk("MD5 ", Md5Of(data))));
  // One flipped bit in the last byte makes the stored digest disagree. The digest covers the
  // sample bytes alone, not the headers.
  wrong[15] ^= 0x01;
  WriteBytes(dir / "md5-wrong.wav", Riff(PcmFmt(2, 16) + Chunk("data", data) + Chunk("MD5 ", wrong)));
}

// A master and a copy with one sample changed for each format beside canonical 16-bit stereo.
void WriteFormatPairs(const fs::path& dir) {
  struct Format {
    const char* name;
    SampleType type;
    int bits;
    int channels;
    // Largest magnitude, in raw steps for the integer types and as a fraction of full scale for
    // the floats. It must fit the sample width with either sign, as 4000000 does in 24 bits.
    double limit;
  };
  const Format formats[] = {
      {"u8-mono", SampleType::UInt8, 8, 1, 120},   {"i16-6ch", SampleType::Int, 16, 6, 12000},
      {"i24", SampleType::Int, 24, 2, 4000000},    {"i32", SampleType::Int, 32, 2, 1e9},
      {"f32", SampleType::Float, 32, 2, 0.9},      {"f64", SampleType::Float, 64, 2, 0.9},
      {"i16-mono", SampleType::Int, 16, 1, 12000},
  };
  std::uint32_t seed = 10;
  for (const Format& f : formats) {
    const auto samples = static_cast<std::size_t>(500 * f.channels);
    // The seed advances with each row, so a format inserted in the table changes the bytes of
    // those after it.
    std::vector<double> values = NoiseValues(samples, seed++, f.limit);
    if (f.type == SampleType::Int || f.type == SampleType::UInt8) {
      // Truncation alone could give 0, as it does for 0.12; such values become 1 or -1, so that
      // the negation below changes whichever sample it meets.
      for (double& v : values)
        v = v > 0 ? std::max(1.0, static_cast<double>(static_cast<std::int64_t>(v)))
                  : std::min(-1.0, static_cast<double>(static_cast<std::int64_t>(v)));
    }
    const velmaris::SampleFormat format = MakeFormat(f.type, f.bits, f.channels);
    WriteBytes(dir / (std::string("m-") + f.name + ".wav"), FormatWav(format, values));
    // Half the sample count is channel 0 of frame 250 for any channel count: with six channels,
    // 3000 / 2 = 1500 = 250 * 6.
    values[samples / 2] = -values[samples / 2];
    WriteBytes(dir / (std::string("c-") + f.name + ".wav"), FormatWav(format, values));
  }
}

// Small versions of the bench's noise pairs: every sample of every 37th block changed by one.
void WriteBenchPairs(const fs::path& dir) {
  constexpr std::size_t kBlock = 1024;
  const std::size_t frames = 37 * kBlock + 2;  // the first sound, 36 blocks, the changed one, a frame
  const std::vector<std::int16_t> master = Noise(2 * frames, 20, 30000);
  std::vector<std::int16_t> every37th = master;
  // Blocks are counted from frame 1. Block 36 covers frames 36865 to 37888; the last frame, 37889,
  // falls into block 37, whose remainder is 0, and stays unchanged.
  for (std::size_t frame = 1; frame < frames; ++frame) {
    if ((frame - 1) / kBlock % 37 != 36) continue;
    for (std::size_t s = 0; s < 2; ++s) every37th[2 * frame + s] ^= 1;
  }
  Write16(dir / "master.wav", master);
  Write16(dir / "every37th.wav", every37th);
}

// master/ and copy/: a pair alike, one that differs, a missing and an extra copy, a subfolder,
// files that are no WAV, and a name with a byte outside UTF-8.
void WriteTrees(const fs::path& dir) {
  const fs::path m = dir / "master", c = dir / "copy";
  for (const fs::path& p : {m / "sub" / "deeper", c / "sub" / "deeper", m / "only-master-dir"}) {
    fs::create_directories(p);
  }
  std::uint32_t seed = 30;
  // Each call takes the next seed, so the order of the calls below decides what the files hold.
  // Index 17 is the second channel of frame 8, and the flipped bit moves it by 4.
  const auto pair = [&](const std::string& name, bool differ) {
    std::vector<std::int16_t> samples = Noise(2 * 100, seed++);
    Write16(m / name, samples);
    if (differ) samples[17] = static_cast<std::int16_t>(samples[17] ^ 4);
    Write16(c / name, samples);
  };
  pair("a.wav", false);
  pair("b.wav", true);
  pair("C.WAV", false);
  pair("sub/d.wav", false);
  pair("sub/e.wav", true);
  pair("sub/deeper/f.wav", false);
  // The space ends the hex escape; a hex digit straight after \xff would be read as part of it.
  pair("odd\xff name.wav", false);
  Write16(m / "missing-copy.wav", Noise(2 * 100, seed++));
  Write16(m / "sub" / "missing-too.wav", Noise(2 * 100, seed++));
  Write16(c / "extra-copy.wav", Noise(2 * 100, seed++));
  Write16(m / ".hidden.wav", Noise(2 * 100, seed++));
  WriteBytes(m / "notes.txt", T("not a wav\n"));
  WriteBytes(c / "notes.txt", T("not a wav\n"));
  // A RIFF header without any chunk: the size of 4 covers just "WAVE".
  WriteBytes(m / "broken.wav", T("RIFF") + U32(4) + T("WAVE"));
  WriteBytes(c / "broken.wav", T("RIFF") + U32(4) + T("WAVE"));
}

void WriteManifest(const fs::path& dir) {
  // A line names a master and a copy, parted by a tab, relative to FOLDER. Nothing here writes
  // absent.wav, so its line names a copy that does not exist. Binary mode keeps the line ends as
  // single \n bytes on every platform.
  std::ofstream out(dir / "manifest.txt", std::ios::binary);
  out << "pairs/m16.wav\tpairs/same.wav\n"
         "pairs/m16.wav\tpairs/one.wav\n"
         "pairs/m16.wav\tpairs/late.wav\n"
         "pairs/m-f32.wav\tpairs/c-f32.wav\n"
         "pairs/m16.wav\tpairs/absent.wav\n"
         "tree/master/a.wav\ttree/copy/a.wav\n"
         "pairs/m16.wav\tpairs/bad-riff.wav\n";
  std::ofstream bad(dir / "bad-manifest.txt", std::ios::binary);
  bad << "pairs/m16.wav\tpairs/same.wav\n"
         "a line without a tab\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velmaris_golden_pairs FOLDER\n");
    return 2;
  }
  try {
    const fs::path root = argv[1];
    // The writers for these two folders put their files straight into them, so both are made
    // first; WriteTrees makes its own.
    fs::create_directories(root / "pairs");
    fs::create_directories(root / "bench");
    WriteSixteenBitPairs(root / "pairs");
    WriteFormatPairs(root / "pairs");
    WriteBenchPairs(root / "bench");
    WriteTrees(root / "tree");
    WriteManifest(root);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmaris_golden_pairs: %s\n", error.what());
    return 2;
  }
  return 0;
}

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compare/OffsetSearch.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;
using testing::WriteBytes;

using Bytes = std::vector<std::uint8_t>;

// Bytes in front of the sample data, so that a search ignoring the data offset goes wrong.
const Bytes kPrefix = {'h', 'e', 'a', 'd', 'e', 'r', 0, 0, 0, 1};

SampleFormat Stereo16() { return SampleFormat{}; }

// `frames` 16-bit stereo frames in which no sample is 0, different from frame to frame.
Bytes Noise(std::size_t frames, unsigned seed = 1) {
  Bytes bytes;
  std::uint32_t state = 2463534242u + seed;
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    auto sample = static_cast<std::uint16_t>(state % 60000 + 1);
    bytes.push_back(static_cast<std::uint8_t>(sample));
    bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
  }
  return bytes;
}

Bytes Silence(std::size_t frames) { return Bytes(4 * frames, 0); }

// `frames` frames repeating the 4-byte frames of `motif` over and over.
Bytes Repeated(const Bytes& motif, std::size_t frames) {
  Bytes bytes;
  for (std::size_t i = 0; i < 4 * frames; ++i) bytes.push_back(motif[i % motif.size()]);
  return bytes;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Frames `from` to the end.
Bytes From(const Bytes& bytes, std::size_t frame, std::size_t frameBytes = 4) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(frame * frameBytes), bytes.end());
}

// The first `frames` frames.
Bytes Upto(const Bytes& bytes, std::size_t frames) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(4 * frames));
}

// Two files of sample data behind kPrefix, open for the search.
class Pair {
 public:
  Pair(const Bytes& master, const Bytes& copy, const SampleFormat& format = Stereo16()) : format_(format) {
    Write(1, master);
    Write(2, copy);
  }

  std::optional<OffsetMatch> Find(std::int64_t maxOffset, std::int64_t probe) {
    return FindOffset(format_, sources_, {FirstSound(1), maxOffset, probe});
  }
  std::int64_t FirstSound(int n) { return FirstSoundFrame(format_, sources_(n)); }
  bool Equal(std::int64_t masterStart, std::int64_t copyStart) {
    return OverlapEqual(format_, sources_, masterStart, copyStart);
  }

 private:
  void Write(int n, const Bytes& data) {
    const std::string path = dir_.File(n == 1 ? "master.raw" : "copy.raw");
    WriteBytes(path, Join({kPrefix, data}));
    WavFile& file = n == 1 ? master_ : copy_;
    EXPECT_TRUE(file.Open(path, nullptr));
    sources_(n) = {&file, kPrefix.size(), static_cast<std::int64_t>(data.size() / format_.FrameBytes()), {}};
  }

  SampleFormat format_;
  TempDir dir_;
  WavFile master_;
  WavFile copy_;
  PerFile<SearchSource> sources_;
};

struct ShiftCase {
  std::string name;
  Bytes master;
  Bytes copy;
  std::int64_t maxOffset;
  std::optional<OffsetMatch> expected;  // offset, master start, copy start, probe
  bool shifted = true;                  // the copy is the master shifted: the overlap is equal
};

// The master: 200 silent frames, then 3000 frames of noise. Probe 64 frames.
const Bytes kMaster = Join({Silence(200), Noise(3000)});

std::vector<ShiftCase> ShiftCases() {
  const Bytes longMaster = Join({Silence(200), Noise(50000)});
  return {
      {"same", kMaster, kMaster, 500, OffsetMatch{0, 200, 200, 64}},
      {"late by 1", kMaster, Join({Silence(1), kMaster}), 500, OffsetMatch{1, 200, 201, 64}},
      {"late by 37", kMaster, Join({Noise(37, 9), kMaster}), 500, OffsetMatch{37, 200, 237, 64}},
      {"late by the bound", kMaster, Join({Silence(500), kMaster}), 500, OffsetMatch{500, 200, 700, 64}},
      {"late by one more than the bound", kMaster, Join({Silence(501), kMaster}), 500, std::nullopt},
      // The probe lies across the end of the copy's third read of 64 KiB, at frame 49152.
      {"late by 48922, across reads", longMaster, Join({Noise(48922, 4), longMaster}), 49000,
       OffsetMatch{48922, 200, 49122, 64}},
      {"early by 1", kMaster, From(kMaster, 1), 500, OffsetMatch{-1, 200, 199, 64}},
      {"early by all of the master's silence", kMaster, From(kMaster, 200), 500, OffsetMatch{-200, 200, 0, 64}},
      // The copy lacks the master's first sound: its own opening is found in the master.
      {"early by 201, into the sound", kMaster, From(kMaster, 201), 500, OffsetMatch{-201, 201, 0, 64}},
      {"early by the bound", kMaster, From(kMaster, 500), 500, OffsetMatch{-500, 500, 0, 64}},
      {"early by one more than the bound", kMaster, From(kMaster, 501), 500, std::nullopt},
      {"early, the copy with a silence of its own", kMaster, Join({Silence(30), From(kMaster, 300)}), 500,
       OffsetMatch{-270, 300, 30, 64}},
      // The copy's opening lies in the master too, at -114: farther than +80, so it loses.
      {"a nearer late match beats a farther early one", Join({Silence(50), Noise(64, 5), Noise(600, 6)}),
       Join({Upto(Noise(600, 6), 130), Noise(64, 5), Noise(300, 7)}), 500, OffsetMatch{80, 50, 130, 64}, false},
      {"unrelated", kMaster, Join({Silence(200), Noise(3000, 2)}), 500, std::nullopt},
  };
}

TEST(OffsetSearch, FindsTheShiftOfACopyInBothDirectionsWithinTheBound) {
  for (const ShiftCase& c : ShiftCases()) {
    SCOPED_TRACE(c.name);
    Pair pair(c.master, c.copy);
    const std::optional<OffsetMatch> found = pair.Find(c.maxOffset, 64);
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (!found) continue;
    EXPECT_EQ(found->offsetFrames, c.expected->offsetFrames);
    EXPECT_EQ(found->masterStartFrame, c.expected->masterStartFrame);
    EXPECT_EQ(found->copyStartFrame, c.expected->copyStartFrame);
    EXPECT_EQ(found->copyStartFrame, found->masterStartFrame + found->offsetFrames);
    EXPECT_EQ(found->probeFrames, c.expected->probeFrames);
    // What the search promises holds: from the start frames on, the overlap is equal.
    EXPECT_EQ(pair.Equal(found->masterStartFrame, found->copyStartFrame), c.shifted);
  }
}

// A probe that is one short stretch repeated matches wherever that stretch does; doubled until
// it reaches the noise, it matches at the copy's true offset only.
TEST(OffsetSearch, AProbeThatRepeatsWithinItselfIsLengthened) {
  const Bytes constant = {5, 0, 0xFB, 0xFF};
  const Bytes motif = {1, 0, 2, 0, 3, 0, 4, 0, 0xFF, 0xFF, 0xFE, 0xFF};
  struct Case {
    std::string name;
    Bytes lead;  // the master's opening, `leadFrames` frames
    std::size_t leadFrames;
    std::int64_t probe;
  } cases[] = {
      {"constant, 300 frames", Repeated(constant, 300), 300, 512},
      {"a 3-frame motif, 200 frames", Repeated(motif, 200), 200, 256},
      {"constant, shorter than the probe", Repeated(constant, 40), 40, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes master = Join({c.lead, Noise(2000)});
    // The copy opens with 99 frames more of the same stretch: 33 motifs.
    const Bytes copy = Join({Repeated(c.lead, 99), master});
    Pair pair(master, copy);
    const std::optional<OffsetMatch> found = pair.Find(500, 64);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offsetFrames, 99);
    EXPECT_EQ(found->probeFrames, c.probe);
  }
}

// Master frame 300 opens a marked stretch that the copy holds twice, at two offsets.
TEST(OffsetSearch, TheSmallestOffsetWinsAndOfTwoEqualOnesTheNegative) {
  const Bytes marked = Noise(64, 7);
  const Bytes master = Join({Silence(300), marked, Noise(500, 8)});
  struct Case {
    std::int64_t first, second;  // offsets at which the copy holds the marked stretch
    std::int64_t expected;
  } cases[] = {{-80, 80, -80}, {-80, 40, 40}, {-40, 80, -40}, {-200, -90, -90}, {70, 150, 70}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
    const auto firstAt = static_cast<std::size_t>(300 + c.first);
    const auto gap = static_cast<std::size_t>(c.second - c.first) - 64;
    const Bytes copy = Join({Silence(firstAt), marked, Noise(gap, 9), marked, Noise(500, 10)});
    Pair pair(master, copy);
    const std::optional<OffsetMatch> found = pair.Find(500, 64);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offsetFrames, c.expected);
  }
}

// Silence is the format's own: 0x80 for 8-bit unsigned, where a 0 byte is sound; zero bytes for
// the others. Frame sizes other than 4 bytes go through the same matcher.
TEST(OffsetSearch, EachFormatSkipsItsOwnSilenceAndFindsTheShift) {
  struct Case {
    std::string name;
    SampleFormat format;
    std::uint8_t silence;
  } cases[] = {
      {"8-bit mono", {SampleType::UInt8, 8, 8, 1, 8000}, 0x80},
      {"24-bit 3 channels", {SampleType::Int, 24, 24, 3, 48000}, 0},
      {"float 64 stereo", {SampleType::Float, 64, 64, 2, 96000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t frameBytes = c.format.FrameBytes();
    // Noise bytes that never equal the silence; the master's sound opens with a 0 byte.
    Bytes sound = Noise(200 * frameBytes);
    sound.resize(200 * frameBytes);
    for (auto& byte : sound) byte = byte == c.silence ? 0x41 : byte;
    sound[0] = 0;
    const Bytes master = Join({Bytes(50 * frameBytes, c.silence), sound});
    const Bytes copy = Join({Bytes(60 * frameBytes, c.silence), sound});
    Pair pair(master, copy, c.format);
    EXPECT_EQ(pair.FirstSound(1), 50);
    const std::optional<OffsetMatch> found = pair.Find(20, 16);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->offsetFrames, 10);
    EXPECT_EQ(found->masterStartFrame, 50);
  }
}

TEST(OffsetSearch, NothingToFindWhereAFileHoldsNoSound) {
  Pair silent(Silence(1000), Silence(1000));
  EXPECT_EQ(silent.FirstSound(1), 1000);
  EXPECT_FALSE(silent.Find(500, 64));
  Pair silentCopy(kMaster, Silence(4000));
  EXPECT_FALSE(silentCopy.Find(500, 64));
}

TEST(OffsetSearch, TheOverlapIsEqualOnlyToItsLastFrame) {
  const Bytes copy = Join({Silence(7), kMaster});
  Pair pair(kMaster, copy);
  EXPECT_TRUE(pair.Equal(0, 7));
  EXPECT_TRUE(pair.Equal(3199, 3206)) << "the last frame of both";
  EXPECT_FALSE(pair.Equal(0, 6));
  EXPECT_FALSE(pair.Equal(3200, 3207)) << "an empty overlap shows nothing equal";

  // One byte changed in the copy's last frame, and one in the second read of a longer pair.
  Bytes changed = copy;
  changed.back() ^= 1;
  Pair lastDiffers(kMaster, changed);
  EXPECT_FALSE(lastDiffers.Equal(0, 7));
  EXPECT_FALSE(lastDiffers.Equal(3199, 3206));
  const Bytes longer = Noise(9000);
  Bytes middle = longer;
  middle[4 * 5000 + 3] ^= 0x80;
  Pair middleDiffers(longer, middle);
  EXPECT_FALSE(middleDiffers.Equal(0, 0));
  EXPECT_TRUE(middleDiffers.Equal(5001, 5001));
}

}  // namespace
}  // namespace velmaris

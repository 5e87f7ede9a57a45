#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "input/FileLayer.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;
using testing::WriteBytes;

TEST(FileLayer, EndOfFileTurnsTrueOnlyOnceAReadRunsPastTheEnd) {
  TempDir dir;
  WriteBytes(dir.File("eight.bin"), {1, 2, 3, 4, 5, 6, 7, 8});
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("eight.bin"), nullptr));
  std::array<std::uint8_t, 4> record{};
  file.ReadRecord(record.data(), record.size());
  file.ReadRecord(record.data(), record.size());
  EXPECT_FALSE(file.Eof()) << "a read ending at the last byte leaves the flag clear";
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{5, 6, 7, 8}));
  file.ReadRecord(record.data(), record.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(FileLayer, AShortReadKeepsWhatTheFileHoldsAndZeroesTheRest) {
  TempDir dir;
  WriteBytes(dir.File("three.bin"), {9, 8, 7});
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("three.bin"), nullptr));
  std::array<std::uint8_t, 4> record{0xAA, 0xAA, 0xAA, 0xAA};
  file.ReadRecord(record.data(), record.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{9, 8, 7, 0}));
}

TEST(FileLayer, RecordsSpanningPieceBoundariesArriveIntact) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  WriteBytes(dir.File("big.bin"), bytes);
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("big.bin"), nullptr));
  std::vector<std::uint8_t> back;
  std::array<std::uint8_t, 44> header{};
  file.ReadRecord(header.data(), header.size());
  back.insert(back.end(), header.begin(), header.end());
  std::array<std::uint8_t, 4096> block{};
  while (back.size() + block.size() <= bytes.size()) {
    file.ReadRecord(block.data(), block.size());
    back.insert(back.end(), block.begin(), block.end());
  }
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(back,
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(back.size())));
}

// Pieces of 128 KiB: reads at offsets on either side of a piece's end, forward and back.
TEST(FileLayer, AReadAtAnOffsetTakesThoseBytesAndCountsWhatTheFileHeld) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(300 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  WriteBytes(dir.File("big.bin"), bytes);
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("big.bin"), nullptr));
  struct Case {
    std::uint64_t offset;
    std::size_t size;
  };
  const Case cases[] = {{10, 20},
                        {kFilePieceBytes - 3, 8},
                        {5, 4},
                        {kFilePieceBytes + 1, 2},
                        {kFilePieceBytes - 1, 1},
                        {bytes.size() - 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<std::uint8_t> out(c.size, 0xAA);
    EXPECT_EQ(file.ReadAt(c.offset, out.data(), out.size()), c.size);
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(c.offset);
    EXPECT_EQ(out, std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(c.size)));
    EXPECT_EQ(file.Position(), c.offset + c.size);
  }
  std::array<std::uint8_t, 4> tail{};
  EXPECT_EQ(file.ReadAt(bytes.size() - 1, tail.data(), tail.size(), 0x80), 1u);
  EXPECT_EQ(tail, (std::array<std::uint8_t, 4>{bytes.back(), 0x80, 0x80, 0x80}));
  EXPECT_EQ(file.ReadAt(bytes.size() + 10, tail.data(), tail.size(), 0x33), 0u);
  EXPECT_EQ(tail, (std::array<std::uint8_t, 4>{0x33, 0x33, 0x33, 0x33}));
}

// A fuzz target or a folder opens files thousands of times: the memory a closed file read into
// serves the next file, and never two files open at once.
TEST(FileLayer, AClosedFilesPieceServesTheNextFileOpenedAndNoOtherOpenOne) {
  TempDir dir;
  WriteBytes(dir.File("a.bin"), std::vector<std::uint8_t>(64, 1));
  WriteBytes(dir.File("b.bin"), std::vector<std::uint8_t>(64, 2));
  std::array<std::uint8_t, 16> scratch{};
  const auto view = [&scratch](WavFile& file, const std::string& path) {
    EXPECT_TRUE(file.Open(path, nullptr));
    return file.ViewRecord(16, scratch.data());
  };
  const std::uint8_t* first = nullptr;
  const std::uint8_t* second = nullptr;
  {
    WavFile a;
    first = view(a, dir.File("a.bin"));
    ASSERT_NE(first, scratch.data()) << "the record should be a view into the piece";
    WavFile b;
    second = view(b, dir.File("b.bin"));
    EXPECT_NE(second, first);
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 2);
  }
  // Blocks of a piece's size taken meanwhile, where the allocator would hand out the freed ones.
  const std::size_t blockBytes = kFilePieceBytes + 4096;
  const std::vector<std::unique_ptr<std::uint8_t[]>> others = [blockBytes] {
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    for (int i = 0; i < 2; ++i) blocks.emplace_back(new std::uint8_t[blockBytes]);
    return blocks;
  }();
  WavFile c;
  const std::uint8_t* third = view(c, dir.File("b.bin"));
  EXPECT_TRUE(third == first || third == second) << "a closed file's piece is used again";
  EXPECT_EQ(*third, 2);
}

TEST(FileLayer, ReadErrorEndsTheFileAndGivesTheReason) {
  TempDir dir;
  WriteBytes(dir.File("ok.bin"), std::vector<std::uint8_t>(100, 1));
  WavFile file([](int, void*, std::size_t) -> long {
    errno = EIO;
    return -1;
  });
  ASSERT_TRUE(file.Open(dir.File("ok.bin"), nullptr));
  std::array<std::uint8_t, 4> record{7, 7, 7, 7};
  file.ReadRecord(record.data(), record.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(file.ReadError().empty());
}

TEST(FileLayer, RefusesWhatIsNoRegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("pipe.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder.wav");
  std::filesystem::create_symlink(dir.path() / "gone.wav", dir.path() / "dangling.wav");
  for (const char* name : {"pipe.wav", "folder.wav", "dangling.wav", "missing.wav"}) {
    SCOPED_TRACE(name);
    WavFile file;
    std::string reason;
    EXPECT_FALSE(file.Open(dir.File(name), &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(file.IsOpen());
    reason.clear();
    EXPECT_FALSE(QueryFileLength(dir.File(name), &reason).has_value());
    EXPECT_FALSE(reason.empty());
  }
}

TEST(FileLayer, ARegularFileGivesItsLengthAndClosingTwiceIsHarmless) {
  TempDir dir;
  WriteBytes(dir.File("five.bin"), {1, 2, 3, 4, 5});
  EXPECT_EQ(QueryFileLength(dir.File("five.bin"), nullptr), 5);
  WavFile file;
  file.Close();
  ASSERT_TRUE(file.Open(dir.File("five.bin"), nullptr));
  file.Close();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

// Seek and limit, across a piece boundary of the layer and within one piece.
// A file that ends in front of what it held when its layout was read shrank while it was read:
// a read error at that byte. An end at or behind what it held, or behind the limit, is its end.
TEST(FileLayer, AnEndInFrontOfTheExpectedOneIsAReadError) {
  struct Case {
    const char* name;
    std::uint64_t expected;
    std::uint64_t limit;
    const char* error;
  };
  const Case cases[] = {
      {"shrank", 300, UINT64_MAX, "the file shrank while it was read: it ends at byte 100, not 300"},
      {"shrank in front of the limit", 300, 200,
       "the file shrank while it was read: it ends at byte 100, not 300"},
      {"ends where expected", 100, UINT64_MAX, ""},
      {"the limit in front of the end", 300, 60, ""},
      {"nothing expected", 0, UINT64_MAX, ""},
  };
  const std::vector<std::uint8_t> bytes(100, 7);  // what is left of the file
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFiles memory(32);
    memory.Hold("shrunk", bytes.data(), bytes.size());
    WavFile file;
    ASSERT_TRUE(file.Open("shrunk", nullptr));
    file.LimitTo(c.limit);
    file.ExpectEnd(c.expected);
    std::vector<std::uint8_t> record(250, 1);
    file.ReadRecord(record.data(), record.size());
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.ReadError(), c.error);
    EXPECT_EQ(file.Position(), std::min<std::uint64_t>(c.limit, 100));
    ASSERT_TRUE(file.Open("shrunk", nullptr));  // a file opened anew expects nothing
    file.ReadRecord(record.data(), record.size());
    EXPECT_EQ(file.ReadError(), "");
  }
}

// A reader that decodes a file takes the analysis run's open file: the source outlives the file that
// opened it and still reads through that file's system read.
TEST(FileLayer, AHandedOnSourceReadsThroughTheReadOfTheFileThatOpenedIt) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  WriteBytes(dir.File("f"), bytes);
  int reads = 0;
  std::unique_ptr<ByteSource> source;
  {
    WavFile first([&reads](int fd, void* buffer, std::size_t size) {
      ++reads;
      return static_cast<long>(::read(fd, buffer, size));
    });
    ASSERT_TRUE(first.Open(dir.File("f"), nullptr));
    std::array<std::uint8_t, 10> head{};
    first.ReadRecord(head.data(), head.size());
    source = first.TakeSource();
    EXPECT_FALSE(first.IsOpen());
  }
  ASSERT_TRUE(source);
  ASSERT_TRUE(source->Seek(0));
  const int readsBefore = reads;
  WavFile second;
  second.Open(std::move(source));
  std::vector<std::uint8_t> record(250, 1);
  second.ReadRecord(record.data(), record.size());
  EXPECT_TRUE(second.Eof());
  EXPECT_EQ(second.ReadError(), "");
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), record.begin()));
  EXPECT_GT(reads, readsBefore);
  WavFile closed;
  EXPECT_EQ(closed.TakeSource(), nullptr);
}

TEST(FileLayer, SeekAndLimitReadExactlyTheRangeAsked) {
  TempDir dir;
  std::vector<std::uint8_t> bytes(600 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  WriteBytes(dir.File("ranged.bin"), bytes);
  struct Case {
    std::uint64_t from;
    std::uint64_t end;
  };
  for (const Case c :
       {Case{0, 10}, Case{78, 78 + 4096}, Case{kFilePieceBytes - 3, kFilePieceBytes + 5}, Case{100, 100}}) {
    WavFile file;
    ASSERT_TRUE(file.Open(dir.File("ranged.bin"), nullptr));
    std::array<std::uint8_t, 4> first{};
    file.ReadRecord(first.data(), first.size());  // something already buffered before the seek
    ASSERT_TRUE(file.Seek(c.from));
    file.LimitTo(c.end);
    EXPECT_EQ(file.Position(), c.from);
    std::vector<std::uint8_t> back;
    std::uint8_t byte = 0;
    for (;;) {
      file.ReadRecord(&byte, 1);
      if (file.Eof()) break;
      back.push_back(byte);
    }
    const auto from = static_cast<std::ptrdiff_t>(c.from);
    const auto end = static_cast<std::ptrdiff_t>(c.end);
    EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin() + from, bytes.begin() + end)) << c.from;
    EXPECT_EQ(file.Position(), c.end);
  }
}

TEST(FileLayer, ALimitBelowWhatIsBufferedDropsTheBytesBehindIt) {
  TempDir dir;
  WriteBytes(dir.File("ten.bin"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("ten.bin"), nullptr));
  std::array<std::uint8_t, 2> pair{};
  file.ReadRecord(pair.data(), pair.size());  // the whole file is in the buffer now
  file.LimitTo(5);
  std::array<std::uint8_t, 4> rest{0xAA, 0xAA, 0xAA, 0xAA};
  file.ReadRecord(rest.data(), rest.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(rest, (std::array<std::uint8_t, 4>{2, 3, 4, 0}));
}

// What a tap sees: every byte from its start to the end (or the limit), once and in order,
// however the reader took, viewed, skipped and sought over them before the drain.
struct TapStep {
  enum Kind { Read, View, SkipZeros, Seek } kind;
  std::uint64_t value;  // bytes to read or view, record size to skip, offset to seek to
};

struct TapCase {
  const char* name;
  std::uint64_t from;
  std::uint64_t limit;  // UINT64_MAX for none
  std::vector<TapStep> steps;
};

TEST(FileLayer, ATapSeesEveryByteFromItsStartOnceAndInOrder) {
  TempDir dir;
  // 1.3 MiB, so that reads cross the layer's pieces; zeros from 300000 to 400000.
  std::vector<std::uint8_t> bytes(1300 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + 1);
  std::fill(bytes.begin() + 300000, bytes.begin() + 400000, 0);
  WriteBytes(dir.File("data.bin"), bytes);
  using S = TapStep;
  const std::vector<TapCase> cases = {
      {"drained at once", 44, UINT64_MAX, {}},
      {"records read, viewed and skipped, then the rest drained",
       44,
       UINT64_MAX,
       {{S::Read, 299956}, {S::SkipZeros, 4}, {S::View, 4096}, {S::View, 600000}, {S::Read, 3}}},
      {"read to the end before the drain", 44, UINT64_MAX, {{S::Read, 2 * 1024 * 1024}}},
      {"a seek forward over bytes not read",
       44,
       UINT64_MAX,
       {{S::Read, 1000}, {S::Seek, 900000}, {S::Read, 5000}}},
      {"a seek back over bytes handed on", 44, UINT64_MAX, {{S::Read, 700000}, {S::Seek, 100}, {S::Read, 800000}}},
      {"a limit ends the data", 78, 78 + 600001, {{S::Seek, 78}, {S::Read, 4096}}},
      {"a start behind the end", 2 * 1024 * 1024, UINT64_MAX, {{S::Read, 100}}},
  };
  for (const TapCase& c : cases) {
    WavFile file;
    ASSERT_TRUE(file.Open(dir.File("data.bin"), nullptr));
    std::array<std::uint8_t, 44> header{};
    file.ReadRecord(header.data(), header.size());  // the buffer holds the start before the tap
    if (c.limit != UINT64_MAX) {
      ASSERT_TRUE(file.Seek(c.from));
      file.LimitTo(c.limit);
    }
    std::vector<std::uint8_t> seen;
    file.Tap(c.from, [&seen](const std::uint8_t* piece, std::size_t size) {
      seen.insert(seen.end(), piece, piece + size);
    });
    std::vector<std::uint8_t> scratch(2 * 1024 * 1024);
    for (const TapStep& step : c.steps) {
      switch (step.kind) {
        case S::Read: file.ReadRecord(scratch.data(), step.value); break;
        case S::View: file.ViewRecord(step.value, scratch.data()); break;
        case S::SkipZeros: EXPECT_GT(file.SkipZeroRecords(step.value), 0) << c.name; break;
        case S::Seek: ASSERT_TRUE(file.Seek(step.value)) << c.name; break;
      }
    }
    EXPECT_TRUE(file.DrainTap()) << c.name;
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(c.limit, bytes.size()));
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(c.from, end));
    ASSERT_EQ(seen.size(), end - from) << c.name;
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from))) << c.name;
    EXPECT_EQ(file.Position(), std::max<std::uint64_t>(end, c.from)) << c.name;
  }
}

TEST(FileLayer, ADrainThatMeetsAReadErrorSaysSo) {
  TempDir dir;
  WriteBytes(dir.File("data.bin"), std::vector<std::uint8_t>(2 * 1024 * 1024, 5));
  int reads = 0;
  std::size_t delivered = 0;
  WavFile file([&reads, &delivered](int fd, void* buffer, std::size_t size) -> long {
    if (++reads == 3) {
      errno = EIO;
      return -1;
    }
    const long got = static_cast<long>(::read(fd, buffer, size));
    delivered += static_cast<std::size_t>(got);
    return got;
  });
  ASSERT_TRUE(file.Open(dir.File("data.bin"), nullptr));
  std::size_t seen = 0;
  file.Tap(0, [&seen](const std::uint8_t*, std::size_t size) { seen += size; });
  EXPECT_FALSE(file.DrainTap());
  EXPECT_GT(delivered, 0u);
  EXPECT_EQ(seen, delivered) << "what was read before the error";
  EXPECT_FALSE(file.ReadError().empty());
}

// Silence by value: a float's -0.0 skips like +0.0 whether the records tile the 64-byte groups
// or not; a set bit anywhere else stops the skip, as does -0.0's pattern in integer samples.
TEST(FileLayer, SkipsSilentRecordsByTheFormatsRule) {
  using Sample = std::vector<std::uint8_t>;
  const Sample plus32 = {0, 0, 0, 0};
  const Sample minus32 = {0, 0, 0, 0x80};
  const Sample minus64 = {0, 0, 0, 0, 0, 0, 0, 0x80};
  struct Case {
    const char* name;
    SilenceRule rule;
    std::size_t recordBytes;
    std::vector<Sample> silent;  // cycled through, sample by sample
    Sample stopper;              // the last sample of the record that ends the skip
  };
  const SilenceRule float32{0, 4};
  const SilenceRule float64{0, 8};
  const Case cases[] = {
      {"float 32 stereo, -0.0", float32, 8, {plus32, minus32, minus32}, {0, 0, 0xC0, 0x7F}},  // NaN
      {"float 32 stereo, a negative denormal", float32, 8, {minus32}, {1, 0, 0, 0x80}},
      {"float 32 stereo, 0x80 below the top byte", float32, 8, {minus32}, {0, 0, 0x80, 0}},
      {"float 32 in 3 channels", float32, 12, {minus32, plus32}, {0, 0, 0, 0xFF}},
      {"float 64 mono", float64, 8, {minus64}, {0, 0, 0, 0x80, 0, 0, 0, 0x80}},
      {"float 64 in 3 channels", float64, 24, {minus64}, {0, 0, 0, 0, 0, 0, 0, 0x81}},
      {"32-bit integers: the pattern of -0.0 is sound", SilenceRule{}, 8, {plus32}, minus32},
      {"8-bit unsigned", SilenceRule{0x80, 0}, 2, {{0x80}}, {0x00}},
  };
  constexpr std::size_t kSilentRecords = 20011;  // across the layer's pieces
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t width = c.silent[0].size();
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; bytes.size() < (kSilentRecords + 3) * c.recordBytes; ++i) {
      const Sample& sample = c.silent[i % c.silent.size()];
      bytes.insert(bytes.end(), sample.begin(), sample.end());
    }
    const std::size_t stopperAt = (kSilentRecords + 1) * c.recordBytes - width;
    std::copy(c.stopper.begin(), c.stopper.end(), bytes.begin() + static_cast<std::ptrdiff_t>(stopperAt));
    TempDir dir;
    WriteBytes(dir.File("data.bin"), bytes);
    WavFile file;
    ASSERT_TRUE(file.Open(dir.File("data.bin"), nullptr));
    // As the comparison skips: a record that stands across two of the layer's pieces is read.
    std::int64_t silent = 0;
    int skips = 0;
    std::vector<std::uint8_t> record(c.recordBytes);
    for (;;) {
      silent += file.SkipSilentRecords(c.recordBytes, c.rule);
      ++skips;
      file.ReadRecord(record.data(), record.size());
      const auto last = record.end() - static_cast<std::ptrdiff_t>(width);
      if (file.Eof() || std::equal(c.stopper.begin(), c.stopper.end(), last)) break;
      ++silent;
    }
    EXPECT_EQ(silent, static_cast<std::int64_t>(kSilentRecords));
    EXPECT_LE(skips, 5);
    EXPECT_FALSE(file.Eof());
  }
}

// RIFX: the samples between two offsets read with their bytes turned round, whatever the pieces
// underneath and wherever a read or a seek ends inside a sample; the bytes around them as stored.
TEST(FileLayer, SwappedSamplesReadLittleEndianAcrossPiecesAndSeeks) {
  struct Case {
    std::size_t width;
    std::size_t pieceBytes;  // what each read underneath hands at most
  };
  const Case cases[] = {{2, 7}, {3, 7}, {3, 128 * 1024}, {4, 5}, {8, 13}, {3, 1}};
  constexpr std::size_t kHead = 45;  // odd, so that samples stand off the pieces' bounds
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " bytes, pieces of " + std::to_string(c.pieceBytes));
    const std::size_t samples = 100000 / c.width;
    const std::size_t dataBytes = samples * c.width + c.width - 1;  // a last sample cut short
    std::vector<std::uint8_t> stored(kHead + dataBytes + 20);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
    std::vector<std::uint8_t> expected = stored;
    for (std::size_t at = kHead; at + c.width <= kHead + samples * c.width; at += c.width) {
      std::reverse(expected.begin() + static_cast<std::ptrdiff_t>(at),
                   expected.begin() + static_cast<std::ptrdiff_t>(at + c.width));
    }
    MemoryFiles memory(c.pieceBytes);
    memory.Hold("rifx", stored.data(), stored.size());
    WavFile file;
    ASSERT_TRUE(file.Open("rifx", nullptr));
    std::vector<std::uint8_t> head(10);
    file.ReadRecord(head.data(), head.size());  // the piece read before the swap is read again
    file.SwapSampleBytes(kHead, kHead + dataBytes, c.width);
    std::vector<std::uint8_t> got(stored.size() - head.size());
    file.ReadRecord(got.data(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin() + 10));
    EXPECT_FALSE(file.Eof());
    for (const std::uint64_t at :
         {kHead + 1, kHead + 7 * c.width + c.width - 1, kHead + dataBytes - 1, std::uint64_t{3}}) {
      ASSERT_TRUE(file.Seek(at));
      std::vector<std::uint8_t> part(std::min<std::size_t>(5000, stored.size() - at));
      file.ReadRecord(part.data(), part.size());
      EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + static_cast<std::ptrdiff_t>(at)))
          << "from " << at;
    }
    EXPECT_TRUE(file.ReadError().empty());
  }
}

// The tap hands on the bytes as the file stores them, though the reads serve the samples turned
// round: a digest of the data is one of the data chunk's payload.
TEST(FileLayer, ATapOfSwappedSamplesSeesTheStoredBytes) {
  struct Case {
    std::size_t width;
    std::size_t pieceBytes;
    bool tapFirst;  // the tap set before the swap, or after the samples' first piece was read
  };
  const Case cases[] = {{2, 7, false}, {3, 61, true}, {3, 128 * 1024, false}, {78, 61, false}, {8, 1, true}};
  constexpr std::size_t kHead = 45;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " bytes, pieces of " + std::to_string(c.pieceBytes));
    const std::size_t dataBytes = 30000 / c.width * c.width + c.width / 2;  // a last sample cut short
    std::vector<std::uint8_t> stored(kHead + dataBytes + 20);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 131 + i / 7);
    MemoryFiles memory(c.pieceBytes);
    memory.Hold("rifx", stored.data(), stored.size());
    WavFile file;
    ASSERT_TRUE(file.Open("rifx", nullptr));
    std::vector<std::uint8_t> seen;
    const auto tap = [&seen](const std::uint8_t* piece, std::size_t size) {
      seen.insert(seen.end(), piece, piece + size);
    };
    ASSERT_TRUE(file.Seek(kHead));
    file.LimitTo(kHead + dataBytes);
    if (c.tapFirst) file.Tap(kHead, tap);
    file.SwapSampleBytes(kHead, kHead + dataBytes, c.width);
    std::vector<std::uint8_t> got(c.width + 1);
    file.ReadRecord(got.data(), got.size());
    if (!c.tapFirst) file.Tap(kHead, tap);
    ASSERT_TRUE(file.Seek(kHead + 2 * c.width + 1));
    file.ReadRecord(got.data(), got.size());
    EXPECT_TRUE(file.DrainTap());
    const auto data = stored.begin() + kHead;
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), data, data + static_cast<std::ptrdiff_t>(dataBytes)));
    EXPECT_EQ(seen.size(), dataBytes);
  }
}

}  // namespace
}  // namespace velmaris

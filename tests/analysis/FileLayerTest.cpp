/*
 * Checks how WavFile opens, reads, seeks and closes, and how QueryFileLength measures, on files
 * that each test writes into its own temporary folder. The tests judge a read by the state it
 * leaves: the bytes in the record, zeroes where the file had none, and the end-of-file flag. The
 * flag has to be looked at after the read, because it does not announce that the next one will
 * fail.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <sys/stat.h>

#include "FileLayer.h"
#include "WavWriter.h"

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
  // The two records before took all 8 bytes. This one finds none, and the zeroes prove that 5 to 8
  // do not linger from the last read.
  file.ReadRecord(record.data(), record.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
}

TEST(FileLayer, AShortReadKeepsWhatTheFileHoldsAndZeroesTheRest) {
  TempDir dir;
  WriteBytes(dir.File("three.bin"), {9, 8, 7});
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("three.bin"), nullptr));
  // The filler is not zero, so the 0 expected in the last place can only come from the read
  // itself.
  std::array<std::uint8_t, 4> record{0xAA, 0xAA, 0xAA, 0xAA};
  file.ReadRecord(record.data(), record.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(record, (std::array<std::uint8_t, 4>{9, 8, 7, 0}));
}

TEST(FileLayer, RecordsSpanningChunkBoundariesArriveIntact) {
  TempDir dir;
  // After a 44-byte header the blocks begin at 44 + 4096k, so they straddle multiples of 4096. The
  // 1 MiB mark, for example, falls 4052 bytes into the block that begins at 1044524.
  std::vector<std::uint8_t> bytes(3 * 1024 * 1024 + 7);
  // Neighbouring bytes differ, so a byte lost or doubled at a boundary shifts the pattern and
  // shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
  WriteBytes(dir.File("big.bin"), bytes);
  WavFile file;
  ASSERT_TRUE(file.Open(dir.File("big.bin"), nullptr));
  std::vector<std::uint8_t> back;
  std::array<std::uint8_t, 44> header{};
  file.ReadRecord(header.data(), header.size());
  back.insert(back.end(), header.begin(), header.end());
  std::array<std::uint8_t, 4096> block{};
  // Stops before a block that would run past the end: 767 blocks fit and 4059 bytes stay unread,
  // which is why the flag must still be clear.
  while (back.size() + block.size() <= bytes.size()) {
    file.ReadRecord(block.data(), block.size());
    back.insert(back.end(), block.begin(), block.end());
  }
  EXPECT_FALSE(file.Eof());
  EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(back.size())));
}

TEST(FileLayer, ReadErrorEndsTheFileAndGivesTheReason) {
  TempDir dir;
  WriteBytes(dir.File("ok.bin"), std::vector<std::uint8_t>(100, 1));
  // Takes the place of the system's read and fails as a faulty disk would. Opening still works on
  // the real file, so only the read error is tested.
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
  // Opening a FIFO for reading normally blocks until a writer comes; a test that hangs here means
  // the file was opened without regard to its type.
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
    // Cleared so that the second call has to give a reason of its own.
    reason.clear();
    EXPECT_FALSE(QueryFileLength(dir.File(name), &reason).has_value());
    EXPECT_FALSE(reason.empty());
  }
}

TEST(FileLayer, LengthOfARegularFileAndClosingTwice) {
  TempDir dir;
  WriteBytes(dir.File("five.bin"), {1, 2, 3, 4, 5});
  EXPECT_EQ(QueryFileLength(dir.File("five.bin"), nullptr), 5);
  WavFile file;
  // Closing a file that was never opened must do no harm, nor may it prevent a later Open.
  file.Close();
  ASSERT_TRUE(file.Open(dir.File("five.bin"), nullptr));
  file.Close();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
}

// Seek and limit, across a piece boundary of the layer and within one piece.
TEST(FileLayer, SeekAndLimitReadExactlyTheRangeAsked) {
  TempDir dir;
  // Must stay longer than kFileChunkBytes + 5, or the third case would ask for bytes the file
  // lacks.
  std::vector<std::uint8_t> bytes(600 * 1024);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  WriteBytes(dir.File("ranged.bin"), bytes);
  struct Case {
    std::uint64_t from;
    std::uint64_t end;
  };
  // In turn: back to the start, a range within one piece, 8 bytes across the piece boundary, and
  // an empty range, where the first read must already set the flag.
  for (const Case c : {Case{0, 10}, Case{78, 78 + 4096}, Case{kFileChunkBytes - 3, kFileChunkBytes + 5}, Case{100, 100}}) {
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
    // The read that met the limit has not moved the position past it.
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
  // The limit counts from the start of the file, not from the position: with 2 bytes read, 2, 3
  // and 4 remain and the fourth place is zeroed.
  file.LimitTo(5);
  std::array<std::uint8_t, 4> rest{0xAA, 0xAA, 0xAA, 0xAA};
  file.ReadRecord(rest.data(), rest.size());
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(rest, (std::array<std::uint8_t, 4>{2, 3, 4, 0}));
}

}  // namespace
}  // namespace velmaris

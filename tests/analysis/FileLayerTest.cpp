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

TEST(FileLayer, RecordsSpanningChunkBoundariesArriveIntact) {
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
  EXPECT_EQ(back, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(back.size())));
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

TEST(FileLayer, LengthOfARegularFileAndClosingTwice) {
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

}  // namespace
}  // namespace velmaris

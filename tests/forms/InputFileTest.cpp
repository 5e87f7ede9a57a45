// The file a reader is handed: the analysis run's open file, read from its byte 0, handed back where the
// reader knows no such form, held to its length once the reader takes it.

#include "input/decoded/InputFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/FileLayer.h"

namespace velmaris::forms {
namespace {

std::vector<std::uint8_t> Counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The source of a file the analysis run opened and read a piece of.
std::unique_ptr<ByteSource> OpenedAndRead(const std::string& path) {
  WavFile file;
  if (!file.Open(path, nullptr)) return nullptr;
  std::vector<std::uint8_t> head(64);
  file.ReadRecord(head.data(), head.size());
  return file.TakeSource();
}

TEST(InputFile, ATakenFileReadsFromItsFirstByteAndGoesBackWhole) {
  const std::vector<std::uint8_t> bytes = Counting(200);
  MemoryFiles memory(16);
  memory.Hold("f", bytes.data(), bytes.size());
  InputFile file("f", ReadFunction{});
  std::string reason;
  ASSERT_TRUE(file.Take(OpenedAndRead("f"), bytes.size(), &reason)) << reason;
  std::vector<std::uint8_t> got(10);
  ASSERT_EQ(file.ReadSome(got.data(), got.size()), got.size());
  EXPECT_EQ(got, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));

  std::unique_ptr<ByteSource> back = file.GiveBack();
  ASSERT_TRUE(back && back->Seek(0));
  WavFile again;
  again.Open(std::move(back));
  std::vector<std::uint8_t> all(bytes.size());
  again.ReadRecord(all.data(), all.size());
  EXPECT_EQ(all, bytes);
  EXPECT_FALSE(again.Eof());

  InputFile nothing("f", ReadFunction{});
  EXPECT_FALSE(nothing.Take(nullptr, 0, &reason));
}

// A file that ends in front of the length it had when it was opened shrank while it was read:
// a reader that took it reads that as a read error, a reader it was only offered to does not.
TEST(InputFile, AnEndInFrontOfTheLengthIsAReadErrorOnceTheLengthIsExpected) {
  const std::vector<std::uint8_t> bytes = Counting(100);
  for (const bool expected : {false, true}) {
    SCOPED_TRACE(expected ? "length expected" : "offered only");
    MemoryFiles memory;
    memory.Hold("f", bytes.data(), bytes.size());
    InputFile file("f", ReadFunction{});
    std::string reason;
    ASSERT_TRUE(file.Take(OpenedAndRead("f"), 300, &reason)) << reason;
    if (expected) file.ExpectLength();
    std::vector<std::uint8_t> got(300);
    EXPECT_EQ(file.ReadSome(got.data(), got.size()), bytes.size());
    EXPECT_EQ(file.ReadError(),
              expected ? "the file shrank while it was read: it ends at byte 100, not 300" : std::string());
  }
}

}  // namespace
}  // namespace velmaris::forms

/*
 * Checks that a WavFile reads bytes held by MemoryFiles just as it reads the same bytes from disk.
 * One test takes the trace of a disk file as the expected result for held copies cut into several
 * piece sizes. The other follows which source answers a length query as MemoryFiles objects nest,
 * go out of scope and are asked from a second thread.
 */
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "input/FileLayer.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

// Values do not repeat within 256 bytes, as 13 is odd, so outside the silence a read from the
// wrong place shows. Byte 39 is 39 * 13 + 5 = 512, which wraps to 0 and joins the zeros of 40 to
// 89.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 5);
  for (std::size_t i = 40; i < 90 && i < size; ++i) bytes[i] = 0;  // a silence to skip
  return bytes;
}

// Everything a reader does with a file: records, a view, a skip, seeks back and forth, a limit
// and a tap, as one trace of the bytes and flags seen.
Bytes Trace(WavFile& file) {
  Bytes trace, tapped;
  file.LimitTo(150);
  file.Tap(30,
           [&](const std::uint8_t* bytes, std::size_t size) { tapped.insert(tapped.end(), bytes, bytes + size); });
  std::array<std::uint8_t, 11> record{};
  std::array<std::uint8_t, 24> scratch{};
  file.ReadRecord(record.data(), record.size());
  trace.insert(trace.end(), record.begin(), record.end());
  const std::uint8_t* view = file.ViewRecord(scratch.size(), scratch.data());
  trace.insert(trace.end(), view, view + scratch.size());
  EXPECT_TRUE(file.Seek(42));
  // A skip stops at a piece's end; its callers read the straddling record and skip on.
  std::int64_t zeros = 0;
  // Zeros last from byte 42 to 89, 12 records of 4. The non-zero record at 90 that ends the loop
  // is counted too, so the total is 13 and the position 94, wherever the skips stop.
  for (std::array<std::uint8_t, 4> zero{}; zero == std::array<std::uint8_t, 4>{};) {
    zeros += file.SkipZeroRecords(4);
    file.ReadRecord(zero.data(), zero.size());
    ++zeros;
  }
  trace.push_back(static_cast<std::uint8_t>(zeros));
  trace.push_back(static_cast<std::uint8_t>(file.Position()));
  EXPECT_TRUE(file.Seek(3));
  // From byte 3 to the limit of 150 lie 13 whole records and 4 bytes, so the 14th read meets the
  // end; 16 bounds the loop if Eof is never set.
  for (int i = 0; i < 16 && !file.Eof(); ++i) {
    file.ReadRecord(record.data(), record.size(), 0xEE);
    trace.insert(trace.end(), record.begin(), record.end());
  }
  trace.push_back(file.Eof() ? 1 : 0);
  EXPECT_TRUE(file.DrainTap());
  trace.insert(trace.end(), tapped.begin(), tapped.end());
  return trace;
}

TEST(MemoryFiles, AFileHeldInMemoryReadsAsTheSameFileOnDiskInAnyPieceSize) {
  TempDir dir;
  const Bytes bytes = Pattern(200);
  WriteBytes(dir.File("a.wav"), bytes);
  WavFile disk;
  ASSERT_TRUE(disk.Open(dir.File("a.wav"), nullptr));
  const Bytes want = Trace(disk);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, kFilePieceBytes}) {
    MemoryFiles memory(piece);
    memory.Hold("held/a.wav", bytes.data(), bytes.size());
    EXPECT_EQ(QueryFileLength("held/a.wav", nullptr), 200);
    WavFile file;
    ASSERT_TRUE(file.Open("held/a.wav", nullptr));
    EXPECT_EQ(Trace(file), want) << "pieces of " << piece;
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST(MemoryFiles, HeldOnlyOnItsThreadAndWhileInForce) {
  TempDir dir;
  WriteBytes(dir.File("b.wav"), {1, 2, 3});
  const Bytes held = {9, 9, 9, 9, 9};
  std::string reason;
  {
    MemoryFiles outer;
    // The held name is also a real path, so the length tells who answered: 5 from memory, 3 from
    // disk.
    outer.Hold(dir.File("b.wav"), held.data(), held.size());
    {
      MemoryFiles inner;
      inner.Hold("inner.wav", held.data(), 2);
      EXPECT_EQ(QueryFileLength("inner.wav", nullptr), 2);
      EXPECT_EQ(QueryFileLength(dir.File("b.wav"), nullptr), 5) << "the outer files stay in force";
    }
    EXPECT_EQ(QueryFileLength("inner.wav", &reason), std::nullopt);
    EXPECT_FALSE(reason.empty());
    std::optional<std::int64_t> elsewhere;
    std::thread([&] { elsewhere = QueryFileLength(dir.File("b.wav"), nullptr); }).join();
    EXPECT_EQ(elsewhere, 3) << "another thread reads the disk";
  }
  EXPECT_EQ(QueryFileLength(dir.File("b.wav"), nullptr), 3);
}

}  // namespace
}  // namespace velmaris

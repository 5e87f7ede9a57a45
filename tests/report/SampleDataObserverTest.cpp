// The run hands each file's sample data to the observer plugged in: every byte, once and in
// order, whether the pair is compared, not comparable or stopped before the end.

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/SampleDataObserver.h"
#include "run/modAnalysis.h"
#include "support/ByteLiteral.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::FakeHost;
using testing::TempDir;
using testing::WriteBytes;
using namespace testing::bytes;

// Keeps what arrives separately for files 1 and 2, so the order in which the two files' blocks
// alternate does not matter, only the order within one file.
class Recorder : public SampleDataObserver {
 public:
  void Data(int fileNumber, const std::uint8_t* bytes, std::size_t size) override {
    // Data behind an End is noted on its own, because the bytes put together could still look
    // right.
    if (ends(fileNumber) > 0) dataAfterEnd(fileNumber) = true;
    seen(fileNumber).insert(seen(fileNumber).end(), bytes, bytes + size);
  }
  // Counted instead of flagged, so that a second End for the same file shows up as 2.
  void End(int fileNumber) override { ++ends(fileNumber); }

  PerFile<Bytes> seen;
  PerFile<int> ends;
  PerFile<bool> dataAfterEnd;
};

// The same seed gives the same bytes in each run of the tests, and the unsigned arithmetic wraps
// by definition. The bytes are taken from bit 16 upwards because the low bits of such a generator
// repeat after short periods.
Bytes Noise(std::size_t count, unsigned seed) {
  Bytes bytes(count);
  unsigned x = seed * 2654435761u + 1;
  for (std::uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>((x >> 16) | 1);  // never 0, so no sample is silent
  }
  return bytes;
}

// The frame size and the byte rate follow from the arguments: 2 channels of 16 bits give 4 bytes a
// frame and 176400 a second at 44100. The body is 16 bytes long, which together with the RIFF and
// data headers makes up the canonical 44.
Bytes Fmt(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 44100) {
  const std::uint32_t align = channels * bits / 8u;
  return Chunk("fmt ", U16(1) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}
// A canonical 44-byte file around 16-bit stereo data.
Bytes Canonical(const Bytes& data) { return Riff(Fmt(2, 16) + Chunk("data", data)); }

struct ObserverCase {
  const char* name;
  LayoutMode layout;
  Bytes master;
  Bytes copy;
  // What the fake host replies when the analysis asks something, such as the Cancel in the case of
  // differing frame counts.
  std::deque<MessageAnswer> answers;
  std::optional<Bytes> data1;  // what the observer sees of each file; nothing: no End
  std::optional<Bytes> data2;
  Verdict verdict;
};

std::vector<ObserverCase> Cases() {
  const Bytes data = Noise(40000, 1);  // 10000 frames, several blocks of 1024
  Bytes changed = data;
  // Byte 20001 is the high byte of the left sample in frame 5000, so exactly one sample differs,
  // in the middle of the data.
  changed[20001] ^= 0x40;
  // 24000 zero bytes are 6000 silent frames. The observer must be given them too, although the
  // comparison has no use for them.
  const Bytes silenceFirst = Bytes(24000, 0) + data;
  const Bytes longer = data + Noise(8000, 2);
  Bytes declaresNothing = Canonical(data);
  // Bytes 40 to 43 of the canonical header hold the data size. The samples stay in the file, but
  // the header now declares none.
  declaresNothing[40] = declaresNothing[41] = declaresNothing[42] = declaresNothing[43] = 0;
  const Bytes odd24 = Noise(999, 3);  // 333 mono frames of 24 bits: an odd size, with a pad byte
  // The LIST chunk moves the samples away from byte 44 and the JUNK chunk follows them; neither
  // may show up in what the observer sees.
  const Bytes withList = Riff(Fmt(2, 16) + Chunk("LIST", T("INFOISFT") + U32(3) + T("ab")) + Chunk("data", data) +
                              Chunk("JUNK", Bytes(10, 7)));
  const Bytes mono24 = Riff(Fmt(1, 24) + Chunk("data", odd24) + Chunk("LIST", Bytes(9, 'x')));
  // The chunk declares 50000 bytes and holds 40000, so the observer can be given no more than
  // those.
  const Bytes truncated = Riff(Fmt(2, 16) + Chunk("data", data, 50000));
  // Holds the same bytes under another chunk id, so a reader that took the first large chunk for
  // samples would be noticed.
  const Bytes noData = Riff(Fmt(2, 16) + Chunk("LIST", data));
  return {
      {"a canonical pair compared",
       LayoutMode::Auto,
       Canonical(data),
       Canonical(changed),
       {},
       data,
       changed,
       Verdict::Different},
      {"a long silence skipped before the sound",
       LayoutMode::Auto,
       Canonical(silenceFirst),
       Canonical(silenceFirst),
       {},
       silenceFirst,
       silenceFirst,
       Verdict::Identical},
      {"the copy's overhang",
       LayoutMode::Auto,
       Canonical(data),
       Canonical(longer),
       {},
       data,
       longer,
       Verdict::Different},
      {"read canonically, a header declaring no data: every byte from 44 on",
       LayoutMode::Canonical,
       declaresNothing,
       declaresNothing + Bytes(3, 9),
       {},
       data,
       data + Bytes(3, 9),
       Verdict::NotCompared},
      {"a canonical master and a copy with chunks around its data",
       LayoutMode::Auto,
       Canonical(data),
       withList,
       {},
       data,
       data,
       Verdict::Identical},
      {"odd-sized data: without the pad byte and the chunk behind",
       LayoutMode::Chunks,
       mono24,
       mono24,
       {},
       odd24,
       odd24,
       Verdict::Identical},
      {"not comparable: each file still whole",
       LayoutMode::Auto,
       Canonical(data),
       mono24,
       {},
       data,
       odd24,
       Verdict::NotCompared},
      {"frame counts differ and the question is cancelled",
       LayoutMode::Auto,
       Canonical(data),
       Canonical(longer),
       {MessageAnswer::Cancel},
       data,
       longer,
       Verdict::NotCompared},
      {"truncated data: the bytes present",
       LayoutMode::Chunks,
       Canonical(data),
       truncated,
       {},
       data,
       data,
       Verdict::Identical},
      {"no data chunk: nothing, and no end",
       LayoutMode::Chunks,
       Canonical(data),
       noData,
       {},
       data,
       std::nullopt,
       Verdict::NotCompared},
  };
}

TEST(SampleDataObserver, SeesEveryByteOfTheSampleDataOnceInOrder) {
  for (const ObserverCase& c : Cases()) {
    TempDir dir;
    WriteBytes(dir.File("m.wav"), c.master);
    WriteBytes(dir.File("c.wav"), c.copy);
    AnalysisPair state;
    state.NewLine = "\r\n";
    state.FileNames(1) = dir.File("m.wav");
    state.FileNames(2) = dir.File("c.wav");
    FakeHost host;
    host.answers = c.answers;
    Recorder recorder;
    AnalysisOptions options{c.layout};
    AnalysisPlugIns plugIns;
    plugIns.observer = &recorder;
    const AnalysisResult result = AnalyseFiles(state, host, options, plugIns);
    EXPECT_EQ(result.verdict, c.verdict) << c.name << "\n" << host.report;
    // Puts the two expectations under the file numbers, so that one loop can check both files.
    PerFile<std::optional<Bytes>> expected;
    expected(1) = c.data1;
    expected(2) = c.data2;
    for (int n : {1, 2}) {
      // Exactly one End where data is expected and none where the file has no data chunk.
      EXPECT_EQ(recorder.ends(n), expected(n) ? 1 : 0) << c.name << ", file " << n;
      EXPECT_FALSE(recorder.dataAfterEnd(n)) << c.name << ", file " << n;
      // Compared with == inside EXPECT_TRUE so that a failure does not print the byte vectors. A
      // file without data must have delivered nothing, hence the empty default.
      EXPECT_TRUE(recorder.seen(n) == expected(n).value_or(Bytes())) << c.name << ", file " << n;
    }

    // The observer changes nothing of what the analysis run reports.
    FakeHost plainHost;
    // The answers are handed over afresh, so both runs meet the same replies.
    plainHost.answers = c.answers;
    const AnalysisResult plain = AnalyseFiles(state, plainHost, AnalysisOptions{c.layout});
    EXPECT_EQ(plain.verdict, result.verdict) << c.name;
    // A pair that did not get as far as a comparison has no unread bytes to set side by side.
    if (result.comparison) {
      for (int n : {1, 2})
        EXPECT_EQ(plain.comparison->unreadBytes(n), result.comparison->unreadBytes(n)) << c.name;
    }
  }
}

// The offset search reads both files ahead and goes back to their start, and the suggestion
// pass reads again after the comparison; the observer still sees each byte once, in order.
TEST(SampleDataObserver, TheOffsetSearchesLeaveTheDataSeenOnceInOrder) {
  TempDir dir;
  const Bytes data = Noise(4 * 30000, 5);
  // 700 frames of 4 bytes from another seed stand in front, so the copy equals the master from its
  // frame 700 on.
  const Bytes late = Noise(4 * 700, 6) + data;  // the copy 700 frames late
  WriteBytes(dir.File("m.wav"), Canonical(data));
  WriteBytes(dir.File("c.wav"), Canonical(late));
  struct Case {
    const char* name;
    AlignMode align;
    bool suggest;
  };
  // Three ways through the run: a search before the comparison, a suggestion after it, and
  // neither, as the plain case to hold the others against.
  for (const Case& c : {Case{"search", AlignMode::Search, false},
                        Case{"suggestion", AlignMode::FirstNonZero, true}, Case{"none", AlignMode::None, false}}) {
    AnalysisPair state;
    state.NewLine = "\r\n";
    state.FileNames(1) = dir.File("m.wav");
    state.FileNames(2) = dir.File("c.wav");
    FakeHost host;
    Recorder recorder;
    AnalysisOptions options{LayoutMode::Auto};
    options.align = c.align;
    options.suggestOffset = c.suggest;
    AnalysisPlugIns plugIns;
    plugIns.observer = &recorder;
    const AnalysisResult result = AnalyseFiles(state, host, options, plugIns);
    ASSERT_TRUE(result.comparison) << c.name;
    if (c.align == AlignMode::Search) {
      EXPECT_EQ(result.alignment.found, true) << c.name;
    }
    // The noise has no silent sample, so starting at the first nonzero one leaves the copy 700
    // frames late, and the suggestion has to name that distance.
    if (c.suggest) {
      EXPECT_EQ(result.alignment.suggestedOffset, 700) << c.name;
    }
    EXPECT_TRUE(recorder.seen(1) == data) << c.name;
    // Includes the 700 frames at the front that have no partner in the master.
    EXPECT_TRUE(recorder.seen(2) == late) << c.name;
    EXPECT_EQ(recorder.ends(1), 1) << c.name;
    EXPECT_EQ(recorder.ends(2), 1) << c.name;
  }
}

// A file whose data could not be read to its end gets no End: a digest of part of it would
// pass for the digest of the file.
TEST(SampleDataObserver, AReadErrorLeavesThatFileWithoutAnEnd) {
  TempDir dir;
  // 3 MiB a file, enough that the fifth read still falls within the run.
  const Bytes data = Noise(3 * 1024 * 1024, 4);
  WriteBytes(dir.File("m.wav"), Canonical(data));
  WriteBytes(dir.File("c.wav"), Canonical(data));
  AnalysisPair state;
  state.NewLine = "\r\n";
  state.FileNames(1) = dir.File("m.wav");
  state.FileNames(2) = dir.File("c.wav");
  FakeHost host;
  Recorder recorder;
  AnalysisOptions options{LayoutMode::Auto};
  AnalysisPlugIns plugIns;
  plugIns.observer = &recorder;
  int reads = 0;
  FileAccess access;
  // Stands in for the system's read and counts the calls for both files together. The fifth fails
  // the way read does, with -1 and errno set; the others are passed on. The counter is captured by
  // reference and so has to outlive the analysis.
  access.read = [&reads](int fd, void* buffer, std::size_t size) -> long {
    if (++reads == 5) {
      errno = EIO;
      return -1;
    }
    return static_cast<long>(::read(fd, buffer, size));
  };
  const AnalysisResult result = AnalyseFiles(state, host, options, plugIns, access);
  ASSERT_TRUE(result.comparison);
  // The two files are equal, but with part of one unread the verdict may not say so.
  EXPECT_EQ(result.verdict, Verdict::NotCompared);
  int failed = 0;
  // Which file the failing call belongs to is not fixed by the test, so it asks the result and
  // expects no End for that file, and one End with the complete data for the other.
  for (int n : {1, 2}) {
    const bool readFailed = !result.comparison->readError(n).empty();
    failed += readFailed;
    EXPECT_EQ(recorder.ends(n), readFailed ? 0 : 1) << "file " << n;
    if (!readFailed) {
      EXPECT_TRUE(recorder.seen(n) == data) << "file " << n;
    }
  }
  // One failed call must be charged to one file, not to both and not to neither.
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace velmaris

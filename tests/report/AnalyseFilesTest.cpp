/*
 * Runs AnalyseFiles on pairs of small WAV files written to a temporary folder and checks the
 * report text, the message boxes and the returned AnalysisResult. The builders at the top make
 * files whose headers are right, or wrong in one chosen way; the fixture holds the pair's state
 * and a FakeHost that collects output and supplies scripted answers. A test writes both files,
 * sets the answers, calls Run and compares the whole report, so a missing, extra or reordered line
 * fails. Further tests put their own read function in the way to inject failures or count bytes.
 * The last test checks VerdictOf alone, on hand-filled comparison results.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/MessageTexts.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::EncodeHeader;
using testing::FakeHost;
using testing::TempDir;
using testing::WavBuilder;
using testing::WriteBytes;
using Message = FakeHost::Message;

using testing::kFrameQuestion;
using testing::kNotComparable;
// A message box as (text, title, style), so that whole lists compare and print.
using Box = std::tuple<std::string, std::string, MessageStyle>;
const Box kNotComparableBox{kNotComparable, "Warning", MessageStyle::Exclamation};
const Box kFrameQuestionBox{kFrameQuestion, "Warning", MessageStyle::OkCancel};

std::vector<Box> Boxes(const std::vector<Message>& messages) {
  std::vector<Box> boxes;
  for (const Message& m : messages) boxes.emplace_back(m.text, m.title, m.style);
  return boxes;
}

WavBuilder Stereo16(std::size_t frames, std::int32_t rate = 44100) {
  WavBuilder b;
  // No frame is silent, so whatever a longer file has beyond the shorter one counts as non-zero
  // content.
  b.Frames(std::vector<std::pair<std::int16_t, std::int16_t>>(frames, {100, -100}));
  // The rate changes in the header alone and the frames stay as they are, so the duration shown is
  // frames divided by this rate.
  b.EditHeader().SamplesPerSec = rate;
  return b;
}

WavBuilder Mono16(std::size_t frames) {
  WavBuilder b;
  b.Samples(std::vector<std::int16_t>(frames, 7));
  b.EditHeader().ChannelCount = 1;
  // One 16-bit channel takes 2 bytes a frame. A value that does not fit channels and bits would
  // add a block alignment error line to the report.
  b.EditHeader().BlockAlign = 2;
  return b;
}

// 8-bit data bytes behind a header that describes them.
WavBuilder EightBit(std::int16_t channels, std::int32_t dataBytes) {
  WavBuilder b;
  b.Tail(std::vector<std::uint8_t>(static_cast<std::size_t>(dataBytes), 128));
  WaveHeader& h = b.EditHeader();
  h.ChannelCount = channels, h.SampleBits = 8, h.BlockAlign = channels, h.DataSize = dataBytes;
  // RiffSize leaves out the first 8 bytes of the file, so the 44-byte header counts as 36: 20 data
  // bytes give 56.
  h.RiffSize = 36 + dataBytes;
  return b;
}

// Stereo 16-bit whose header claims `frames` frames while the file holds two; RiffSize is right.
WavBuilder ClaimsFrames(std::int32_t frames, std::int32_t rate = 44100) {
  WavBuilder b = Stereo16(2, rate);
  // A frame is 4 bytes, so a claim of 5534550 frames becomes a DataSize of 22138200 with 8 data
  // bytes behind it. Long durations need no long file this way, as long as the run ends before the
  // comparison.
  b.EditHeader().DataSize = frames * 4;
  return b;
}

// A real file with an 18-byte format chunk: its data chunk header starts at byte 38.
std::vector<std::uint8_t> Fmt18File(std::size_t frames) {
  WaveHeader h = testing::CanonicalHeader(static_cast<std::int32_t>(frames * 4));
  h.FmtSize = 18;
  // The two bytes inserted below lengthen the file, and RiffSize has to follow, or the file length
  // check would add an error line of its own.
  h.RiffSize += 2;
  std::vector<std::uint8_t> bytes = EncodeHeader(h);
  bytes.insert(bytes.begin() + 36, {0, 0});  // cbSize
  bytes.insert(bytes.end(), frames * 4, 1);
  return bytes;
}

// Descriptors this process holds open; -1 where the system cannot tell.
int OpenDescriptorCount() {
  std::error_code error;
  int count = 0;
  // The iterator holds a descriptor of its own on the folder while it counts. That one is in the
  // count before a run and in the count after it, so it cancels out when the two are compared; a
  // single count is not meant to be read as an exact number.
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

// Owns the folder, the pair's state and the host for one test. GoogleTest builds a new fixture for
// each test, but within a test the state lives on from one Run to the next, which some tests rely
// on and others avoid with a fresh AnalysisPair.
class AnalyseFilesTest : public ::testing::Test {
 protected:
  AnalyseFilesTest() {
    state.NewLine = "\r\n";
    host.separator = ".";
    state.FileNames(1) = dir.File("master.wav");
    state.FileNames(2) = dir.File("copy.wav");
  }

  void Write(const WavBuilder& file1, const WavBuilder& file2) {
    file1.WriteTo(state.FileNames(1));
    file2.WriteTo(state.FileNames(2));
  }

  // Clears what the previous run reported, so that a test looping over cases sees one run's output
  // at a time. The host's answers are not touched: set them before the call. The per-file values
  // in state are not reset either.
  AnalysisResult Run(const FileAccess& access = {}) {
    host.report.clear();
    host.messages.clear();
    return AnalyseFiles(state, host, access);
  }

  // Builds the three lines that open the report. Sizes are in units of 1048576 bytes with up to
  // two decimals, without a leading or trailing zero, so a file of a few dozen bytes shows as a
  // bare "." and one of 12044 bytes (0.0115) as ".01".
  std::string Head(const std::string& size1 = ".", const std::string& size2 = ".") const {
    return "Filename1: \t\t" + state.FileNames(1) + "\r\nFilename2: \t\t" + state.FileNames(2) +
           "\r\nFilelength: \t\t" + size1 + " / " + size2 + " MB\r\n";
  }

  TempDir dir;
  AnalysisPair state;
  FakeHost host;
};

// The times hold only for short files: 11 frames at 44100 Hz last 0.00025 s and round to 00.00,
// while 3000 frames already show 00.07.
const std::string kStereoPairFormat =
    "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\n"
    "Sample frequency: \t44100 / 44100 Hz\r\n"
    "Resolution: \t\t16 / 16 bit\r\n"
    "Length of file:\t\t00:00.00 / 00:00.00 (Min:Sec)\r\n\r\n";

// Pairs that end without a comparison, so the whole report belongs to the analysis run itself.
struct ReportCase {
  const char* name;
  WavBuilder file1;
  WavBuilder file2;
  std::deque<MessageAnswer> answers;
  std::string afterHead;  // everything after the three head lines
  std::vector<Box> messages;
};

// In these cases the format lines are printed even when header checks failed, and header errors
// alone do not rule out a comparison: the pairs with a wrong RiffSize, format tag or RIFF id still
// get as far as the frame count question. Unlike channels, rates or resolutions that do not fit
// bring the warning box instead, without a question.
TEST_F(AnalyseFilesTest, APairNotComparedEndsAfterItsFormatLinesAndOneBoxWithBothFilesClosed) {
  WavBuilder riffOff1 = Stereo16(10), riffOff2 = Stereo16(11);
  // Ten frames make 40 data bytes and a right RiffSize of 76, so the report shows 77; eleven
  // frames give 80 and show 81. The differing lengths also bring up the frame count question,
  // which is answered with Cancel.
  ++riffOff1.EditHeader().RiffSize, ++riffOff2.EditHeader().RiffSize;
  WavBuilder ch0 = Stereo16(4), ch6 = Stereo16(4);
  // BlockAlign stays at 4, which fits neither 0 nor 6 channels of 16 bits, so each file fails two
  // checks. The format line calls both counts Stereo.
  ch0.EditHeader().ChannelCount = 0, ch6.EditHeader().ChannelCount = 6;
  WavBuilder bits24 = Mono16(6), bits12 = Mono16(6);
  // With BlockAlign 3 the 24-bit header agrees with itself, and its resolution is the one thing
  // reported. The 12-bit header keeps BlockAlign 2, which 12 bits do not fill, and gets a second
  // error line.
  bits24.EditHeader().SampleBits = 24, bits24.EditHeader().BlockAlign = 3;
  bits12.EditHeader().SampleBits = 12;
  WavBuilder extensible = Stereo16(3), lowerRiff = Stereo16(4);
  // The tag is a signed 16-bit field, so 65534 is stored and reported as -2.
  extensible.EditHeader().FormatTag = -2;
  lowerRiff.EditHeader().RiffId = {'r', 'i', 'f', 'f'};
  WavBuilder backwards = Stereo16(2, -1);
  // 150 frames at a rate of -1 last -150 s, shown as -02:30.00 with one sign in front of the
  // minutes.
  backwards.EditHeader().DataSize = 150 * 4;
  WavBuilder slow = Stereo16(2, 1000);
  // 119999 frames at 1000 Hz last 119.999 s. The minutes are cut to 1 first and the remaining
  // 59.999 s are rounded afterwards, which gives 01:60.00 and not 02:00.00.
  slow.EditHeader().DataSize = 119999 * 4;

  // clang-format off
  const std::vector<ReportCase> cases = {
      {"mono pair", Mono16(10), Mono16(10), {},
       "Number of channels: \t1 (Mono) / 1 (Mono)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
       "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t00:00.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
      {"44100 against 48000", Stereo16(10), Stereo16(10, 48000), {},
       "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t44100 / 48000 Hz\r\n"
       "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t00:00.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
      {"8-bit stereo pair", EightBit(2, 20), EightBit(2, 20), {},
       "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
       "Resolution: \t\t8 / 8 bit\r\nLength of file:\t\t00:00.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
      {"channel counts 0 and 6", ch0, ch6, {},
       "Error in File 1 (Number of channels): 0\r\nError in File 1 (Block alignment): 4\r\n"
       "Error in File 2 (Number of channels): 6\r\nError in File 2 (Block alignment): 4\r\n"
       "Number of channels: \t0 (Stereo) / 6 (Stereo)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
       "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t00:00.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
      {"24-bit mono against 12-bit mono", bits24, bits12, {},
       "Error in File 1 (Bit resolution): 24\r\n"
       "Error in File 2 (Bit resolution): 12\r\nError in File 2 (Block alignment): 2\r\n"
       "Number of channels: \t1 (Mono) / 1 (Mono)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
       "Resolution: \t\t24 / 12 bit\r\nLength of file:\t\t00:00.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
      {"same check failing in both files, Cancel", riffOff1, riffOff2, {MessageAnswer::Cancel},
       "Error in File 1 (file length): 77\r\nError in File 2 (file length): 81\r\n" + kStereoPairFormat,
       {kFrameQuestionBox}},
      {"format code 65534 and lower-case riff, Cancel", extensible, lowerRiff, {MessageAnswer::Cancel},
       "Error in File 1 (Value not 0): -2\r\nError in File 2 (RIFF missing): riff\r\n" + kStereoPairFormat,
       {kFrameQuestionBox}},
      {"durations of 125.5 s and 3725 s, Cancel", ClaimsFrames(5534550), ClaimsFrames(164272500), {MessageAnswer::Cancel},
       "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
       "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t02:05.50 / 62:05.00 (Min:Sec)\r\n\r\n",
       {kFrameQuestionBox}},
      {"119.999 s shows 60.00 seconds", slow, EightBit(1, 10), {},
       "Number of channels: \t2 (Stereo) / 1 (Mono)\r\nSample frequency: \t1000 / 44100 Hz\r\n"
       "Resolution: \t\t16 / 8 bit\r\nLength of file:\t\t01:60.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
      {"negative frequency gives a negative time", backwards, Stereo16(2), {},
       "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t-1 / 44100 Hz\r\n"
       "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t-02:30.00 / 00:00.00 (Min:Sec)\r\n\r\n",
       {kNotComparableBox}},
  };
  // clang-format on
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file1, c.file2);
    host.answers = c.answers;
    // Taken after the files are written and right before the run, so a difference comes from the
    // run and not from the setup.
    const int descriptorsBefore = OpenDescriptorCount();
    const AnalysisResult result = Run();
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "both files are closed";
    EXPECT_EQ(host.report, Head() + c.afterHead);
    EXPECT_EQ(Boxes(host.messages), c.messages);
    EXPECT_FALSE(result.comparison.has_value());
    EXPECT_EQ(result.verdict, Verdict::NotCompared);
    // The cases hold either no answer or a single Cancel, so the answer list itself tells whether
    // the run should count as cancelled.
    EXPECT_EQ(result.cancelled, c.answers == std::deque<MessageAnswer>{MessageAnswer::Cancel});
  }
}

TEST_F(AnalyseFilesTest, EighteenByteFormatChunkShowsWhatLiesAtTheFixedPlaces) {
  // Two frames are 8 data bytes, so bytes 40 to 43 read "ta", 8, 0. As a little-endian number that
  // is 549236, and divided by 4 bytes a frame it gives the 137309 frames expected below, or 3.11 s
  // at 44100 Hz.
  WriteBytes(state.FileNames(1), Fmt18File(2));
  Stereo16(2).WriteTo(state.FileNames(2));
  host.answers = {MessageAnswer::Cancel};
  const AnalysisResult result = Run();
  // Bytes 36 to 39 hold the chunk's extra size (two NULs) and "da"; the frame count comes from
  // "ta" and the low half of the data size at byte 40.
  EXPECT_EQ(host.report, Head() +
                             "Error in File 1 (Value not 16): 18\r\n"
                             "Error in File 1 (data missing): \u2400\u2400da\r\n"
                             "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\n"
                             "Sample frequency: \t44100 / 44100 Hz\r\n"
                             "Resolution: \t\t16 / 16 bit\r\n"
                             "Length of file:\t\t00:03.11 / 00:00.00 (Min:Sec)\r\n\r\n");
  EXPECT_EQ(state.SampleFrames(1), 137309);
  // The misread frame count differs from the 2 frames of the other file, so the question comes up
  // although both files hold the same number of frames.
  EXPECT_EQ(Boxes(host.messages), std::vector<Box>{kFrameQuestionBox});
  ASSERT_EQ(result.headerErrors.size(), 2u);
  EXPECT_EQ(result.headerErrors[1].check, 9);
  EXPECT_EQ(result.headerErrors[1].value, "\u2400\u2400da");
}

TEST_F(AnalyseFilesTest, SizesAndTimesFollowTheDecimalSeparator) {
  // 1.5 MiB and 5,000,000 bytes; the headers describe exactly the bytes behind them.
  const WavBuilder file1 = Stereo16((1572864 - 44) / 4);
  // 5000000 / 1048576 is 4.768, shown as 4.77, and (5000000 - 44) / 4 = 1249989 frames last 28.34
  // s. Both lengths less 44 divide by 4 without a rest, so no byte is lost in building the files.
  const WavBuilder file2 = Stereo16((5000000 - 44) / 4);
  struct Case {
    std::string separator;
    std::string report;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {".", "Filelength: \t\t1.5 / 4.77 MB\r\n"
            "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
            "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t00:08.92 / 00:28.34 (Min:Sec)\r\n\r\n"},
      {",", "Filelength: \t\t1,5 / 4,77 MB\r\n"
            "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
            "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t00:08,92 / 00:28,34 (Min:Sec)\r\n\r\n"},
  };
  // clang-format on
  Write(file1, file2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    host.separator = c.separator;
    // The frame counts differ, so the run asks. Cancel ends it after the format lines, which keeps
    // comparison output out of the expected report. The files are written once and serve both
    // separators.
    host.answers = {MessageAnswer::Cancel};
    Run();
    EXPECT_EQ(host.report, "Filename1: \t\t" + state.FileNames(1) + "\r\nFilename2: \t\t" + state.FileNames(2) +
                               "\r\n" + c.report);
  }
}

TEST_F(AnalyseFilesTest, EqualFrameCountsAreComparedWithoutAQuestion) {
  Write(Stereo16(3000), Stereo16(3000));
  const AnalysisResult result = Run();
  EXPECT_TRUE(host.messages.empty());
  // The comparison adds its own lines behind this part, so the report is cut to the expected
  // length first. kStereoPairFormat serves just as a length here: the text below differs from it
  // in digits, not in size.
  EXPECT_EQ(host.report.substr(0, Head(".01", ".01").size() + kStereoPairFormat.size()),
            Head(".01", ".01") +
                "Number of channels: \t2 (Stereo) / 2 (Stereo)\r\nSample frequency: \t44100 / 44100 Hz\r\n"
                "Resolution: \t\t16 / 16 bit\r\nLength of file:\t\t00:00.07 / 00:00.07 (Min:Sec)\r\n\r\n");
  ASSERT_TRUE(result.comparison.has_value());
  EXPECT_TRUE(result.comparable);
  EXPECT_GT(result.comparison->samplesCompared, 0);
  EXPECT_EQ(result.verdict, Verdict::Identical);
}

TEST_F(AnalyseFilesTest, FrameCountQuestionOkComparesCancelStops) {
  struct Case {
    MessageAnswer answer;
    bool compared;
  };
  // The same pair of 10 and 11 frames is run with both answers. It counts as comparable either
  // way, since the answer decides whether the comparison takes place and not whether the formats
  // fit.
  for (const Case& c : {Case{MessageAnswer::Ok, true}, Case{MessageAnswer::Cancel, false}}) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    Write(Stereo16(10), Stereo16(11));
    host.answers = {c.answer};
    const AnalysisResult result = Run();
    EXPECT_EQ(Boxes(host.messages), std::vector<Box>{kFrameQuestionBox});
    EXPECT_EQ(result.comparison.has_value(), c.compared);
    EXPECT_EQ(result.cancelled, !c.compared);
    EXPECT_TRUE(result.comparable);
    const std::string head = Head() + kStereoPairFormat;
    if (c.compared) {
      EXPECT_GT(host.report.size(), head.size());
      EXPECT_EQ(host.report.substr(0, head.size()), head);
      EXPECT_EQ(result.verdict, Verdict::Different) << "the longer file holds a non-zero frame more";
    } else {
      EXPECT_EQ(host.report, head);
      EXPECT_EQ(result.verdict, Verdict::NotCompared);
    }
  }
}

TEST_F(AnalyseFilesTest, AnEmptyFileOfAFreshPairGivesTheHeadAndTheWarning) {
  struct Case {
    const char* name;
    bool firstEmpty;
    bool secondEmpty;
  };
  for (const Case& c : {Case{"file 1", true, false}, Case{"file 2", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(c.name);
    // A new pair starts with zero channels and frames. The fixture's state would carry over the
    // values of an earlier run, and Run always uses that state, so the host is cleared and
    // AnalyseFiles called by hand.
    AnalysisPair fresh;
    fresh.NewLine = "\r\n";
    fresh.FileNames = state.FileNames;
    WriteBytes(state.FileNames(1), c.firstEmpty ? std::vector<std::uint8_t>{} : Stereo16(5).Bytes());
    WriteBytes(state.FileNames(2), c.secondEmpty ? std::vector<std::uint8_t>{} : Stereo16(5).Bytes());
    host.report.clear();
    host.messages.clear();
    const AnalysisResult result = AnalyseFiles(fresh, host);
    EXPECT_EQ(host.report, Head());
    EXPECT_EQ(Boxes(host.messages), std::vector<Box>{kNotComparableBox});
    EXPECT_FALSE(result.comparison.has_value());
    // Holds for the case with only file 2 empty as well: one empty file is enough for neither to
    // be opened. In the same way file 2's frame count stays 0 when just file 1 is empty.
    EXPECT_FALSE(result.files(1).opened);
    EXPECT_EQ(fresh.Channels(1), 0);
    EXPECT_EQ(fresh.SampleFrames(2), 0);
  }
}

TEST_F(AnalyseFilesTest, PerFileValuesKeepTheirStateBetweenAnalysisRuns) {
  EXPECT_EQ(state.Channels(1), 0);
  EXPECT_EQ(state.SampleRate(2), 0);

  Write(Stereo16(8), Stereo16(8));
  Run();
  // Takes values from both files, so a later run that changes just one side would still show up.
  const std::vector<std::int64_t> afterFirst = {state.Channels(1), state.BitsPerSample(2), state.SampleRate(1),
                                                state.SampleFrames(2)};
  EXPECT_EQ(afterFirst, (std::vector<std::int64_t>{2, 16, 44100, 8}));

  // An empty file: nothing is read, the values stay, and the pair is still not compared although
  // those values would pass.
  WriteBytes(state.FileNames(2), {});
  const AnalysisResult empty = Run();
  EXPECT_EQ(host.report, Head());
  EXPECT_EQ(Boxes(host.messages), std::vector<Box>{kNotComparableBox});
  EXPECT_FALSE(empty.comparison.has_value());
  // The kept values describe two matching stereo files of 8 frames, so this result has to come
  // from the empty file and not from the values in state.
  EXPECT_FALSE(empty.comparable);
  EXPECT_EQ((std::vector<std::int64_t>{state.Channels(1), state.BitsPerSample(2), state.SampleRate(1),
                                       state.SampleFrames(2)}),
            afterFirst);

  Write(Mono16(6), EightBit(1, 9));
  Run();
  // Readable files replace the old values: channels and rate from the mono file 1, resolution and
  // frames from file 2, whose 9 data bytes are 9 frames of one byte.
  EXPECT_EQ((std::vector<std::int64_t>{state.Channels(1), state.BitsPerSample(2), state.SampleRate(1),
                                       state.SampleFrames(2)}),
            (std::vector<std::int64_t>{1, 8, 44100, 9}));
}

// The run ends after the head and the line for the failed file, without format lines or a box. The
// FIFO case also guards against a hang, since a plain blocking open for reading waits until a
// writer appears.
TEST_F(AnalyseFilesTest, AFileThatCannotBeOpenedEndsTheAnalysisRunWithOneLine) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& path);
    int file;
    std::string line;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"vanished", [](const std::string& p) { std::filesystem::remove(p); }, 2,
       "Error in File 2 (cannot open): No such file or directory"},
      {"FIFO", [](const std::string& p) { std::filesystem::remove(p), ::mkfifo(p.c_str(), 0600); }, 1,
       "Error in File 1 (cannot open): not a regular file"},
      {"folder", [](const std::string& p) { std::filesystem::remove(p), std::filesystem::create_directory(p); }, 2,
       "Error in File 2 (cannot open): not a regular file"},
      {"no read permission", [](const std::string& p) { std::filesystem::permissions(p, std::filesystem::perms::none); },
       1, "Error in File 1 (cannot open): Permission denied"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left a folder, a FIFO or a file without permissions under these
    // names, which the builders could not simply write over. remove_all deals with each of them
    // and accepts a name that does not exist.
    std::filesystem::remove_all(state.FileNames(1));
    std::filesystem::remove_all(state.FileNames(2));
    Write(Stereo16(4), Stereo16(4));
    c.prepare(state.FileNames(c.file));
    // Permissions do not stop root from opening the file, so the expected error would not appear.
    // The check comes after prepare, and the next round or the lines behind the loop clean up.
    if (std::string(c.name) == "no read permission" && ::geteuid() == 0) continue;  // root reads anyway
    const int descriptorsBefore = OpenDescriptorCount();
    const AnalysisResult result = Run();
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "a file opened before the other failed is closed";
    EXPECT_EQ(host.report, Head() + c.line + "\r\n");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(result.comparison.has_value());
    EXPECT_FALSE(result.files(c.file).problem.empty());
    // 3 - file turns 1 into 2 and 2 into 1, so this looks at the other file, which must not be
    // blamed.
    EXPECT_TRUE(result.files(3 - c.file).problem.empty());
  }
  std::filesystem::remove_all(state.FileNames(1));
  std::filesystem::remove_all(state.FileNames(2));
  // With both files gone there are two lines, so a failure of file 1 does not keep file 2 from
  // being checked and reported.
  Run();
  EXPECT_EQ(host.report, Head() +
                             "Error in File 1 (cannot open): No such file or directory\r\n"
                             "Error in File 2 (cannot open): No such file or directory\r\n");
}

TEST_F(AnalyseFilesTest, AHeaderThatCannotBeReadEndsTheAnalysisRunWithOneLine) {
  Write(Stereo16(4), Stereo16(4));
  int calls = 0;
  FileAccess failFirst{[&calls](int fd, void* buffer, std::size_t size) -> long {
    // Fails the first read just as the system call does, with errno set and -1 returned, and
    // passes later ones on. The report's text is the system's message for EIO. The counter is
    // captured by reference and has to outlive the run.
    if (calls++ == 0) {
      errno = EIO;
      return -1;
    }
    return ::read(fd, buffer, size);
  }};
  const AnalysisResult result = Run(failFirst);
  EXPECT_EQ(host.report, Head() + "Error in File 1 (cannot read): Input/output error\r\n");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(result.comparison.has_value());
}

TEST_F(AnalyseFilesTest, AFileThatVanishesAfterOpeningIsReportedAtItsCheck) {
  WavBuilder master = Stereo16(4);
  // Four frames make a right RiffSize of 52, so 53 is a sure error line for file 1. It shows that
  // file 1's checks are reported before the missing file 2 is noticed.
  ++master.EditHeader().RiffSize;
  Write(master, Stereo16(4));
  const std::string copy = state.FileNames(2);
  FileAccess removeCopy{[copy](int fd, void* buffer, std::size_t size) -> long {
    // This runs at each read, but removing a name that is already gone just returns false, so
    // later reads go through unchanged.
    std::filesystem::remove(copy);  // the open file stays readable, its name is gone
    return ::read(fd, buffer, size);
  }};
  const AnalysisResult result = Run(removeCopy);
  EXPECT_EQ(host.report, Head() +
                             "Error in File 1 (file length): 53\r\n"
                             "Error in File 2 (cannot open): No such file or directory\r\n");
  EXPECT_TRUE(host.messages.empty());
  EXPECT_FALSE(result.comparison.has_value());
}

// A pair longer than one piece, its layout found as velmaris-cli finds it: the 16-bit files in
// the canonical reading, the 24-bit ones (WAVE_FORMAT_EXTENSIBLE) by the chunk walk. Each byte is
// read once, but for the walk's look at the file's end for tags, which must come before the data
// is read: ID3v1's "TAG" (3 bytes) and an APEv2 footer (32 bytes).
TEST_F(AnalyseFilesTest, EachByteOfAPairIsReadOnceButTheLookForTagsAtItsEnd) {
  struct Case {
    int bits;
    std::uint64_t readTwice;
  };
  for (const Case c : {Case{16, 0}, Case{24, 3 + 32}}) {
    SCOPED_TRACE(c.bits);
    const SampleFormat format = testing::MakeFormat(SampleType::Int, c.bits, 2);
    const std::uint64_t dataBytes = 50000 * format.FrameBytes();
    std::vector<std::uint8_t> bytes = testing::SoxHeader(format, dataBytes);
    // The first bytes are 1, 8, 15 and 22, so frame 0 already has sound. Nothing is skipped as
    // silence, and 49999 frames are left to compare after it.
    for (std::uint64_t i = 0; i < dataBytes; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    WriteBytes(state.FileNames(1), bytes);
    WriteBytes(state.FileNames(2), bytes);
    std::uint64_t read = 0;
    FileAccess counting{[&read](int fd, void* buffer, std::size_t size) -> long {
      const long got = ::read(fd, buffer, size);
      // A read at the end of the file returns 0 and a failed one -1; neither delivers bytes, so
      // neither may change the sum.
      if (got > 0) read += static_cast<std::uint64_t>(got);
      return got;
    }};
    // Called directly because Run takes no options. Both files have the same bytes and so the same
    // frame count, and no answer has to be prepared for a question.
    const AnalysisResult result = AnalyseFiles(state, host, AnalysisOptions{LayoutMode::Auto}, counting);
    ASSERT_TRUE(result.comparison.has_value());
    EXPECT_EQ(result.comparison->framesCompared, 50000 - 1);  // the first frame with sound apart
    // The factor 2 stands for the two files. For 24 bits that allows 35 bytes beyond the size of
    // each file, 70 in all.
    EXPECT_EQ(read, 2 * (bytes.size() + c.readTwice));
  }
}

TEST_F(AnalyseFilesTest, SparseThreeGibibyteFileTakesItsSizesUnsigned) {
  const std::int64_t length = std::int64_t{3} << 30;
  WaveHeader h = testing::CanonicalHeader(0);
  // 3221225464 does not fit a signed 32-bit field and is stored as -1073741832. Going through
  // uint32_t keeps the bit pattern, which the analysis has to read back as unsigned.
  h.RiffSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(length - 8));
  h.DataSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(length - 44));
  WriteBytes(state.FileNames(1), EncodeHeader(h));
  // Extends the file from its 44 header bytes to 3 GiB of zeros; on a file system with sparse
  // files these take up hardly any space.
  std::filesystem::resize_file(state.FileNames(1), static_cast<std::uintmax_t>(length));
  // An 8-bit mono partner makes the pair not comparable, so the run ends after the format lines
  // and the 3 GiB are not compared.
  EightBit(1, 10).WriteTo(state.FileNames(2));

  const AnalysisResult result = Run();
  EXPECT_EQ(host.report, Head("3072.", ".") +
                             "Number of channels: \t2 (Stereo) / 1 (Mono)\r\n"
                             "Sample frequency: \t44100 / 44100 Hz\r\n"
                             "Resolution: \t\t16 / 8 bit\r\n"
                             "Length of file:\t\t304:20.92 / 00:00.00 (Min:Sec)\r\n\r\n");
  // (3221225472 - 44) / 4 = 805306357 frames, or 18260.92 s, which is 304 minutes and 20.92 s. The
  // minutes are not turned into hours.
  EXPECT_EQ(state.SampleFrames(1), 805306357);
  EXPECT_EQ(result.files(1).length, length);
  EXPECT_EQ(FormatValuesOf(result.files(1)).sampleFrames, 805306357);
  EXPECT_TRUE(result.headerErrors.empty());
}

// A read error or unread data outranks everything else, even mismatches already found. Otherwise a
// mismatch or a non-zero overhang gives Different, and Identical needs either first frames that
// were reached in both files or silence to the end in both.
TEST(VerdictOf, IdenticalOnlyForACleanComparisonOfAtLeastOneFrame) {
  struct Case {
    const char* name;
    std::int64_t compared;
    bool firstFrames;  // both files reached a non-zero frame
    std::int64_t mismatches;
    std::int64_t trailingNonZero;
    const char* readError2;
    Verdict verdict;
    // These three default to false, so a row names them only where silence or unread data matters.
    bool silent1 = false;  // silent to the end
    bool silent2 = false;
    bool unread1 = false;
  };
  const std::vector<Case> cases = {
      {"clean", 2048, true, 0, 0, "", Verdict::Identical},
      {"one frame after the first", 2, true, 0, 0, "", Verdict::Identical},
      {"only the first frames, equal", 0, true, 0, 0, "", Verdict::Identical},
      {"nothing compared", 0, false, 0, 0, "", Verdict::NotCompared},
      {"only the first frames, differing", 0, true, 2, 0, "", Verdict::Different},
      {"a mismatch", 2048, true, 1, 0, "", Verdict::Different},
      {"non-zero overhang", 2048, true, 0, 3, "", Verdict::Different},
      {"read error", 2048, true, 0, 0, "Input/output error", Verdict::NotCompared},
      {"read error after a mismatch", 2048, true, 5, 0, "Input/output error", Verdict::NotCompared},
      {"both silent to the end", 0, false, 0, 0, "", Verdict::Identical, true, true},
      {"only the master silent to the end", 0, false, 0, 0, "", Verdict::NotCompared, true, false},
      {"both silent, the master's data not read whole", 0, false, 0, 0, "", Verdict::NotCompared, true, true,
       true},
      {"both silent, a read error", 0, false, 0, 0, "Input/output error", Verdict::NotCompared, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComparisonResult comparison;
    // Zero here does not mean that nothing was compared: the first non-zero frames are tracked by
    // the flag below, and with it set the verdict is Identical or Different even at 0.
    comparison.samplesCompared = c.compared;
    comparison.firstFramesCompared = c.firstFrames;
    comparison.mismatches = c.mismatches;
    comparison.trailingNonZero = c.trailingNonZero;
    comparison.readError(2) = c.readError2;
    comparison.silentToEnd(1) = c.silent1;
    comparison.silentToEnd(2) = c.silent2;
    comparison.unreadData(1) = c.unread1;
    EXPECT_EQ(VerdictOf(comparison), c.verdict);
  }
}

}  // namespace
}  // namespace velmaris

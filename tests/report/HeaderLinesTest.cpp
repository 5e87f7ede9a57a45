/*
 * Runs edited WAVE headers through the checks and compares what comes out along two paths. The
 * error text goes from CheckWaveHeader through HeaderErrorsOf to AppendErrorLines and ends up in
 * the fake host's report. The format values are taken straight from the header by way of
 * CanonicalLayout and FormatValuesOf. The second path takes nothing from the first, so a header
 * that fails its checks still has values to show. A table covers single files, and a separate test
 * joins the errors of two files before writing them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "input/riff/CanonicalLayout.h"
#include "input/riff/HeaderChecks.h"
#include "input/riff/WaveHeader.h"
#include "report/AnalysisResult.h"
#include "report/HeaderLines.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::CanonicalHeader;
using testing::FakeHost;

// Copies exactly N bytes and adds no terminator, so the text must hold at least N bytes. A NUL
// inside survives only if the caller builds the string with an explicit length, as the "WAVE\0mt "
// case does with 8; from the bare literal the string would end after "WAVE".
template <std::size_t N>
std::array<char, N> Field(const std::string& text) {
  std::array<char, N> field{};
  std::memcpy(field.data(), text.data(), N);
  return field;
}

// The format values the analysis run takes from a canonical file's header.
FormatValues CanonicalValues(const WaveHeader& header, std::int64_t fileLength) {
  FileFacts facts;
  facts.header = header;
  facts.layout = CanonicalLayout(header, static_cast<std::uint64_t>(fileLength));
  // Without this flag FormatValuesOf leaves channels, rate and frames at zero, whatever the header
  // holds.
  facts.formatRead = true;
  return FormatValuesOf(facts);
}

// One file's header checks: the error lines the report writes and the file's format values.
struct CheckCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*edit)(WaveHeader&);
  std::int64_t fileLength;
  std::string lines;  // error lines of file 1, CR LF after each
  std::int16_t channels;
  std::int16_t bits;
  std::int32_t rate;
  // The data size over channels times bits / 8, rounded to the nearest frame; BlockAlign plays no
  // part. 400 bytes of 12-bit mono give 400 / 1.5 = 266.67, so 267, and two channels of -1 bits
  // give 400 / -0.25 = -1600. A frame size of zero gives 0 frames.
  std::int64_t frames;
};

// Header plus data. The matching RiffSize is the length less 8, here 436, which is why one more is
// reported as 437 and one less as 435.
const std::int64_t kCanonicalLength = 44 + 400;

// clang-format off
const std::vector<CheckCase> kCheckCases = {
    {"canonical", [](WaveHeader&) {}, kCanonicalLength, "", 2, 16, 44100, 100},
    {"riff size one more", [](WaveHeader& h) { ++h.RiffSize; }, kCanonicalLength,
     "Error in File 1 (file length): 437\r\n", 2, 16, 44100, 100},
    {"riff size one less", [](WaveHeader& h) { --h.RiffSize; }, kCanonicalLength,
     "Error in File 1 (file length): 435\r\n", 2, 16, 44100, 100},
    {"lower-case riff", [](WaveHeader& h) { h.RiffId = Field<4>("riff"); }, kCanonicalLength,
     "Error in File 1 (RIFF missing): riff\r\n", 2, 16, 44100, 100},
    {"form type with a NUL", [](WaveHeader& h) { h.WaveFmtId = Field<8>(std::string("WAVE\0mt ", 8)); },
     kCanonicalLength, "Error in File 1 (WAVEfmt_ missing): WAVE\u2400mt \r\n", 2, 16, 44100, 100},
    {"format code 65534", [](WaveHeader& h) { h.FormatTag = -2; }, kCanonicalLength,
     "Error in File 1 (Value not 0): -2\r\n", 2, 16, 44100, 100},
    {"24-bit mono", [](WaveHeader& h) { h.ChannelCount = 1, h.SampleBits = 24, h.BlockAlign = 3; },
     kCanonicalLength, "Error in File 1 (Bit resolution): 24\r\n", 1, 24, 44100, 133},
    {"12-bit mono", [](WaveHeader& h) { h.ChannelCount = 1, h.SampleBits = 12, h.BlockAlign = 2; },
     kCanonicalLength, "Error in File 1 (Bit resolution): 12\r\nError in File 1 (Block alignment): 2\r\n", 1, 12,
     44100, 267},
    {"6 channels", [](WaveHeader& h) { h.ChannelCount = 6; }, kCanonicalLength,
     "Error in File 1 (Number of channels): 6\r\nError in File 1 (Block alignment): 4\r\n", 6, 16, 44100, 33},
    {"product beyond 16 bits", [](WaveHeader& h) { h.ChannelCount = 32767, h.SampleBits = 32767, h.BlockAlign = -1; },
     kCanonicalLength,
     "Error in File 1 (Number of channels): 32767\r\nError in File 1 (Bit resolution): 32767\r\n"
     "Error in File 1 (Block alignment): -1\r\n",
     32767, 32767, 44100, 0},
    {"zero channels and bits", [](WaveHeader& h) { h.ChannelCount = 0, h.SampleBits = 0, h.BlockAlign = 0; },
     kCanonicalLength, "Error in File 1 (Number of channels): 0\r\nError in File 1 (Bit resolution): 0\r\n", 0, 0,
     44100, 0},
    {"all checks fail",
     [](WaveHeader& h) {
       // Starts from zeroed fields, so both leading ids are NULs, which the report shows as the
       // visible symbol U+2400. Channels and bits are set again below, so their two checks write
       // no line here, while the block alignment of 0 fails against 2 * 16 / 8 = 4.
       h = WaveHeader{};
       h.RiffSize = -7;
       h.DataId = Field<4>("DATA");
       h.DataSize = 400;
       h.ChannelCount = 2;
       h.SampleBits = 16;
     },
     kCanonicalLength,
     "Error in File 1 (RIFF missing): \u2400\u2400\u2400\u2400\r\n"
     "Error in File 1 (file length): -7\r\n"
     "Error in File 1 (WAVEfmt_ missing): \u2400\u2400\u2400\u2400\u2400\u2400\u2400\u2400\r\n"
     "Error in File 1 (Value not 16): 0\r\n"
     "Error in File 1 (Value not 0): 0\r\n"
     "Error in File 1 (Block alignment): 0\r\n"
     "Error in File 1 (data missing): DATA\r\n",
     2, 16, 0, 100},
    {"3 GiB, sizes unsigned",
     [](WaveHeader& h) {
       // The sum is done unsigned because the size does not fit a signed 32-bit field: 3221225464
       // is stored as -1073741832. For a file this long the check has to read it back as unsigned
       // to find it correct.
       h.RiffSize = static_cast<std::int32_t>(3221225472u - 8u);
       // Read as unsigned this is 3221225428 bytes, and over 4 bytes a frame it makes the
       // 805306357 frames expected.
       h.DataSize = static_cast<std::int32_t>(3221225472u - 44u);
     },
     3221225472, "", 2, 16, 44100, 805306357},
    {"3 GiB, riff size one more",
     [](WaveHeader& h) {
       // One above the correct 3221225464. The error line has to show the unsigned 3221225465,
       // whereas a short file shows a negative size with its sign, as in the -8 case.
       h.RiffSize = static_cast<std::int32_t>(3221225472u - 7u);
       h.DataSize = static_cast<std::int32_t>(3221225472u - 44u);
     },
     3221225472, "Error in File 1 (file length): 3221225465\r\n", 2, 16, 44100, 805306357},
    {"negative bits and rate", [](WaveHeader& h) { h.SampleBits = -1, h.SamplesPerSec = -1; }, kCanonicalLength,
     "Error in File 1 (Bit resolution): -1\r\nError in File 1 (Block alignment): 4\r\n", 2, -1, -1, -1600},
    {"below 2 GiB, sizes signed", [](WaveHeader& h) { h.RiffSize = -8, h.DataSize = -400; }, kCanonicalLength,
     "Error in File 1 (file length): -8\r\n", 2, 16, 44100, -100},
};
// clang-format on

TEST(CheckWaveHeader, WritesOneLinePerFailedFieldAndStoresTheHeadersValues) {
  for (const CheckCase& c : kCheckCases) {
    // Puts the case's name into the message of a failure in this round of the loop.
    SCOPED_TRACE(c.name);
    // A new header for each case, so that one case's edit cannot leak into the next.
    WaveHeader header = CanonicalHeader(400);
    c.edit(header);
    FakeHost host;
    const HeaderCheckResult checked = CheckWaveHeader(header, c.fileLength);
    const std::vector<HeaderError> errors = HeaderErrorsOf(1, header, c.fileLength, checked);
    AppendErrorLines(host, "\r\n", errors);
    EXPECT_EQ(host.report, c.lines);
    const FormatValues values = CanonicalValues(header, c.fileLength);
    EXPECT_EQ(values.channels, c.channels);
    EXPECT_EQ(values.bitsPerSample, c.bits);
    EXPECT_EQ(values.sampleRate, c.rate);
    EXPECT_EQ(values.sampleFrames, c.frames);
    // Adds up the flags as 0 or 1: a raised flag without an entry in the error list, or an entry
    // without a flag, makes the two counts differ.
    std::size_t failedCount = 0;
    for (bool failed : checked.failed) failedCount += failed;
    EXPECT_EQ(failedCount, errors.size());
    for (const HeaderError& error : errors) EXPECT_EQ(error.file, 1);
  }
}

// The errors of both files go into one list, file 1 first, and are written by a single call, so
// the order of the list is the order of the lines.
TEST(CheckWaveHeader, FileTwoWritesItsOwnLinesAndEntries) {
  FakeHost host;
  WaveHeader bad = CanonicalHeader(400);
  bad.FmtSize = 18;
  WaveHeader mono = CanonicalHeader(400);
  // BlockAlign follows the channel count, 1 * 16 / 8 = 2, so that the format size stays the one
  // field that fails.
  mono.ChannelCount = 1, mono.BlockAlign = 2, mono.FmtSize = 17;
  const HeaderCheckResult checked1 = CheckWaveHeader(bad, kCanonicalLength);
  const HeaderCheckResult checked2 = CheckWaveHeader(mono, kCanonicalLength);
  std::vector<HeaderError> errors = HeaderErrorsOf(1, bad, kCanonicalLength, checked1);
  const std::vector<HeaderError> errors2 = HeaderErrorsOf(2, mono, kCanonicalLength, checked2);
  errors.insert(errors.end(), errors2.begin(), errors2.end());
  AppendErrorLines(host, "\r\n", errors);
  EXPECT_EQ(host.report, "Error in File 1 (Value not 16): 18\r\nError in File 2 (Value not 16): 17\r\n");
  EXPECT_EQ(CanonicalValues(bad, kCanonicalLength).channels, 2);
  EXPECT_EQ(CanonicalValues(mono, kCanonicalLength).channels, 1);
  EXPECT_EQ(CanonicalValues(mono, kCanonicalLength).sampleFrames, 200);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].file, 2);
  // The check number counts from 1 and the flags from 0, so check 4 here and failed[3] below are
  // the same check.
  EXPECT_EQ(errors[1].check, 4);
  EXPECT_EQ(errors[1].text, " (Value not 16): ");
  EXPECT_EQ(errors[1].value, "17");
  EXPECT_TRUE(checked2.failed[3]);
  EXPECT_FALSE(checked2.failed[5]);
}

}  // namespace
}  // namespace velmaris

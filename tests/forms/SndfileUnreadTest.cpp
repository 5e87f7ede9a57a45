// AIFF, W64 and CAF copies of a WAV master with bytes that no chunk holds: bytes behind the
// sound data were never compared, as behind a WAV file's data chunk. And copies cut inside their
// sound data, which say so as a cut WAV file does.

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "AnalyseWithReaders.h"
#include "input/riff/ChunkLayout.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::Analysed;
using testing::AnalyseWithReaders;
using testing::TempDir;

constexpr std::size_t kFrames = 3000;

std::vector<double> Ramp() {
  std::vector<double> values;
  for (std::size_t i = 0; i < 2 * kFrames; ++i) values.push_back(static_cast<double>(i % 5000) - 2500.0);
  return values;
}

// The master's 16-bit samples as the container stores them.
Bytes SampleBytes(bool bigEndian) {
  Bytes out;
  for (const double v : Ramp()) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    out.push_back(static_cast<std::uint8_t>(bigEndian ? u >> 8 : u & 0xFF));
    out.push_back(static_cast<std::uint8_t>(bigEndian ? u & 0xFF : u >> 8));
  }
  return out;
}

Bytes Plus(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// CAF's data chunk size, in the 8 bytes behind its tag at `at`.
Bytes WithCafDataSize(Bytes caf, std::uint64_t size) {
  const char tag[] = "data";
  const auto at = std::search(caf.begin(), caf.end(), tag, tag + 4) - caf.begin() + 4;
  for (int i = 0; i < 8; ++i)
    caf[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(size >> (56 - 8 * i));
  return caf;
}

struct StrayCase {
  const char* name;
  Bytes copy;
  std::size_t masterFrames;  // the frames the copy's form declares
  std::uint64_t unread;
};

void PrintTo(const StrayCase& c, std::ostream* os) { *os << c.name; }

std::vector<StrayCase> StrayCases() {
  const Bytes big = SampleBytes(true);
  const Bytes little = SampleBytes(false);
  // Half the master again, as audio appended by a tool that knows nothing of the form.
  const Bytes appended(little.begin(), little.begin() + static_cast<std::ptrdiff_t>(little.size() / 2));
  const Bytes caf = testing::CafFile(big, 16, false, false);
  const std::uint64_t wholeCafData = 4 + big.size();
  return {
      {"aiff_audio_behind_ssnd", Plus(testing::AiffFile(big, 16, kFrames, nullptr), appended), kFrames,
       appended.size()},
      {"aifc_audio_behind_ssnd", Plus(testing::AiffFile(little, 16, kFrames, "sowt"), appended), kFrames,
       appended.size()},
      {"w64_audio_behind_data", Plus(testing::W64File(little, 16, false), appended), kFrames, appended.size()},
      {"caf_audio_behind_data", Plus(caf, appended), kFrames, appended.size()},
      {"caf_declares_1000_bytes", WithCafDataSize(caf, 4 + 1000), 250, wholeCafData - 4 - 1000},
      {"aiff_whole", testing::AiffFile(big, 16, kFrames, nullptr), kFrames, 0},
  };
}

class SndfileStrayBytes : public ::testing::TestWithParam<StrayCase> {};

TEST_P(SndfileStrayBytes, AreUnreadAndBlockIdentical) {
  const StrayCase& c = GetParam();
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  std::vector<double> master = Ramp();
  master.resize(2 * c.masterFrames);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, master));
  testing::WriteBytes(dir.File("copy"), c.copy);
  const AnalysisResult result = AnalyseWithReaders(dir.File("master.wav"), dir.File("copy")).result;
  ASSERT_TRUE(result.comparison);
  EXPECT_EQ(result.comparison->unreadBytes(2), c.unread);
  EXPECT_EQ(result.comparison->unreadBytes(1), 0u);
  EXPECT_EQ(result.comparison->unreadData(2), c.unread > 0);
  EXPECT_EQ(result.files(2).layout.unparsedTailBytes, c.unread);
  EXPECT_EQ(result.verdict, c.unread > 0 ? Verdict::NotCompared : Verdict::Identical);
}

INSTANTIATE_TEST_SUITE_P(Copies, SndfileStrayBytes, ::testing::ValuesIn(StrayCases()),
                         [](const ::testing::TestParamInfo<StrayCase>& param) {
                           return std::string(param.param.name);
                         });

struct CutCase {
  const char* name;
  Bytes whole;
  std::size_t dataBytes;  // in the whole file, behind its header
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

std::vector<CutCase> CutCases() {
  const Bytes big = SampleBytes(true);
  const Bytes little = SampleBytes(false);
  return {
      {"aiff", testing::AiffFile(big, 16, kFrames, nullptr), big.size()},
      {"aifc_sowt", testing::AiffFile(little, 16, kFrames, "sowt"), little.size()},
      {"w64", testing::W64File(little, 16, false), little.size()},
  };
}

class SndfileCut : public ::testing::TestWithParam<CutCase> {};

// Cut 1001 bytes into the samples: 250 whole frames and one byte of the next are present.
TEST_P(SndfileCut, IsDataTruncatedWithTheDeclaredAndThePresentBytes) {
  const CutCase& c = GetParam();
  TempDir dir;
  const SampleFormat format = testing::MakeFormat(SampleType::Int, 16, 2);
  std::vector<double> master = Ramp();
  master.resize(2 * 250);
  testing::WriteBytes(dir.File("master.wav"), testing::FormatWav(format, master));
  Bytes cut = c.whole;
  cut.resize(c.whole.size() - c.dataBytes + 1001);
  testing::WriteBytes(dir.File("cut"), cut);
  const Analysed analysed = AnalyseWithReaders(dir.File("master.wav"), dir.File("cut"));
  const DataLayout& layout = analysed.result.files(2).layout;
  EXPECT_TRUE(layout.dataTruncated);
  EXPECT_EQ(layout.declaredDataBytes, c.dataBytes);
  EXPECT_EQ(layout.dataBytes, 1000u);
  EXPECT_EQ(layout.frames, 250);
  const std::string value = std::to_string(c.dataBytes) + " bytes declared, 1001 present";
  EXPECT_NE(std::find(layout.faults.begin(), layout.faults.end(),
                      LayoutFault{layout_fault::kDataTruncated, "data truncated", value, false}),
            layout.faults.end());
  EXPECT_NE(analysed.report.find("Error in File 2 (data truncated): " + value), std::string::npos)
      << analysed.report;
  // What is present is compared, as in a cut WAV file.
  EXPECT_EQ(analysed.result.verdict, Verdict::Identical) << analysed.report;
}

INSTANTIATE_TEST_SUITE_P(Copies, SndfileCut, ::testing::ValuesIn(CutCases()),
                         [](const ::testing::TestParamInfo<CutCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmaris

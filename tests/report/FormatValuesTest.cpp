#include <gtest/gtest.h>

#include "input/riff/CanonicalLayout.h"
#include "report/AnalysisResult.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::CanonicalHeader;
using testing::MakeFormat;

// The canonical reading shows the header's fields as they stand, where its layout has to keep
// them within the frame arithmetic; the frames are the header's data size over the frame size.
TEST(FormatValuesOf, CanonicalReadingShowsTheHeaderAsItStands) {
  FileFacts facts;
  facts.header = CanonicalHeader(400);
  facts.header.ChannelCount = 1, facts.header.BlockAlign = 2;
  facts.header.SamplesPerSec = -8000;
  facts.layout = CanonicalLayout(facts.header, 44 + 1000);
  facts.formatRead = true;
  const FormatValues values = FormatValuesOf(facts);
  EXPECT_EQ(values.channels, 1);
  EXPECT_EQ(values.bitsPerSample, 16);
  EXPECT_EQ(values.sampleRate, -8000);
  EXPECT_EQ(values.sampleFrames, 200) << "the header's 400 bytes, not the file's 1000";
  EXPECT_DOUBLE_EQ(values.durationSeconds, -0.025);
}

TEST(FormatValuesOf, ChunksReadingShowsTheLayoutsFormat) {
  FileFacts facts;
  facts.header = CanonicalHeader(400);  // what the first 44 bytes hold says nothing here
  facts.layout.reading = LayoutReading::Chunks;
  facts.layout.format = MakeFormat(SampleType::Int, 24, 6);
  facts.layout.frames = 4410;
  facts.formatRead = true;
  const FormatValues values = FormatValuesOf(facts);
  EXPECT_EQ(values.channels, 6);
  EXPECT_EQ(values.bitsPerSample, 24);
  EXPECT_EQ(values.sampleRate, 44100);
  EXPECT_EQ(values.sampleFrames, 4410);
  EXPECT_DOUBLE_EQ(values.durationSeconds, 0.1);
}

TEST(FormatValuesOf, NothingBeforeTheFormatWasRead) {
  FileFacts facts;
  facts.opened = true;
  facts.header = CanonicalHeader(400);
  facts.layout = CanonicalLayout(facts.header, 444);
  const FormatValues values = FormatValuesOf(facts);
  EXPECT_EQ(values.channels, 0);
  EXPECT_EQ(values.sampleRate, 0);
  EXPECT_EQ(values.sampleFrames, 0);
  EXPECT_EQ(values.durationSeconds, 0);
}

}  // namespace
}  // namespace velmaris

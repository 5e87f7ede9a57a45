/*
 * Gathers a file's channels, bits and rate from whichever reading applies, the canonical header or
 * the chunk layout, and derives the playing time; a file whose format was not read gives zeros.
 */
#include "report/AnalysisResult.h"

#include "input/riff/HeaderChecks.h"

namespace velmaris {

FormatValues FormatValuesOf(const FileFacts& facts) {
  FormatValues values;
  if (!facts.formatRead) return values;
  const DataLayout& layout = facts.layout;
  if (layout.reading == LayoutReading::Canonical) {
    values.channels = facts.header.ChannelCount;
    values.bitsPerSample = facts.header.SampleBits;
    values.sampleRate = facts.header.SamplesPerSec;
  } else {
    values.channels = static_cast<std::int16_t>(layout.format.channels);
    values.bitsPerSample = static_cast<std::int16_t>(layout.format.containerBits);
    values.sampleRate = static_cast<std::int32_t>(layout.format.sampleRate);
  }
  // The frames come from the layout under both readings.
  values.sampleFrames = layout.frames;
  values.durationSeconds = DurationOf(values.sampleFrames, values.sampleRate);
  return values;
}

}  // namespace velmaris

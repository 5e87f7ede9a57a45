/*
 * Runs CompareData over two already open files, taking file 1's rate and each file's frame count
 * from the pair and leaving the rest of the format at SampleFormat's defaults.
 */
#include "support/CompareSamples.h"

#include "compare/CompareData.h"
#include "report/ComparisonLineWriter.h"

namespace velmaris::testing {

ComparisonResult CompareSamples(const AnalysisPair& pair, Host& host, WavFile& file1, WavFile& file2) {
  SampleFormat stereo16;
  stereo16.sampleRate = static_cast<std::uint32_t>(pair.SampleRate(1));
  PerFile<CompareInput> input;
  input(1) = {&file1, pair.SampleFrames(1), {}};
  input(2) = {&file2, pair.SampleFrames(2), {}};
  ComparisonLineWriter lines(host, pair.NewLine);
  return CompareData(host, lines, stereo16, input, AnalysisOptions{});
}

}  // namespace velmaris::testing

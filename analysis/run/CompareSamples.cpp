/*
 * Runs the comparison alone on two files handed in by the caller, with default options. File 1's
 * rate serves for both; the rest of the format keeps its defaults.
 */
#include "compare/CompareData.h"
#include "report/ComparisonLineWriter.h"
#include "run/modAnalysis.h"

namespace velmaris {

ComparisonResult CompareSamples(AppState& state, Host& host, WavFile& file1, WavFile& file2) {
  SampleFormat stereo16;
  stereo16.sampleRate = static_cast<std::uint32_t>(state.SampleRate(1));
  PerFile<CompareInput> input;
  input(1) = {&file1, state.SampleFrames(1), {}};
  input(2) = {&file2, state.SampleFrames(2), {}};
  ComparisonLineWriter lines(host, state.NewLine);
  return CompareData(host, lines, stereo16, input, AnalysisOptions{});
}

}  // namespace velmaris

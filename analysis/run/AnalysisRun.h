#pragma once

// What the steps of one analysis run share: the pair's files, what the steps learnt of them,
// and the result so far. Each step has a header of its own in run/

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/AnalysisOptions.h"
#include "core/Host.h"
#include "input/FileLayer.h"
#include "report/AnalysisResult.h"
#include "run/AnalysisPair.h"
#include "run/AnalysisPlugIns.h"
#include "run/modAnalysis.h"

namespace velmaris {

struct AnalysisRun {
  AnalysisRun(AnalysisPair& pair, Host& host, const AnalysisOptions& options, const AnalysisPlugIns& plugIns,
              const FileAccess& access);

  WavFile& File(int n) { return n == 1 ? file1 : file2; }
  void Append(const std::string& piece);
  // The file's length now; nothing, with the reason kept for the report, when it cannot be asked.
  std::optional<std::int64_t> Length(int n);
  // One line for each file with a problem: nothing is compared after it.
  void Fail(const std::string& what);
  // File n at its first byte of samples, limited to its data where the chunks were read.
  void PositionAtData(int n);
  // From here on a read that finds file n shorter than the header checks saw it is a read error.
  void ExpectCheckedLength(int n);
  // From here on the observer sees file n's sample data as the comparison reads it.
  void TapData(int n);

  AnalysisPair& pair;
  Host& host;
  const AnalysisOptions options;
  const AnalysisPlugIns plugIns;
  const std::string separator;
  const std::function<void(int)> beforeOpen;
  const ReadFunction read;
  WavFile file1;
  WavFile file2;
  PerFile<std::int64_t> checkedLength;         // the lengths the header checks saw
  PerFile<bool> chunkReading;                  // the file is read by its chunks
  PerFile<bool> tapped;                        // the observer sees the file's sample data
  PerFile<std::optional<DataLayout>> decoded;  // what a container reader made of the file
  AnalysisResult result;
};

}  // namespace velmaris

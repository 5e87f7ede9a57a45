#include <optional>

#include "report/AnalysisSteps.h"
#include "report/ReportText.h"
#include "report/modAnalysis.h"

namespace velmaris {

namespace {

const std::string kTab = "\t";

// A file that could not be measured counts as 0 bytes in the sizes line; the line after it says why.
std::string SizeText(const std::optional<std::int64_t>& length, const std::string& separator) {
  const double megabytes = static_cast<double>(length.value_or(0)) / 1024 / 1024;
  return FormatValue(megabytes, Pattern::Megabytes, separator);
}

// The names and sizes lines, then the steps as far as the pair gets.
void AnalysePair(AnalysisPair& pair) {
  AnalysisResult& result = pair.result;
  for (int n : {1, 2}) result.files(n).path = pair.state.FileNames(n);
  pair.Append("Filename1: " + kTab + kTab + pair.state.FileNames(1));
  pair.Append("Filename2: " + kTab + kTab + pair.state.FileNames(2));
  for (int n : {1, 2}) result.files(n).length = pair.Length(n);
  pair.Append("Filelength: " + kTab + kTab + SizeText(result.files(1).length, pair.separator) + " / " +
              SizeText(result.files(2).length, pair.separator) + " MB");

  const std::optional<std::int64_t> length1 = pair.Length(1);
  const std::optional<std::int64_t> length2 = pair.Length(2);
  if (!length1 || !length2) return pair.Fail("cannot open");
  const bool bothHoldBytes = *length1 > 0 && *length2 > 0;
  if (bothHoldBytes && !ReadHeaders(pair)) return;
  if (const std::optional<ComparedPair> compared = DecideComparison(pair, bothHoldBytes))
    ComparePair(pair, *compared);
  if (bothHoldBytes && pair.options.observer) FeedObserver(pair);
}

// One analysis run; the files close when it ends, whichever way it ends.
AnalysisResult RunAnalysis(AppState& state, Host& host, const AnalysisOptions& options, const FileAccess& access) {
  AnalysisPair pair(state, host, options, access);
  AnalysePair(pair);
  pair.file1.Close();
  pair.file2.Close();
  return pair.result;
}

}  // namespace

AnalysisResult AnalyseFiles(AppState& state, Host& host, const FileAccess& access) {
  return RunAnalysis(state, host, AnalysisOptions{}, access);
}

AnalysisResult AnalyseFiles(AppState& state, Host& host, const AnalysisOptions& options,
                            const FileAccess& access) {
  return RunAnalysis(state, host, options, access);
}

}  // namespace velmaris

#include <optional>
#include <string>

#include "report/ReportText.h"
#include "run/CompareStep.h"
#include "run/ComparisonDecision.h"
#include "run/ObserverFeed.h"
#include "run/PairHeaders.h"
#include "run/modAnalysis.h"

namespace velmaris {

namespace {

const std::string kTab = "\t";

// A file that could not be measured counts as 0 bytes in the sizes line; the line after it says why.
std::string SizeText(const std::optional<std::int64_t>& length, const std::string& separator) {
  const double megabytes = static_cast<double>(length.value_or(0)) / 1024 / 1024;
  return FormatValue(megabytes, Pattern::Megabytes, separator);
}

// The names and sizes lines, then the steps as far as the pair gets.
void AnalysePair(AnalysisRun& analysis) {
  AnalysisResult& result = analysis.result;
  for (int n : {1, 2}) result.files(n).path = analysis.pair.FileNames(n);
  for (int n : {1, 2}) {
    const std::string& path = analysis.pair.FileNames(n);
    const auto shown = analysis.plugIns.shownName;
    analysis.Append("Filename" + std::to_string(n) + ": " + kTab + kTab + (shown ? shown(path) : path));
  }
  for (int n : {1, 2}) result.files(n).length = analysis.Length(n);
  analysis.Append("Filelength: " + kTab + kTab + SizeText(result.files(1).length, analysis.separator) + " / " +
                  SizeText(result.files(2).length, analysis.separator) + " MB");

  const std::optional<std::int64_t> length1 = analysis.Length(1);
  const std::optional<std::int64_t> length2 = analysis.Length(2);
  if (!length1 || !length2) return analysis.Fail("cannot open");
  const bool bothHoldBytes = *length1 > 0 && *length2 > 0;
  if (bothHoldBytes && !ReadHeaders(analysis)) return;
  if (const std::optional<ComparedPair> compared = DecideComparison(analysis, bothHoldBytes))
    ComparePair(analysis, *compared);
  if (bothHoldBytes && analysis.plugIns.observer) FeedObserver(analysis);
}

// The format values of each file whose header this analysis run read; the others keep theirs.
void SetFormatValues(AnalysisPair& pair, const AnalysisResult& result) {
  for (int n : {1, 2}) {
    if (!result.files(n).formatRead) continue;
    const FormatValues values = FormatValuesOf(result.files(n));
    pair.Channels(n) = values.channels;
    pair.BitsPerSample(n) = values.bitsPerSample;
    pair.SampleRate(n) = values.sampleRate;
    pair.SampleFrames(n) = values.sampleFrames;
  }
}

// The files close when the analysis run ends, whichever way it ends.
AnalysisResult Analyse(AnalysisPair& pair, Host& host, const AnalysisOptions& options,
                       const AnalysisPlugIns& plugIns, const FileAccess& access) {
  AnalysisRun analysis(pair, host, options, plugIns, access);
  AnalysePair(analysis);
  analysis.file1.Close();
  analysis.file2.Close();
  SetFormatValues(pair, analysis.result);
  return analysis.result;
}

}  // namespace

AnalysisResult AnalyseFiles(AnalysisPair& pair, Host& host, const FileAccess& access) {
  return Analyse(pair, host, AnalysisOptions{}, AnalysisPlugIns{}, access);
}

AnalysisResult AnalyseFiles(AnalysisPair& pair, Host& host, const AnalysisOptions& options,
                            const FileAccess& access) {
  return Analyse(pair, host, options, AnalysisPlugIns{}, access);
}

AnalysisResult AnalyseFiles(AnalysisPair& pair, Host& host, const AnalysisOptions& options,
                            const AnalysisPlugIns& plugIns, const FileAccess& access) {
  return Analyse(pair, host, options, plugIns, access);
}

}  // namespace velmaris

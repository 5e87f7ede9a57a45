/*
 * Holds what the steps of one run share and the operations they have in common: report lines, file
 * lengths, and setting a file up for reading its samples. PositionAtData brings the last of these
 * together: it seeks, limits, then sets the expected end and the observer's tap, all from the
 * layout and checked length stored earlier.
 */
#include "run/AnalysisRun.h"

#include "input/Forms.h"
#include "report/ReportText.h"

namespace velmaris {

// Both files read through the same function from `access`. The pair and host are held by reference
// and must outlive the run.
AnalysisRun::AnalysisRun(AnalysisPair& analysisPair, Host& appHost, const AnalysisOptions& analysisOptions,
                         const AnalysisPlugIns& analysisPlugIns, const FileAccess& access)
    : pair(analysisPair),
      host(appHost),
      options(analysisOptions),
      plugIns(analysisPlugIns),
      separator(appHost.DecimalSeparator()),
      beforeOpen(access.beforeOpen),
      read(access.read),
      file1(access.read),
      file2(access.read) {}

void AnalysisRun::Append(const std::string& piece) { AppendLine(host, pair.NewLine, piece); }

std::optional<std::int64_t> AnalysisRun::Length(int n) {
  std::string reason;
  const auto length = QueryFileLength(pair.FileNames(n), &reason);
  // Success clears an earlier reason, so Fail reports only what the latest query found.
  result.files(n).problem = length ? std::string() : reason;
  return length;
}

void AnalysisRun::Fail(const std::string& what) {
  for (int n : {1, 2}) {
    const std::string& problem = result.files(n).problem;
    if (!problem.empty()) Append("Error in File " + IntToText(n) + " (" + what + "): " + problem);
  }
}

void AnalysisRun::PositionAtData(int n) {
  const DataLayout& layout = result.files(n).layout;
  File(n).Seek(layout.dataOffset);
  // The canonical reading runs to the end of the file; the chunks' stops at the end of the data.
  if (chunkReading(n)) File(n).LimitTo(layout.dataOffset + layout.dataBytes);
  ExpectCheckedLength(n);
  TapData(n);
}

void AnalysisRun::ExpectCheckedLength(int n) {
  // A decoded stream says where it ends itself.
  if (result.files(n).layout.reading == LayoutReading::Decoded || checkedLength(n) <= 0) return;
  // The cast is sound because lengths of zero or less returned above.
  File(n).ExpectEnd(static_cast<std::uint64_t>(checkedLength(n)));
}

void AnalysisRun::TapData(int n) {
  SampleDataObserver* observer = plugIns.observer;
  if (!observer || tapped(n)) return;
  // Set before the tap, so a second call neither starts the observer twice nor taps again;
  // FeedObserver also reads it to see whether the file still needs positioning.
  tapped(n) = true;
  const DataLayout& layout = result.files(n).layout;
  observer->Start(n, layout.format, layout.container == Container::Rifx);
  File(n).Tap(result.files(n).layout.dataOffset,
              [observer, n](const std::uint8_t* bytes, std::size_t size) { observer->Data(n, bytes, size); });
}

}  // namespace velmaris

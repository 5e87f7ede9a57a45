/*
 * Turns a finished pair run into the written picture: the slices gathered during the comparison
 * give the curves, the outcome gives title and caption. The run must be over before Complete is
 * called, since the caption needs its verdict and comparison.
 */
#include "PlotFile.h"

#include <filesystem>

#include "Explain.h"
#include "NameText.h"
#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

std::string BaseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

PlotText TextOf(const PairOutcome& outcome) {
  const AnalysisResult& r = outcome.result;
  PlotText text;
  text.title = EscapedName(BaseName(r.files(1).path)) + " / " + EscapedName(BaseName(r.files(2).path)) + ": " +
               VerdictText(outcome.verdict);
  const ComparisonResult& c = *r.comparison;
  const std::int64_t offset = c.startFrame(2) - c.startFrame(1);
  text.lines.push_back("compared from frame " + IntToText(c.startFrame(1)) + " of the master and " +
                       IntToText(c.startFrame(2)) + " of the copy (offset " + IntToText(offset) + " frames)");
  for (const std::string& line : ExplainLines(outcome)) text.lines.push_back(line);
  return text;
}

}  // namespace

std::vector<std::string> PlotFile::Complete(const PairOutcome& outcome) {
  const auto& comparison = outcome.result.comparison;
  // framesCompared can be 0 while firstFramesCounted is set, and such a pair still gets its
  // picture. TextOf dereferences the comparison, so this test comes first.
  const bool compared = comparison && comparison->framesCompared + (comparison->firstFramesCounted ? 1 : 0) > 0;
  if (!compared) return {"the picture was not written: no frame was compared"};
  std::string reason;
  // Commit runs only after the drawing has succeeded; either step leaves its cause in reason.
  if (!DrawPicture(kind_, file_.Descriptor(), slices_, *comparison, TextOf(outcome), &reason) ||
      !file_.Commit(&reason)) {
    return {"the picture was not written: " + reason};
  }
  return {};
}

}  // namespace velmaris::cli

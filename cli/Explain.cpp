/*
 * Words a pair's diagnosis, one sentence per finding with its share in percent.
 */
#include "Explain.h"

#include "diagnosis/FindingText.h"
#include "diagnosis/FindingUnits.h"

namespace velmaris::cli {

std::vector<std::string> ExplainLines(const PairOutcome& outcome) {
  if (!outcome.diagnosis) return {};
  // Diagnosed but with nothing found, unlike the missing diagnosis above, which prints nothing.
  if (outcome.diagnosis->empty()) return {"Diagnosis: no systematic change explains the differences"};
  const int containerBits = outcome.result.files(1).layout.format.containerBits;
  std::vector<std::string> lines;
  for (const Finding& finding : *outcome.diagnosis) {
    // The share is a fraction of one: 0.25 is handed on as 25.
    lines.push_back("Diagnosis: " + UnitOf(finding.kind).sentence(finding, containerBits) + " (share " +
                    diagnosis::DecimalText(100 * finding.share, 2) + "%)");
  }
  return lines;
}

}  // namespace velmaris::cli

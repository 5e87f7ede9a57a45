/*
 * Runs the whole comparison of two paths inside the test process and returns its result next to
 * the report text the fake host gathered, so that one call lets a test check both.
 */
#include "AnalyseWithReaders.h"

#include "core/AnalysisOptions.h"
#include "input/forms/LosslessReaders.h"
#include "run/AnalysisPair.h"
#include "run/AnalysisPlugIns.h"
#include "run/modAnalysis.h"
#include "support/FakeHost.h"

namespace velmaris::testing {

Analysed AnalyseWithReaders(const std::string& master, const std::string& copy, bool runs) {
  AnalysisPair state;
  state.NewLine.assign(1, '\n');  // not = "\n": GCC 12 sees an overlap there (-Wrestrict)
  state.FileNames(1) = master;
  state.FileNames(2) = copy;
  FakeHost host;
  const forms::LosslessReaders readers;
  AnalysisOptions options;
  options.layout = LayoutMode::Auto;
  options.runs = runs;
  AnalysisPlugIns plugIns;
  // Only the address is stored, so the readers must outlive the run.
  plugIns.containers = &readers;
  Analysed out;
  out.result = AnalyseFiles(state, host, options, plugIns);
  out.report = host.report;
  return out;
}

}  // namespace velmaris::testing

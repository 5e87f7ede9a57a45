#pragma once

#include <deque>
#include <string>

#include "AppState.h"
#include "FakeHost.h"
#include "modAnalysis.h"

namespace velmaris::testing {

// What the window program's report box holds after an analysis of the pair: the same
// AnalyseFiles, run here through a FakeHost whose clock stands still as SOURCE_DATE_EPOCH makes
// the command-line program's clock stand.
inline FakeHost WindowAnalysis(const std::string& master, const std::string& copy,
                               const std::string& separator = ".", std::deque<int> answers = {}) {
  AppState state;
  state.NewLine = "\r\n";
  state.FileNames(1) = master;
  state.FileNames(2) = copy;
  FakeHost host;
  host.separator = separator;
  host.answers = std::move(answers);
  AnalyseFiles(state, host);
  return host;
}

// The command-line program's LF lines as the window's box holds them.
inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace velmaris::testing

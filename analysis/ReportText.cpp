/*
 * Appends lines to the host's report box and renders integers as decimal text.
 */
#include "ReportText.h"

#include "AppState.h"
#include "Host.h"

namespace velmaris {

// Host only offers replacing the whole text, so every call copies the report so far.
void AppendLine(Host& host, const AppState& state, const std::string& piece) {
  host.SetReportText(host.ReportText() + piece + state.NewLine);
}

std::string IntToText(std::int64_t value) { return std::to_string(value); }

// TODO(report-text): the five patterns.
std::string FormatValue(double, Pattern, const std::string&) { return {}; }
std::string FormatValue(float, Pattern, const std::string&) { return {}; }

}  // namespace velmaris

#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace velmaris::testing {

inline bool OnCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) == 0;
}

// Runs a peer tool (sox, flac, metaflac) with arguments that the test chose itself; true when it
// exited with 0. Arguments are quoted for the shell one by one.
inline std::string ToolCommand(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& arg : argv) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += quoted + "' ";
  }
  return command;
}

inline bool RunTool(const std::vector<std::string>& argv) {
  return std::system((ToolCommand(argv) + ">/dev/null 2>&1").c_str()) == 0;
}

// The same, giving the tool's standard output; nothing where it did not exit with 0.
inline std::optional<std::string> ToolOutput(const std::vector<std::string>& argv) {
  std::FILE* pipe = ::popen((ToolCommand(argv) + "2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  if (::pclose(pipe) != 0) return std::nullopt;
  return out;
}

}  // namespace velmaris::testing

// The install script brings these tools; on CI a missing one is a failure, elsewhere a skip.
#define VELMARIS_REQUIRE_TOOL(tool)                                                                       \
  do {                                                                                                    \
    if (!::velmaris::testing::HaveTool(tool)) {                                                           \
      if (::velmaris::testing::OnCi()) FAIL() << tool << " is missing; scripts/install-deps installs it"; \
      GTEST_SKIP() << tool << " is not installed";                                                        \
    }                                                                                                     \
  } while (false)

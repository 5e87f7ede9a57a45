#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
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
inline bool RunTool(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& arg : argv) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += quoted + "' ";
  }
  command += ">/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace velmaris::testing

// The install script brings these tools; on CI a missing one is a failure, elsewhere a skip.
#define VELMARIS_REQUIRE_TOOL(tool)                                                      \
  do {                                                                                   \
    if (!::velmaris::testing::HaveTool(tool)) {                                          \
      if (::velmaris::testing::OnCi()) FAIL() << tool << " is missing; scripts/install-deps installs it"; \
      GTEST_SKIP() << tool << " is not installed";                                       \
    }                                                                                    \
  } while (false)

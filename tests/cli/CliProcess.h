#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmaris::testing {

struct CliRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error (or the terminal's output where it was one)
};

struct CliEnvironment {
  // Set in the child; every LC_* and LANG of the test's own environment is removed first, so
  // that LC_ALL=C and TZ=UTC hold unless a test says otherwise.
  std::map<std::string, std::string> variables{{"LC_ALL", "C"}, {"TZ", "UTC"}, {"SOURCE_DATE_EPOCH", "0"}};
  bool stderrIsTerminal = false;  // connect standard error to a pseudo terminal
  std::string ulimit;             // where set, options of the shell's ulimit for the child: "-n 6"
  std::string workingDirectory;   // where set, the child runs there
};

// Runs the built velmaris-cli with `args` and waits for it to end.
CliRun RunCli(const std::vector<std::string>& args, const CliEnvironment& environment = {});

}  // namespace velmaris::testing

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "OptionRecords.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using cli::Completion;
using cli::OptionModes;
using cli::OptionRecord;

enum class Mode { TwoFiles, TwoFolders, Manifest, Check };

bool Takes(OptionModes modes, Mode mode) {
  switch (modes) {
    case OptionModes::Any: return true;
    case OptionModes::TwoFiles: return mode == Mode::TwoFiles;
    case OptionModes::TwoFolders: return mode == Mode::TwoFolders;
    case OptionModes::FoldersOrManifest: return mode == Mode::TwoFolders || mode == Mode::Manifest;
    case OptionModes::Comparing: return mode != Mode::Check;
  }
  return false;
}

// A value the option takes; a file or folder name is new for each call, so that no call refuses to
// replace what it writes.
std::string ExampleValue(const OptionRecord& record, const TempDir& dir, int call) {
  if (!record.words.empty()) return record.words.front();
  if (record.completion == Completion::Files) return dir.File("out" + std::to_string(call) + ".png");
  if (record.completion == Completion::Directories) {
    std::filesystem::create_directory(dir.path() / ("out" + std::to_string(call)));
    return dir.File("out" + std::to_string(call));
  }
  const std::map<std::string, std::string> numbers = {{"N", "1"}, {"X", "1"}, {"S", "1"}, {"K/N", "1/1"}};
  const auto number = numbers.find(record.value);
  if (number != numbers.end()) return number->second;
  ADD_FAILURE() << record.names << ": no example of a value " << record.value;
  return "";
}

// Each option is taken in the modes its record names and refused in every other, as bad usage that
// names it: a record whose modes CheckCommandLine does not hold to fails here.
TEST(CliOptionModes, EachOptionIsRefusedOutsideTheModesOfItsRecord) {
  TempDir dir;
  Noise(10, 1).WriteTo(dir.File("a.wav"));
  Noise(10, 1).WriteTo(dir.File("b.wav"));
  for (const char* folder : {"m", "c"}) {
    std::filesystem::create_directory(dir.path() / folder);
    Noise(10, 1).WriteTo(dir.File(folder + std::string("/a.wav")));
  }
  std::ofstream(dir.File("list")) << "a.wav\tb.wav\n";
  std::ofstream(dir.File("sums")) << "";
  const struct {
    Mode mode;
    std::string name;
    std::vector<std::string> operands;
  } modes[] = {{Mode::TwoFiles, "two files", {dir.File("a.wav"), dir.File("b.wav")}},
               {Mode::TwoFolders, "two folders", {dir.File("m"), dir.File("c")}},
               {Mode::Manifest, "a manifest", {"--manifest", dir.File("list")}},
               {Mode::Check, "a manifest check", {"--verify-manifest", dir.File("sums"), dir.File("c")}}};
  int count = 0;
  for (const OptionRecord& record : cli::OptionRecords()) {
    const std::string name = record.names.substr(0, record.names.find(','));
    // These choose what the program does rather than being taken in a mode.
    if (name == "-h" || name == "--version" || name == "--manifest" || name == "--verify-manifest") continue;
    for (const auto& kind : modes) {
      std::vector<std::string> args = {name};
      if (!record.value.empty()) args.push_back(ExampleValue(record, dir, ++count));
      args.insert(args.end(), kind.operands.begin(), kind.operands.end());
      SCOPED_TRACE(name + " with " + kind.name);
      const CliRun run = RunCli(args);
      if (Takes(record.modes, kind.mode)) {
        EXPECT_EQ(run.status, 0) << run.err;
        continue;
      }
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("velmaris-cli: ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("\nUsage: velmaris-cli"), std::string::npos) << run.err;
    }
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace velmaris::testing

/*
 * Collects the JSON that tests hand in while they run and has a single python3 process validate it
 * after the last test. KeepJsonOutput appends to a list under a mutex; the registered
 * environment's TearDown writes that list to a temporary folder, runs the checker on it and turns
 * a non-zero exit status into a test failure.
 */
#include "JsonSchemaCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "support/WavWriter.h"

namespace velmaris::testing {

namespace {

struct KeptOutput {
  std::string args;
  std::string out;
  bool lines = false;
};

std::mutex keptMutex;
std::vector<KeptOutput>& Kept() {
  static std::vector<KeptOutput> kept;
  return kept;
}

// Validates at the end of the program: one interpreter for all the outputs of its tests.
class SchemaCheck : public ::testing::Environment {
 public:
  void TearDown() override {
    const std::lock_guard lock(keptMutex);
    // A program that kept nothing stops here and so needs no python3.
    if (Kept().empty()) return;
    TempDir dir;
    for (std::size_t i = 0; i < Kept().size(); ++i) {
      const KeptOutput& kept = Kept()[i];
      std::ofstream(dir.File(std::to_string(i) + (kept.lines ? ".jsonl" : ".json")), std::ios::binary) << kept.out;
      std::ofstream(dir.File(std::to_string(i) + ".args"), std::ios::binary) << kept.args;
    }
    const std::string command = std::string("python3 '") + VELMARIS_SCHEMA_CHECK + "' '" + VELMARIS_JSON_SCHEMA +
                                "' '" + dir.path().string() + "' 2>&1";
    std::string report;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      // Reads to the end before pclose, because a checker blocked on a full pipe would never exit.
      for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) report.append(buffer, got);
      const int status = pclose(pipe);
      EXPECT_EQ(status, 0) << report;
    } else {
      ADD_FAILURE() << "cannot start python3 for the JSON schema check";
    }
  }
};

// Static initialisation registers the environment before RUN_ALL_TESTS; googletest then owns and
// deletes it.
const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new SchemaCheck);

}  // namespace

void KeepJsonOutput(const std::vector<std::string>& args, const std::string& out) {
  const bool json = std::find(args.begin(), args.end(), "--json") != args.end();
  const bool lines = std::find(args.begin(), args.end(), "--jsonl") != args.end();
  if (!(json || lines) || out.empty()) return;
  std::string shown;
  for (const std::string& arg : args) shown += (shown.empty() ? "" : " ") + arg;
  const std::lock_guard lock(keptMutex);
  // With both flags given, the output is kept as one JSON document.
  Kept().push_back({shown, out, lines && !json});
}

}  // namespace velmaris::testing

#include "HelpLauncher.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "WavWriter.h"

namespace velmaris {
namespace {

TEST(HelpLauncher, FindsTheHelpFileFromTheProgramsFolderNotTheCurrentOne) {
  struct Case {
    const char* name;
    bool beside;     // bin/Velmaris.txt, as in the build tree and on Windows
    bool installed;  // share/velmaris/Velmaris.txt, as cmake --install lays it out
    const char* expected;
  };
  const Case cases[] = {
      {"beside", true, false, "bin/Velmaris.txt"},
      {"installed", false, true, "share/velmaris/Velmaris.txt"},
      {"both", true, true, "bin/Velmaris.txt"},
      {"none", false, false, "bin/Velmaris.txt"},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::filesystem::path root = dir.path();
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "share/velmaris");
    if (c.beside) testing::WriteBytes(root / "bin/Velmaris.txt", {'x'});
    if (c.installed) testing::WriteBytes(root / "share/velmaris/Velmaris.txt", {'x'});
    // The current folder holds a decoy that must not be taken.
    testing::WriteBytes(root / "Velmaris.txt", {'x'});
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(root);

    const QString found = LocateHelpFile(QString::fromStdString((root / "bin").string()));
    std::filesystem::current_path(previous);
    EXPECT_EQ(found.toStdString(), (root / c.expected).string()) << c.name;
  }
}

}  // namespace
}  // namespace velmaris

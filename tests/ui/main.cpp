#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include "UiTestScreen.h"

namespace {

// Qt's offscreen platform with one screen of known size, described in a small JSON file.
std::filesystem::path WriteScreenConfig() {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velmaris-ui-tests-" + std::to_string(::getpid()) + ".json");
  std::ofstream out(path);
  out << R"({"windowFrameMargins": true, "screens": [{"name": "test", "x": 0, "y": 0, "width": )"
      << velmaris::testing::kScreenWidth << R"(, "height": )" << velmaris::testing::kScreenHeight
      << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::filesystem::path config = WriteScreenConfig();
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.string().c_str());
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  int result = 0;
  {
    QApplication app(argc, argv);
    std::filesystem::remove(config);
    result = RUN_ALL_TESTS();
  }
  return result;
}

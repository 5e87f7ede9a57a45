/*
 * Runs the UI tests on Qt's offscreen platform, where one screen of fixed size stands in for a
 * display. The steps in main depend on their order: the screen file and the environment must be
 * ready before QApplication is built, because Qt reads them while starting its platform plugin.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "LeftOverWindows.h"
#include "UiTestScreen.h"

namespace {

// Qt's offscreen platform with one screen of known size, described in a small JSON file.
QString WriteScreenConfig(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("screen.json"));
  QFile file(path);
  // An empty path means failure; main then prints an error and returns 1 before a test runs.
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(QByteArray(R"({"windowFrameMargins": true, "screens": [{"name": "test", "x": 0, "y": 0, "width": )") +
             QByteArray::number(velmaris::testing::kScreenWidth) + R"(, "height": )" +
             QByteArray::number(velmaris::testing::kScreenHeight) +
             R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const QTemporaryDir dir;
  const QString config = dir.isValid() ? WriteScreenConfig(dir) : QString();
  if (config.isEmpty()) {
    std::fprintf(stderr, "cannot write the offscreen screen configuration\n");
    return 1;
  }
  // Always offscreen, whatever the calling shell has set.
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
  qunsetenv("QT_SCALE_FACTOR");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  // Declared after dir, so it is destroyed first.
  QApplication app(argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new LeftOverWindows);
  return RUN_ALL_TESTS();
}

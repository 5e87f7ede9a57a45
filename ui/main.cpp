#include <utility>

#include <QApplication>

#ifdef VELMARIS_HOLD_FIRST_PROGRESS
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include <QCoreApplication>
#endif

#include "AppState.h"
#include "ProgramIcon.h"
#include "UiSeams.h"
#include "frmMain.h"

namespace {

#ifdef VELMARIS_HOLD_FIRST_PROGRESS
// The smoke test's build only: each comparison stops at its first step, holding the thread as
// a long comparison does, until a file "release-run" appears beside the program, which it takes.
void HoldUntilReleased() {
  const std::filesystem::path release =
      std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "release-run";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::error_code error;
  while (!std::filesystem::exists(release, error) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::filesystem::remove(release, error);
}
#endif

// The program reads no command line: Qt sees the program's name only.
int StartUp(char* programPath) {
  int argc = 1;
  char* argv[] = {programPath, nullptr};
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Velmaris"));
  QGuiApplication::setDesktopFileName(QStringLiteral("velmaris"));
  QApplication::setWindowIcon(velmaris::ProgramIcon());

  velmaris::AppState state;
  state.NewLine = "\r\n";
  state.SelCount = 0;

  velmaris::UiSeams seams = velmaris::UiSeams::Real();
#ifdef VELMARIS_HOLD_FIRST_PROGRESS
  seams.progressShown = HoldUntilReleased;
#endif
  velmaris::frmMain main(state, std::move(seams));
  main.show();
  return app.exec();
}

}  // namespace

int main(int, char* argv[]) { return StartUp(argv[0]); }

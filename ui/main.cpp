#include <QApplication>

#include "ProgramIcon.h"
#include "UiSeams.h"
#include "core/AppState.h"
#include "frmMain.h"

namespace {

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

  velmaris::frmMain main(state, velmaris::UiSeams::Real());
  main.show();
  return app.exec();
}

}  // namespace

int main(int, char* argv[]) { return StartUp(argv[0]); }

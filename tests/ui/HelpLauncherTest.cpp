#include "HelpLauncher.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QFile>
#include <QtTest/QTest>

#include "support/WavWriter.h"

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

#ifndef Q_OS_WIN
// Stand-in editors: scripts on a PATH of the test's own that write down how they were called.
class FakeEditors {
 public:
  explicit FakeEditors(const std::filesystem::path& folder) : folder_(folder), savedPath_(qgetenv("PATH")) {
    qputenv("PATH", QByteArray::fromStdString(folder.string()));
  }
  ~FakeEditors() { qputenv("PATH", savedPath_); }

  void Add(const std::string& name) {
    const std::filesystem::path script = folder_ / name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"" << name << "\" \"$@\" > \"$0.called\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  // The program's name and its arguments, one a line, once the script has run.
  QString Called(const std::string& name) const {
    const QString record = QString::fromStdString((folder_ / (name + ".called")).string());
    const bool done = QTest::qWaitFor([&] { return QFile(record).size() > 0; }, 5000);
    if (!done) return QString();
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
  }

 private:
  std::filesystem::path folder_;
  QByteArray savedPath_;
};

TEST(HelpLauncher, StartsTheFirstEditorFoundWithTheFileAsOneArgument) {
  struct Case {
    std::vector<std::string> installed;
    std::string expected;  // empty: nothing can be started
  };
  const Case cases[] = {
      {{"xed", "mousepad", "xdg-open"}, "mousepad"},  // the list's order decides, not the folder's
      {{"gnome-text-editor", "kate"}, "gnome-text-editor"},
      {{"xdg-open"}, "xdg-open"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    FakeEditors editors(dir.path());
    for (const std::string& name : c.installed) editors.Add(name);
    // Blanks, a quote and a dollar sign: a shell would split or expand this name.
    const QString helpFile = QString::fromStdString(dir.File("my help's $HOME.txt"));

    const bool started = LaunchHelpEditor(helpFile);
    EXPECT_EQ(started, !c.expected.empty()) << c.expected;
    if (started) {
      EXPECT_EQ(editors.Called(c.expected), QString::fromStdString(c.expected) + "\n" + helpFile + "\n");
    }
  }
}
#endif

}  // namespace
}  // namespace velmaris

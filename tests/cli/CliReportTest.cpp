/*
 * Runs the command-line program on WAVE files written to a temporary folder and checks its
 * standard output, standard error and exit status. The yardstick for the report is WindowAnalysis,
 * called with the same paths; its text has CRLF ends and the program's has LF, so stdout goes
 * through WithCrLf before the two are compared. A table of cases drives one parameterised test,
 * and the plain tests after it build their own files for failures, unusual paths, linked files,
 * the decimal separator and progress. The statuses expected are 0 for a pair without differences,
 * 1 for one with differences and 2 where no comparison took place.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

// Matched byte for byte, down to the two blanks after 'zeroes'. The closing newline lets a case
// append the program's own message directly.
const std::string kFrameCountLine =
    "Warning: The number of samples of both files are not identical! Velmaris assumes, that the longer "
    "WAVE-file has inserted 'zeroes'  at the begin and/or at the end and will try to compensate this. "
    "(OK starts comparison, CANCEL aborts comparison)\n";
const std::string kNotComparableLine =
    "Warning: Files are not comparable due to different sample frequency and/or bit resolution and/or "
    "number of channels (currently only 16 bit stereo supported)! Comparison aborted!\n";

// One row of the table. The rows are built before any folder exists, so they hold builders instead
// of files and placeholders instead of paths.
struct ReportCase {
  const char* name;
  WavBuilder master;
  WavBuilder copy;
  std::vector<std::string> options;
  int status;
  std::string resultLines;  // what the report says of the comparison, empty where none runs
  std::string err;          // the whole of standard error, {M} and {C} standing for the paths
};

// Fills in the paths, which are known only once the test has its folder.
std::string Expand(std::string text, const std::string& master, const std::string& copy) {
  for (const auto& [key, value] : {std::pair{std::string("{M}"), master}, std::pair{std::string("{C}"), copy}}) {
    // The search goes on behind the inserted value, so a path that itself held the placeholder
    // could not make the loop run for ever.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

// Noise(2000, 1) is 2000 stereo frames. The first frame is not in the count, so the report speaks
// of 2 * (2000 - 1) = 3998 samples, and 3 differing ones make 3 / 3998 = 0.075%.
std::vector<ReportCase> ReportCases() {
  WavBuilder mono = Noise(500, 1);
  mono.EditHeader().ChannelCount = 1;
  // One channel of 16 bits takes 2 bytes a frame, so the block size has to change together with
  // the channel count.
  mono.EditHeader().BlockAlign = 2;
  WavBuilder riffE4 = Noise(2000, 1);
  // E4 alone is not valid UTF-8. The case still expects a full comparison with status 0: a wrong
  // RIFF mark is reported but does not stop it.
  riffE4.EditHeader().RiffId = {'R', 'I', 'F', '\xE4'};
  return {
      {"identical",
       Noise(2000, 1),
       Noise(2000, 1),
       {},
       0,
       "3998 samples compared.\r\n0 of them are not identical (0.000%)!\r\n",
       ""},
      {"different",
       Noise(2000, 1),
       WithChangedSamples(2000, 1, {0, 7, 3001}),
       {},
       1,
       "3998 samples compared.\r\n3 of them are not identical (0.075%)!\r\n",
       ""},
      {"copy_longer_by_silence",
       Noise(2000, 1),
       Noise(2000, 1).ZeroFrames(10),
       {},
       0,
       "3998 samples compared.\r\n0 of them are not identical (0.000%)!\r\n",
       kFrameCountLine},
      {"strict_refuses_differing_frame_counts",
       Noise(2000, 1),
       Noise(2000, 1).ZeroFrames(10),
       {"--strict"},
       2,
       "",
       kFrameCountLine + "velmaris-cli: {M} and {C}: the frame counts differ (2000 / 2010), not compared\n"},
      {"quiet_strict_keeps_only_the_failure",
       Noise(2000, 1),
       Noise(2000, 1).ZeroFrames(10),
       {"--strict", "--quiet"},
       2,
       "",
       "velmaris-cli: {M} and {C}: the frame counts differ (2000 / 2010), not compared\n"},
      {"quiet_keeps_the_not_comparable_warning",
       mono,
       Noise(500, 1),
       {"-q", "--layout", "window"},
       2,
       "",
       kNotComparableLine +
           "velmaris-cli: {M} and {C}: not comparable (1 / 2 channels, 16 / 16 bit, 44100 / 44100 Hz); "
           "only 16-bit stereo at one sample frequency is compared\n"},
      // Every byte read and silent in both: identical, though no frame holding sound was compared.
      {"all_silent",
       WavBuilder().ZeroFrames(1500),
       WavBuilder().ZeroFrames(1500),
       {},
       0,
       "0 samples compared.\r\n0 of them are not identical (ratio undefined)!\r\n",
       ""},
      {"header_byte_e4_under_c_locale",
       riffE4,
       Noise(2000, 1),
       {},
       0,
       "3998 samples compared.\r\n0 of them are not identical (0.000%)!\r\n",
       ""},
  };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a dump
// of the object.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.name; }

// Only the TEST_P uses this fixture. The plain TESTs below share the name alone, and as the
// parameterised ones are registered under Pairs/CliReport, a filter of CliReport.* does not select
// them.
class CliReport : public ::testing::TestWithParam<ReportCase> {};

// Proves two things in turn: the window's report holds the lines the table expects, and the
// program's output equals that report. The table's lines are thereby checked for both.
TEST_P(CliReport, StdoutHoldsTheWindowsReportWithLfEnds) {
  const ReportCase& c = GetParam();
  TempDir dir;
  const std::string master = dir.File("master.wav");
  const std::string copy = dir.File("copy.wav");
  c.master.WriteTo(master);
  c.copy.WriteTo(copy);

  std::vector<std::string> args = c.options;
  args.push_back(master);
  args.push_back(copy);
  const CliRun run = RunCli(args);

  // The program under --strict refuses a pair whose frame counts differ. The window asks at that
  // point, so its counterpart is the answer Cancel; the other cases queue no answer.
  const bool strict = std::find(c.options.begin(), c.options.end(), "--strict") != c.options.end();
  const FakeHost window = WindowAnalysis(
      master, copy, ".", strict ? std::deque<MessageAnswer>{MessageAnswer::Cancel} : std::deque<MessageAnswer>{});
  // rfind with position 0 can match only at the start, so this is a starts-with test that does not
  // search the whole report.
  ASSERT_EQ(window.report.rfind("Filename1: \t\t" + master + "\r\nFilename2: \t\t" + copy + "\r\n", 0), 0u)
      << window.report;
  if (c.resultLines.empty()) {
    EXPECT_EQ(window.report.find("samples compared."), std::string::npos) << window.report;
  } else {
    // The leading line end makes the count start a line, so that 13998 could not pass for 3998.
    EXPECT_NE(window.report.find("\r\n" + c.resultLines), std::string::npos) << window.report;
  }
  // Checked before the conversion below, on the raw output: a stray CR must show up here as
  // itself.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  EXPECT_EQ(WithCrLf(run.out), window.report);
  EXPECT_EQ(run.err, Expand(c.err, master, copy));
  EXPECT_EQ(run.status, c.status);
}

// The names become part of the test names, so each must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Pairs, CliReport, ::testing::ValuesIn(ReportCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CliReport, HeaderByteE4IsPrintedAsUtf8UnderTheCLocale) {
  TempDir dir;
  WavBuilder master = Noise(10, 1);
  master.EditHeader().RiffId = {'R', 'I', 'F', '\xE4'};
  master.WriteTo(dir.File("m.wav"));
  Noise(10, 1).WriteTo(dir.File("c.wav"));
  const CliRun run = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  // The single header byte E4 has to come out as the two bytes C3 A4, the UTF-8 form of the same
  // letter in Latin-1.
  EXPECT_NE(run.out.find("\nError in File 1 (RIFF missing): RIF\xC3\xA4\n"), std::string::npos) << run.out;
}

TEST(CliReport, FileThatCannotBeOpenedFailsWithOneLineNamingIt) {
  TempDir dir;
  Noise(10, 1).WriteTo(dir.File("c.wav"));
  const std::string fifo = dir.File("fifo.wav");
  // Nobody opens the writing end. A plain blocking open for reading would wait for a writer
  // without end, so this case also shows that the program does not hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string master, copy, culprit;
  } cases[] = {
      {dir.File("gone.wav"), dir.File("c.wav"), dir.File("gone.wav")},
      {dir.File("c.wav"), dir.File("gone.wav"), dir.File("gone.wav")},
      {fifo, dir.File("c.wav"), fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master + " " + c.copy);
    const CliRun run = RunCli({c.master, c.copy});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("velmaris-cli: " + c.culprit + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The head of the report, with both names, is expected on stdout even though one file could
    // not be opened.
    EXPECT_EQ(run.out.rfind("Filename1: \t\t" + c.master + "\nFilename2: \t\t" + c.copy + "\n", 0), 0u) << run.out;
  }
}

TEST(CliReport, EmptyFileIsNotCompared) {
  TempDir dir;
  WriteBytes(dir.File("empty.wav"), {});
  Noise(10, 1).WriteTo(dir.File("c.wav"));
  const CliRun run = RunCli({dir.File("empty.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("velmaris-cli: " + dir.File("empty.wav") + ": the file is empty\n"), std::string::npos)
      << run.err;
}

TEST(CliReport, PathWithBlanksAndNonAsciiLetters) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "Aufnahmen \xC3\xA4\xC3\xB6");
  // The two blanks in a row would be lost if the path were split or joined again on the way. A hex
  // escape swallows every hex digit after it, so a letter from a to f must not directly follow one
  // here.
  const std::string master = dir.File("Aufnahmen \xC3\xA4\xC3\xB6/S\xC3\xA4nger  1.wav");
  const std::string copy = dir.File("Aufnahmen \xC3\xA4\xC3\xB6/Kopie \xC3\x9F.wav");
  Noise(1500, 3).WriteTo(master);
  Noise(1500, 3).WriteTo(copy);
  const CliRun run = RunCli({master, copy});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(WithCrLf(run.out), WindowAnalysis(master, copy).report);
  EXPECT_EQ(run.out.rfind("Filename1: \t\t" + master + "\nFilename2: \t\t" + copy + "\n", 0), 0u) << run.out;
}

// Two names of one file: the pair is compared as ever, with one note that it is one file.
TEST(CliReport, AFileComparedWithItselfGetsOneNote) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::create_directory(dir.path() / "M");
  Noise(1500, 3).WriteTo(dir.File("M/m.wav"));
  Noise(1500, 3).WriteTo(dir.File("M/twin.wav"));
  // The links lie beside M and not in it, so the folder cases still find exactly two files there.
  fs::create_hard_link(dir.File("M/m.wav"), dir.path() / "hard.wav");
  fs::create_symlink(dir.File("M/m.wav"), dir.path() / "soft.wav");
  fs::create_directory_symlink(dir.File("M"), dir.path() / "L");
  const std::string m = dir.File("M/m.wav");
  const std::string folder = dir.File("M");
  // twin.wav has the same bytes as m.wav but is a file of its own, so its row expects no note:
  // what counts is the file's identity, not its content.
  const struct {
    std::vector<std::string> args;
    std::string note;
    std::string out;  // for folders; the window's report for two files
  } cases[] = {
      {{m, m}, m + " and " + m + " are the same file", ""},
      {{m, dir.File("hard.wav")}, m + " and " + dir.File("hard.wav") + " are the same file", ""},
      {{dir.File("soft.wav"), m}, dir.File("soft.wav") + " and " + m + " are the same file", ""},
      {{m, dir.File("M/twin.wav")}, "", ""},
      {{"-r", folder, folder}, folder + " and " + folder + " are the same folder", "2 identical, 0 different"},
      {{folder, dir.File("L")},
       folder + " and " + dir.File("L") + " are the same folder",
       "2 identical, 0 different"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args.back());
    const CliRun run = RunCli(k.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, k.note.empty() ? "" : "velmaris-cli: " + k.note + "\n");
    // The rows with an empty out have no options, so args[0] and args[1] are the two paths.
    if (k.out.empty()) {
      EXPECT_EQ(WithCrLf(run.out), WindowAnalysis(k.args[0], k.args[1]).report);
    } else {
      EXPECT_NE(run.out.find(k.out), std::string::npos) << run.out;
    }
  }
}

// A de_DE locale compiled into the test's own folder: no locale needs to be installed.
bool MakeGermanLocale(const TempDir& dir) {
  const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
  // localedef can return a non-zero status for mere warnings after it has written the locale, so
  // the presence of LC_NUMERIC counts as success too.
  return std::system(command.c_str()) == 0 || std::filesystem::exists(dir.path() / "de_DE.UTF-8" / "LC_NUMERIC");
}

TEST(CliReport, DecimalSeparatorComesFromLcNumeric) {
  TempDir dir;
  if (!MakeGermanLocale(dir)) {
    // CI has run the install script, so there a missing locale source is a fault, not a skip.
    if (std::getenv("CI") != nullptr) FAIL() << "localedef cannot build de_DE (package locales)";
    GTEST_SKIP() << "localedef cannot build de_DE here";
  }
  const std::string master = dir.File("m.wav");
  const std::string copy = dir.File("c.wav");
  Noise(3000, 5).WriteTo(master);
  WithChangedSamples(3000, 5, {11}).WriteTo(copy);
  const std::string commaReport = WindowAnalysis(master, copy, ",").report;
  // One of 2 * (3000 - 1) = 5998 samples is 0.017%. Without this check the cases below could agree
  // on a report that has no comma in it.
  ASSERT_NE(commaReport.find("1 of them are not identical (0,017%)!"), std::string::npos) << commaReport;

  struct Case {
    std::map<std::string, std::string> locale;
    std::string expected;
  };
  // The order of precedence is LC_ALL, then LC_NUMERIC, then LANG. In the last row LC_ALL wins
  // although its locale does not exist, so the point stays.
  const Case cases[] = {
      {{{"LC_ALL", "de_DE.UTF-8"}}, commaReport},
      {{{"LANG", "C"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, commaReport},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}}, WindowAnalysis(master, copy, ".").report},
      // The other categories name a locale that does not exist; the numeric one still counts.
      {{{"LANG", "xx_XX.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, commaReport},
      {{{"LC_ALL", "xx_XX.UTF-8"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, WindowAnalysis(master, copy, ".").report},
  };
  for (const Case& c : cases) {
    CliEnvironment environment;
    // This replaces the whole map, so the entries below have to come after it. LOCPATH leads the C
    // library to the locale built above.
    environment.variables = c.locale;
    environment.variables["LOCPATH"] = dir.path().string();
    environment.variables["TZ"] = "UTC";
    environment.variables["SOURCE_DATE_EPOCH"] = "0";
    const CliRun run = RunCli({master, copy}, environment);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(WithCrLf(run.out), c.expected) << c.locale.begin()->first << "=" << c.locale.begin()->second;
  }
}

TEST(CliReport, ProgressOnlyOnATerminalAndNotWhenQuiet) {
  TempDir dir;
  Noise(441001, 2).WriteTo(dir.File("m.wav"));
  Noise(441001, 2).WriteTo(dir.File("c.wav"));
  CliEnvironment terminal;
  terminal.stderrIsTerminal = true;

  const CliRun shown = RunCli({dir.File("m.wav"), dir.File("c.wav")}, terminal);
  EXPECT_EQ(shown.status, 0);
  // Each figure is preceded by a carriage return, which lets it overwrite the one before on the
  // same terminal line.
  EXPECT_NE(shown.err.find("\r0 %"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("\r99 %"), std::string::npos) << shown.err;
  // Progress goes to standard error alone: the report must be the same with and without a
  // terminal.
  EXPECT_EQ(shown.out, RunCli({dir.File("m.wav"), dir.File("c.wav")}).out);

  const CliRun quiet = RunCli({"--quiet", dir.File("m.wav"), dir.File("c.wav")}, terminal);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");

  const CliRun piped = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(piped.err, "");
}

}  // namespace
}  // namespace velmaris::testing

/*
 * Runs velmaris-cli with arguments it must refuse and with arguments at the edge of what it takes,
 * and compares exit status, stdout and stderr with fixed texts. A refusal means status 2, nothing
 * on stdout, and on stderr one line with the reason followed by the usage. The cases sit in
 * tables, and the same few checks run over each row. The inputs are real files and folders in a
 * temporary directory, so a complaint about missing input cannot stand in for the expected one.
 * Because most texts are compared whole, rewording a message in the tool means changing it here
 * too.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

// Stderr is compared for equality with a reason line plus this text, so every line break and
// leading space counts. The --help text is checked separately and begins with a different usage
// line.
const std::string kUsage =
    "Usage: velmaris-cli [OPTIONS] MASTER COPY\n"
    "       velmaris-cli [OPTIONS] [-r] MASTER_DIR COPY_DIR\n"
    "       velmaris-cli [OPTIONS] --manifest FILE\n"
    "       velmaris-cli [OPTIONS] --verify-manifest FILE COPY_DIR\n"
    "Run 'velmaris-cli --help' for more.\n";

// Each row pairs a full argument list with the one line it must bring. Some rows break a rule in
// more than one place or order, such as the folder first and then the file, to hold that the
// message stays the same.
TEST(CliUsage, WrongArgumentsPrintTheUsageAndExit2) {
  TempDir dir;
  Noise(10, 1).WriteTo(dir.File("a.wav"));
  std::filesystem::create_directory(dir.path() / "folder");
  // The paths go into the expected messages as well as the arguments, so they are taken once as
  // strings, in the form the tool will echo.
  const std::string a = dir.File("a.wav");
  const std::string folder = dir.File("folder");
  const struct {
    std::vector<std::string> args;
    // The line carries its own prefix and line break; the usage is added at the comparison.
    std::string firstLine;
  } cases[] = {
      {{}, "velmaris-cli: MASTER is required\n"},
      {{a}, "velmaris-cli: COPY is required\n"},
      {{a, a, a}, "velmaris-cli: The following argument was not expected: " + a + "\n"},
      {{"--bogus", a, a}, "velmaris-cli: The following argument was not expected: --bogus\n"},
      {{"-j", "0", a, a}, "velmaris-cli: --jobs: Value 0 not in range 1 to 1024\n"},
      {{"--jobs", "many", a, a}, "velmaris-cli: --jobs: Value many not in range 1 to 1024\n"},
      {{folder, a},
       "velmaris-cli: " + folder + " is a folder and " + a + " is not: give two files or two folders\n"},
      {{a, folder},
       "velmaris-cli: " + folder + " is a folder and " + a + " is not: give two files or two folders\n"},
      {{"--json", "--jsonl", folder, folder}, "velmaris-cli: give --json or --jsonl, not both\n"},
      {{"--manifest", a, folder, folder}, "velmaris-cli: --manifest takes no MASTER, COPY or -r\n"},
      {{"--manifest", a, a}, "velmaris-cli: --manifest takes no MASTER, COPY or -r\n"},
      {{"-r", "--manifest", a}, "velmaris-cli: --manifest takes no MASTER, COPY or -r\n"},
      {{"-r", a, a}, "velmaris-cli: -r takes two folders or --manifest\n"},
      {{"--shard", "1/2", a, a}, "velmaris-cli: --shard takes two folders or --manifest\n"},
      {{"--runs", folder, folder}, "velmaris-cli: --runs takes two files\n"},
      {{"--runs", "--manifest", a}, "velmaris-cli: --runs takes two files\n"},
  };
  for (const auto& c : cases) {
    // The rows share one test body, so a failure needs the expected line beside it to tell which
    // row it came from.
    SCOPED_TRACE(c.firstLine);
    const CliRun run = RunCli(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Equality, not a search: a second reason line, or a reason printed after the usage, fails
    // too.
    EXPECT_EQ(run.err, c.firstLine + kUsage);
  }
}

// An option given a value it cannot take is bad usage that names the option, before any file is
// read; nothing of the value's conversion reaches the message.
TEST(CliUsage, BadOptionValuesNameTheOption) {
  TempDir dir;
  Noise(10, 1).WriteTo(dir.File("a.wav"));
  // Both files come from the same Noise arguments, and the accepted options at the end rely on
  // that: they expect status 0, which a differing pair would not give.
  Noise(10, 1).WriteTo(dir.File("b.wav"));
  const std::string a = dir.File("a.wav");
  const std::string b = dir.File("b.wav");
  const struct {
    // One word or two: "--delta=" carries its empty value inside the word, while "--delta" and ""
    // are separate arguments.
    std::vector<std::string> option;
    // Only the part after the program's name, without the line break; both are added at the
    // comparison.
    std::string message;
  } cases[] = {
      {{"--max-peak-db", "1e62"}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-peak-db", "-1e61"}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-peak-db", "1e100"}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-peak-db", "1000.01"}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-peak-db", "nan"}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-rms-db", "-1e308"}, "--max-rms-db: give -1000 <= X <= 1000"},
      {{"--max-rms-db", "-1000.5"}, "--max-rms-db: give -1000 <= X <= 1000"},
      {{"--max-rms-db", "inf"}, "--max-rms-db: give -1000 <= X <= 1000"},
      // Given empty, an option is not as good as absent.
      {{"--delta", ""}, "--delta: give a file name"},
      {{"--plot", ""}, "--plot: give a name ending in .png, .svg or .pdf"},
      {{"--manifest", ""}, "--manifest: give a file name"},
      {{"--tolerance", ""}, "--tolerance: give N >= 0"},
      {{"--max-peak-db", ""}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-rms-db", ""}, "--max-rms-db: give -1000 <= X <= 1000"},
      {{"--shard", ""}, "--shard: give K/N with 1 <= K <= N"},
      {{"--copy-ext", ""}, "--copy-ext: one of wav, flac, oga, wv, aif, aiff, aifc, w64, caf"},
      {{"--search-seconds", ""}, "--search-seconds: give 0 < S <= 600"},
      {{"-j", ""}, "--jobs: Value  not in range 1 to 1024"},
      // Given empty after "=", the value is not the next word (MASTER made the difference file).
      {{"--delta="}, "--delta: give a file name"},
      {{"--plot="}, "--plot: give a name ending in .png, .svg or .pdf"},
      {{"--tolerance="}, "--tolerance: give N >= 0"},
      {{"--shard="}, "--shard: give K/N with 1 <= K <= N"},
      {{"--layout="}, "--layout: one of window, chunks, auto"},
      // A tolerance past every finite difference passes any pair.
      {{"--tolerance", "inf"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "1e309"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "nan"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "-1"}, "--tolerance: give N >= 0"},
      // Numbers are decimal, whole, with nothing around them.
      {{"--tolerance", "0x10"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "0x1p3"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "5 "}, "--tolerance: give N >= 0"},
      {{"--tolerance", " 5"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "1,5"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "1e"}, "--tolerance: give N >= 0"},
      {{"--tolerance", "."}, "--tolerance: give N >= 0"},
      {{"--max-peak-db", "0x10"}, "--max-peak-db: give -1000 <= X <= 1000"},
      {{"--max-rms-db", "-0x10"}, "--max-rms-db: give -1000 <= X <= 1000"},
      {{"--search-seconds", "0x10"}, "--search-seconds: give 0 < S <= 600"},
      {{"--search-seconds", "infinity"}, "--search-seconds: give 0 < S <= 600"},
      {{"-j", "0x10"}, "--jobs: Value 0x10 not in range 1 to 1024"},
      {{"-j", "01025"}, "--jobs: Value 01025 not in range 1 to 1024"},  // not octal 533
      {{"-j", "+4"}, "--jobs: Value +4 not in range 1 to 1024"},
      {{"-j", "4.0"}, "--jobs: Value 4.0 not in range 1 to 1024"},
      {{"--shard", "0x1/2"}, "--shard 0x1/2: give K/N with 1 <= K <= N"},
      // An option of a fixed set of values lists them, in words and nothing else.
      {{"--layout", ""}, "--layout: one of window, chunks, auto"},
      {{"--layout", "canonical"}, "--layout: one of window, chunks, auto"},
      {{"--layout", "2"}, "--layout: one of window, chunks, auto"},
      {{"--layout", "window "}, "--layout: one of window, chunks, auto"},
      {{"--align", ""}, "--align: one of first-nonzero, none, search"},
      {{"--align", "first"}, "--align: one of first-nonzero, none, search"},
      {{"--align", "0"}, "--align: one of first-nonzero, none, search"},
      {{"--copy-ext", "mp3"}, "--copy-ext: one of wav, flac, oga, wv, aif, aiff, aifc, w64, caf"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.option;
    // The pair follows the option directly. Were "--delta=" to take the next word as its value, it
    // would swallow the first path, and the run would complain of a missing COPY instead of the
    // empty name.
    args.push_back(a);
    args.push_back(b);
    SCOPED_TRACE(c.message);
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmaris-cli: " + c.message + "\n" + kUsage);
  }
  // The ends of the range are limits a pair may be held to; numbers in every decimal form.
  for (const std::vector<std::string>& option :
       std::vector<std::vector<std::string>>{{"--max-peak-db", "1000", "--max-rms-db", "-1000"},
                                             {"--max-peak-db", "-1e3", "--max-rms-db", "+1E+3"},
                                             {"--tolerance", "1e-400"},
                                             {"--tolerance", ".5"},
                                             {"--tolerance", "5."},
                                             {"--tolerance", "010"},
                                             {"--search-seconds", "600", "-j", "08"},
                                             {"--search-seconds", "1e-3", "-j", "01024"},
                                             {"--layout", "Window", "--align", "SEARCH"},
                                             {"--layout", "chunks", "--align", "none"}}) {
    // Here the options are good and the run has to go through to the comparison. "010" and "08"
    // pass as decimal numbers with a leading zero, and "Window" and "SEARCH" show that the case of
    // a word does not matter.
    std::vector<std::string> args = option;
    args.push_back(a);
    args.push_back(b);
    // The first value names the row in a failure; each row holds at least an option and its value,
    // so index 1 exists.
    SCOPED_TRACE(option[1]);
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// K and N are whole numbers with 1 <= K <= N; anything else is bad usage, before any file is read.
TEST(CliUsage, ShardMustBeKOfN) {
  TempDir dir;
  // Both folders stay empty. The refused values never need their contents, and the accepted ones
  // then give the same zero counts whichever shard is asked for.
  std::filesystem::create_directory(dir.path() / "m");
  std::filesystem::create_directory(dir.path() / "c");
  for (const char* shard : {"0/3", "4/3", "1/0", "0/0", "3", "/3", "1/", "1/3/3", "-1/3", "a/3", "1.0/3", " 1/3",
                            "1/3 ", "18446744073709551616/18446744073709551617"}) {
    SCOPED_TRACE(shard);
    const CliRun run = RunCli({"--shard", shard, dir.File("m"), dir.File("c")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The refused value is repeated in the message exactly as given, blanks included. An empty
    // value has nothing to repeat, and its message in the test above goes straight from the option
    // to the colon.
    EXPECT_EQ(run.err, std::string("velmaris-cli: --shard ") + shard + ": give K/N with 1 <= K <= N\n" + kUsage);
  }
  // K may equal N, and N may be as large as 18446744073709551615, which is 2^64 - 1. The last
  // refused value above starts at 2^64, one past what 64 bits hold, so a number that wrapped round
  // to a small one would show.
  for (const char* shard : {"1/1", "3/3", "1/18446744073709551615"}) {
    SCOPED_TRACE(shard);
    const CliRun run = RunCli({"--shard", shard, dir.File("m"), dir.File("c")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0 identical, 0 different, 0 not compared\n");
  }
}

// Asked-for text is a result, not an error: it goes to stdout with status 0, and stderr stays
// empty.
TEST(CliUsage, VersionAndHelpGoToStdoutWithStatus0) {
  const CliRun version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared whole, so this line has to change together with the tool's version number.
  EXPECT_EQ(version.out, "velmaris-cli 0.90\n");
  EXPECT_EQ(version.err, "");

  for (const char* flag : {"--help", "-h"}) {
    const CliRun help = RunCli({flag});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the very start, so this asks whether the help begins
    // with these two lines and leaves the rest free.
    EXPECT_EQ(help.out.rfind("Compares a master WAV file with its copy sample by sample.\n"
                             "Usage: velmaris-cli [OPTIONS] [MASTER] [COPY]\n",
                             0),
              0u)
        << help.out;
    // These need only appear somewhere in the help, so its layout and the wording of the
    // descriptions may change without touching the test.
    for (const char* option : {"--json", "--jsonl", "--recursive", "--manifest FILE", "--shard K/N", "--strict",
                               "--quiet", "--runs", "--jobs", "--version", "Exit status: 0 identical"})
      EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace velmaris::testing

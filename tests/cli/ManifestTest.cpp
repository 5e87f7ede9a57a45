// The manifest lines: sha256sum's own, md5sum's and BagIt's read, sha256sum's written as the
// real sha256sum writes them, and every line that names nothing beneath the folder refused alone.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ExternalTools.h"
#include "Manifest.h"
#include "support/WavWriter.h"

namespace velmaris::cli {
namespace {

using velmaris::testing::TempDir;

// The 64-digit digest used in nearly all cases. Some cases cut it: substr(0, 40) gives a digest of
// an unaccepted length, and "E3B0" + substr(4) gives the same digest partly in upper case, which
// works only while the value starts with e3b0.
const std::string kSha = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";

// One manifest text that must be read without a refusal. The paths are compared after decoding and
// cleaning, so they can differ from the bytes in the text: "./d//x" is expected back as "d/x".
struct Read {
  const char* what;
  ManifestForm form;
  std::string text;
  std::vector<std::string> paths;  // of the entries, in order
};

TEST(Manifest, ReadsTheNamesEachFormWrites) {
  // In the Sum form a backslash before the digest turns on unescaping for that line. With it, the
  // characters \n in the name become a newline; without it, "b\n" stays a backslash and the letter
  // n. BagIt lines decode percent codes in either letter case instead, and leave backslashes
  // alone.
  const std::vector<Read> cases = {
      {"sha256sum's text mode", ManifestForm::Sum, kSha + "  a b.wav\n", {"a b.wav"}},
      {"md5sum's binary marker", ManifestForm::Sum, kMd5 + " *dir/c.flac\n", {"dir/c.flac"}},
      {"escaped newline, CR, backslash", ManifestForm::Sum, "\\" + kSha + "  n\\nr\\rb\\\\s\n", {"n\nr\rb\\s"}},
      {"a backslash in an unescaped line", ManifestForm::Sum, kSha + "  b\\n\n", {"b\\n"}},
      {"CR LF lines, no last newline", ManifestForm::Sum, kSha + "  x\r\n" + kSha + "  y", {"x", "y"}},
      {"comments and blank lines", ManifestForm::Sum, "# made\n\n" + kSha + "  x\n", {"x"}},
      {"upper-case hex", ManifestForm::Sum, "E3B0" + kSha.substr(4) + "  x\n", {"x"}},
      {"'./' and '//' dropped", ManifestForm::Sum, kSha + "  ./d//x\n", {"d/x"}},
      {"BagIt, one space", ManifestForm::BagIt, kSha + " data/a b.wav\n", {"data/a b.wav"}},
      {"BagIt, tabs and CR LF", ManifestForm::BagIt, kSha + "\t\tdata/x\r\n", {"data/x"}},
      {"BagIt percent codes", ManifestForm::BagIt, kSha + " data/a%0Ab%0dc%25d\n", {"data/a\nb\rc%d"}},
      {"BagIt keeps a backslash", ManifestForm::BagIt, kSha + " data/a\\nb\n", {"data/a\\nb"}},
  };
  for (const Read& c : cases) {
    const ManifestContents contents = ReadManifest(c.text, c.form);
    std::vector<std::string> paths;
    for (const ManifestEntry& entry : contents.entries) paths.push_back(entry.path);
    EXPECT_EQ(paths, c.paths) << c.what;
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(contents.refused.empty()) << c.what << ": " << contents.refused.front().reason;
    // The digest length is kept once for the whole manifest, and each entry must match it: 64 for
    // kSha, 32 for kMd5.
    for (const ManifestEntry& entry : contents.entries) EXPECT_EQ(entry.digest.size(), contents.digestDigits);
  }
  // Digests come back in lower case, so they can be compared as plain strings whatever case the
  // manifest used.
  EXPECT_EQ(ReadManifest("E3B0" + kSha.substr(4) + "  x\n", ManifestForm::Sum).entries.at(0).digest, kSha);
}

// One line to be refused, without its newline, which the test adds. An empty reason marks the
// opposite: a line that looks hostile but must be accepted.
struct Refused {
  const char* what;
  ManifestForm form;
  std::string line;
  std::string reason;
};

TEST(Manifest, RefusesEachHostileLineAloneWithItsReason) {
  // The NUL is added as std::string(1, '\0') because a plain literal would end there. The escaped
  // '..' case decodes to "..\/x", whose first folder is named with two dots and a backslash, so it
  // does not climb. In BagIt, %2e is refused as a code rather than decoded, so '..' cannot be
  // hidden that way.
  const std::vector<Refused> cases = {
      {"a NUL", ManifestForm::Sum, kSha + "  a" + std::string(1, '\0') + "b", "holds a NUL byte"},
      {"a 64 KiB line", ManifestForm::Sum, kSha + "  " + std::string(65536, 'a'), "longer than 16384 bytes"},
      {"an absolute path", ManifestForm::Sum, kSha + "  /etc/passwd", "an absolute path"},
      {"'..' first", ManifestForm::Sum, kSha + "  ../x", "a path through '..'"},
      {"'..' inside", ManifestForm::Sum, kSha + "  a/../../x", "a path through '..'"},
      {"'..' escaped", ManifestForm::Sum, "\\" + kSha + "  ..\\\\/x", ""},
      {"one space, no marker", ManifestForm::Sum, kSha + " x", "not a digest line"},
      {"no name", ManifestForm::Sum, kSha + "  ", "not a digest line"},
      {"only '.'", ManifestForm::Sum, kSha + "  ./.", "names no file"},
      {"a bad escape", ManifestForm::Sum, "\\" + kSha + "  a\\tb",
       "a backslash that escapes nothing sha256sum escapes"},
      {"a lone backslash", ManifestForm::Sum, "\\" + kSha + "  a\\",
       "a backslash that escapes nothing sha256sum escapes"},
      {"sha1's length", ManifestForm::Sum, kSha.substr(0, 40) + "  x",
       "a digest of 40 hex digits, of no algorithm read"},
      {"no digest", ManifestForm::Sum, "zz  x", "not a digest line"},
      {"BagIt outside data/", ManifestForm::BagIt, kSha + " bagit.txt", "not under data/"},
      {"BagIt absolute", ManifestForm::BagIt, kSha + " /data/x", "an absolute path"},
      {"BagIt the data folder", ManifestForm::BagIt, kSha + " data/", "not under data/"},
      {"BagIt the data folder by '.'", ManifestForm::BagIt, kSha + " data/./", "not under data/"},
      {"BagIt '..'", ManifestForm::BagIt, kSha + " data/../../x", "a path through '..'"},
      {"BagIt encoded '..'", ManifestForm::BagIt, kSha + " data/%2e%2e/x",
       "a percent sign that encodes nothing BagIt encodes"},
      {"BagIt a bare percent", ManifestForm::BagIt, kSha + " data/100%",
       "a percent sign that encodes nothing BagIt encodes"},
  };
  for (const Refused& c : cases) {
    // Each hostile line between two good ones: only it is refused, on its own line number.
    const std::string good = c.form == ManifestForm::Sum ? "  good" : " data/good";
    const std::string text = kSha + good + "1\n" + c.line + "\n" + kSha + good + "2\n";
    const ManifestContents contents = ReadManifest(text, c.form);
    // The checks below expect exactly one refusal, so an accepted line is settled here by its
    // three entries.
    if (c.reason.empty()) {
      // A name of two dots and a backslash is a name like any other.
      EXPECT_EQ(contents.entries.size(), 3u) << c.what;
      continue;
    }
    // ASSERT stops the test here, since the next lines index into the list.
    ASSERT_EQ(contents.refused.size(), 1u) << c.what;
    EXPECT_EQ(contents.refused[0].line, 2u) << c.what;
    EXPECT_EQ(contents.refused[0].reason, c.reason) << c.what;
    ASSERT_EQ(contents.entries.size(), 2u) << c.what;
    EXPECT_EQ(contents.entries[1].line, 3u) << c.what;
  }
}

TEST(Manifest, RefusesAFileNamedTwiceAndADigestOfAnotherLength) {
  const ManifestContents contents =
      ReadManifest(kSha + "  a\n" + kSha + "  ./a\n" + kMd5 + "  b\n" + kSha + "  c\n", ManifestForm::Sum);
  ASSERT_EQ(contents.refused.size(), 2u);
  EXPECT_EQ(contents.refused[0].reason, "names a file that line 1 names");
  EXPECT_EQ(contents.refused[1].reason, "a digest of 32 hex digits where the others have 64");
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[1].path, "c");
  EXPECT_EQ(AlgorithmOfDigits(contents.digestDigits), "sha256");
}

// Our lines byte for byte as the real sha256sum writes them for the same names, and read back.
TEST(Manifest, WritesLinesAsSha256sumDoesAndItsCheckTakesThem) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  const std::vector<std::string> names = {"plain.wav",     "sp ace.wav",           "back\\slash.wav",
                                          "new\nline.wav", "carriage\rreturn.wav", "all \\\n\r.wav"};
  // The names are appended in the order in which our lines are built, so the two outputs can be
  // compared as whole strings.
  std::vector<std::string> argv = {"sha256sum", "--"};
  std::string ours;
  for (const std::string& name : names) {
    // Our line uses kSha for each name, so the content written here must hash to it. The temporary
    // stream closes at the end of the statement, before sha256sum opens the file.
    std::ofstream(dir.File(name), std::ios::binary) << "";
    argv.push_back(name);
    ours += SumLine(kSha, name);
  }
  // Running inside the folder makes sha256sum print the bare names, as SumLine gets them.
  const std::string command = "cd '" + dir.path().string() + "' && " + velmaris::testing::ToolCommand(argv);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string theirs;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) theirs.append(buffer, got);
  // pclose waits for the shell and returns its status, so a failed cd or an unreadable file ends
  // the test before partial output is compared.
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(ours, theirs);

  std::ofstream(dir.File("manifest-sha256.txt"), std::ios::binary) << ours;
  // Without --strict, sha256sum only warns about a malformed line and could still exit with 0.
  EXPECT_EQ(std::system(
                ("cd '" + dir.path().string() + "' && sha256sum --quiet --strict -c manifest-sha256.txt").c_str()),
            0);
  // Reading must undo the escaping that SumLine applied, giving back the names with their
  // newlines, carriage returns and backslashes.
  const ManifestContents back = ReadManifest(ours, ManifestForm::Sum);
  ASSERT_EQ(back.entries.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(back.entries[i].path, names[i]);
}

}  // namespace
}  // namespace velmaris::cli

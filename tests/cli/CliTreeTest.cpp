// Folder mode on trees (-r), manifests, JSON Lines and shards, run as a user runs them.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::string_literals;

// Two trees:
//   a.wav                  identical
//   Disc 1/take.WAV        different (2 samples); the copy is "disc 1/TAKE.wav"
//   Disc 1/deep/x.wav      identical
//   tab<TAB>\xFF.wav       identical, a name that needs escapes
//   only-master/m.wav      no copy
//   c/only-copy.wav        (copy side only) no master
//   out.wav                master is a link out of the tree, copy a plain file
//   notes.txt              not a WAV file
struct Trees {
  TempDir dir;
  fs::path masters = dir.path() / "masters";
  fs::path copies = dir.path() / "copies";

  Trees() {
    for (const auto& d : {masters / "Disc 1" / "deep", masters / "only-master", copies / "disc 1" / "deep",
                          copies / "c", dir.path() / "elsewhere"}) {
      fs::create_directories(d);
    }
    // The copy side ends up with two folders whose names differ only in case: "disc 1" with an
    // empty "Deep", and "Disc 1" with the "deep" that holds x.wav. The files of the masters'
    // single "Disc 1" thus find their copies in different folders.
    fs::rename(copies / "disc 1" / "deep", copies / "disc 1" / "Deep");
    fs::create_directories(copies / "Disc 1" / "deep");
    Noise(300, 1).WriteTo(masters / "a.wav");
    Noise(300, 1).WriteTo(copies / "a.wav");
    Noise(300, 2).WriteTo(masters / "Disc 1" / "take.WAV");
    // Two of 600 samples are 0.3333 percent; the report shows 0.334%, so it rounds up.
    WithChangedSamples(300, 2, {10, 11}).WriteTo(copies / "disc 1" / "TAKE.wav");
    Noise(300, 3).WriteTo(masters / "Disc 1" / "deep" / "x.wav");
    Noise(300, 3).WriteTo(copies / "Disc 1" / "deep" / "x.wav");
    // The tab would break the columns of the report and 0xFF is not valid UTF-8, so both have to
    // be escaped in text and in JSON. The hex escape in this literal ends at the dot.
    Noise(300, 4).WriteTo(masters / "tab\t\xFF.wav");
    Noise(300, 4).WriteTo(copies / "tab\t\xFF.wav");
    Noise(300, 5).WriteTo(masters / "only-master" / "m.wav");
    Noise(300, 6).WriteTo(copies / "c" / "only-copy.wav");
    Noise(300, 7).WriteTo(dir.path() / "elsewhere" / "out.wav");
    // The target is relative to the folder of the link, not to the working directory. It holds the
    // same samples as the copy, so following the link would show up as an identical pair.
    fs::create_symlink("../elsewhere/out.wav", masters / "out.wav");
    Noise(300, 7).WriteTo(copies / "out.wav");
    std::ofstream(masters / "notes.txt") << "x";
  }
  std::vector<std::string> Args(std::vector<std::string> options) const {
    options.push_back(masters.string());
    options.push_back(copies.string());
    return options;
  }
};

// Names are in byte order, so the capital D comes before a. A pair goes under the master's
// spelling, "Disc 1/take.WAV", and a copy without a master under its own. notes.txt takes no line
// and is in no count.
const std::string kTreeLines =
    "Disc 1/deep/x.wav\tidentical\t0\t0.000%\n"
    "Disc 1/take.WAV\tdifferent\t2\t0.334%\n"
    "a.wav\tidentical\t0\t0.000%\n"
    "c/only-copy.wav\tnot compared\t-\t-\n"
    "only-master/m.wav\tnot compared\t-\t-\n"
    "out.wav\tnot compared\t-\t-\n"
    "tab\\x09\\xFF.wav\tidentical\t0\t0.000%\n"
    "3 identical, 1 different, 3 not compared\n";

TEST(CliTrees, RecursivePairsByRelativePath) {
  Trees t;
  // One worker and four must print the same: the order of the lines must not depend on which pair
  // is done first.
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const CliRun run = RunCli(t.Args({"-r", "-j", jobs}));
    // The pairs that were not compared give 2, which wins over the 1 of the different pair.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, kTreeLines);
    const std::string m = t.masters.string();
    const std::string c = t.copies.string();
    for (const std::string& line : {
             "velmaris-cli: " + m + "/only-master/m.wav: no file of that name in " + c + "\n",
             "velmaris-cli: " + c + "/c/only-copy.wav: no file of that name in " + m + "\n",
             "velmaris-cli: " + m + "/out.wav: symbolic link to a place outside " + m + ", not followed\n",
         }) {
      EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
    }
  }
}

TEST(CliTrees, FlatModeTakesTheTopFolderOnly) {
  Trees t;
  const CliRun run = RunCli(t.Args({}));
  // Files in subfolders are not even counted here; the link is reported because it lies in the top
  // folder itself.
  EXPECT_EQ(run.out,
            "a.wav\tidentical\t0\t0.000%\n"
            "out.wav\tnot compared\t-\t-\n"
            "tab\\x09\\xFF.wav\tidentical\t0\t0.000%\n"
            "2 identical, 0 different, 1 not compared\n");
}

std::vector<json> JsonLines(const std::string& out) {
  std::vector<json> objects;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.empty());
    objects.push_back(json::parse(line));  // throws, and fails the test, on a line that is no JSON
    EXPECT_TRUE(objects.back().is_object()) << line;
  }
  // getline gives the same last line with or without its line end, so that is checked apart. Empty
  // output is allowed, as a share may hold no pair.
  EXPECT_TRUE(out.empty() || out.back() == '\n');
  return objects;
}

// The keys are the escaped names as printed, and the map sorts them by bytes, which is the order
// the --json array is checked against.
const std::map<std::string, std::string> kTreeVerdicts{
    {"Disc 1/deep/x.wav", "identical"},  {"Disc 1/take.WAV", "different"},      {"a.wav", "identical"},
    {"c/only-copy.wav", "not compared"}, {"only-master/m.wav", "not compared"}, {"out.wav", "not compared"},
    {"tab\\x09\\xFF.wav", "identical"},
};

TEST(CliTrees, JsonLinesGiveOneObjectPerPairLineByLine) {
  Trees t;
  const CliRun run = RunCli(t.Args({"-r", "--jsonl", "-j", "3"}));
  EXPECT_EQ(run.status, 2);
  std::map<std::string, std::string> verdicts;
  for (const json& j : JsonLines(run.out)) {
    const std::string name = j.at("relative_path");
    // emplace refuses a name it already holds, which catches a pair printed twice; the order of
    // the lines is left open.
    EXPECT_TRUE(verdicts.emplace(name, j.at("verdict")).second) << name << " twice";
    if (name == "Disc 1/take.WAV") {
      EXPECT_EQ(j.at("differing_samples"), 2);
      // relative_path has the master's spelling, but the path of each side keeps its own.
      EXPECT_EQ(j.at("master").at("path"), (t.masters / "Disc 1" / "take.WAV").string());
      EXPECT_EQ(j.at("copy").at("path"), (t.copies / "disc 1" / "TAKE.wav").string());
    }
    if (name == "c/only-copy.wav") {
      EXPECT_TRUE(j.at("master").at("path").is_null());
    }
    if (name == "out.wav") {
      EXPECT_EQ(j.at("problems"),
                json::array({(t.masters / "out.wav").string() + ": symbolic link to a place outside " +
                             t.masters.string() + ", not followed"}));
    }
    // The parsed string still holds a backslash and x09: the escape is part of the value, not
    // JSON's own.
    if (name == "tab\\x09\\xFF.wav") {
      EXPECT_EQ(j.at("copy").at("path"), (t.copies / "tab\\x09\\xFF.wav").string());
    }
  }
  EXPECT_EQ(verdicts, kTreeVerdicts);
}

TEST(CliTrees, JsonLinesOfOnePairIsItsObjectOnOneLine) {
  TempDir dir;
  Noise(300, 2).WriteTo(dir.path() / "m.wav");
  WithChangedSamples(300, 2, {7}).WriteTo(dir.path() / "c.wav");
  const CliRun line = RunCli({"--jsonl", dir.File("m.wav"), dir.File("c.wav")});
  const CliRun pretty = RunCli({"--json", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(line.status, 1);
  // Parsing ignores line ends, so the one-line form is checked on the raw text first.
  ASSERT_EQ(std::count(line.out.begin(), line.out.end(), '\n'), 1) << line.out;
  EXPECT_EQ(json::parse(line.out), json::parse(pretty.out));
  EXPECT_FALSE(json::parse(line.out).contains("relative_path")) << "one pair has no root to be relative to";
}

TEST(CliTrees, JsonIsOneArrayInNameOrder) {
  Trees t;
  const CliRun run = RunCli(t.Args({"-r", "--json", "-j", "3"}));
  const json j = json::parse(run.out);
  ASSERT_TRUE(j.is_array());
  std::vector<std::string> names;
  for (const json& pair : j) names.push_back(pair.at("relative_path"));
  std::vector<std::string> expected;
  for (const auto& [name, verdict] : kTreeVerdicts) expected.push_back(name);
  EXPECT_EQ(names, expected);
  // Checked as text because parsing loses indentation and key order.
  EXPECT_EQ(run.out.rfind("[\n  {\n    \"verdict\": ", 0), 0u) << run.out.substr(0, 40);
  EXPECT_TRUE(run.out.ends_with("\n  }\n]\n")) << run.out;
}

TEST(CliTrees, SharesTogetherHoldEveryPairOnce) {
  Trees t;
  for (int n : {1, 2, 3, 5}) {
    SCOPED_TRACE(n);
    // A multiset, so that a pair in two shares counts twice and fails the comparison; a set would
    // hide it.
    std::multiset<std::string> names;
    int worst = 0;
    for (int k = 1; k <= n; ++k) {
      const std::string shard = std::to_string(k) + "/" + std::to_string(n);
      const CliRun run = RunCli(t.Args({"-r", "--jsonl", "--shard", shard}));
      worst = std::max(worst, run.status);
      for (const json& j : JsonLines(run.out)) names.insert(j.at("relative_path").get<std::string>());
      // Each share's status is the worst of its own pairs.
      const CliRun text = RunCli(t.Args({"-r", "--shard", shard}));
      // The tabs around the words keep the summary line, which names all three verdicts, from
      // matching.
      const bool notCompared = text.out.find("\tnot compared\t") != std::string::npos;
      const bool different = text.out.find("\tdifferent\t") != std::string::npos;
      EXPECT_EQ(text.status, notCompared ? 2 : different ? 1 : 0) << text.out;
    }
    EXPECT_EQ(worst, 2);
    std::multiset<std::string> all;
    for (const auto& [name, verdict] : kTreeVerdicts) all.insert(name);
    EXPECT_EQ(names, all);
  }
}

TEST(CliTrees, AnEmptyShareExitsZeroWithItsCount) {
  TempDir dir;
  fs::create_directories(dir.path() / "m");
  fs::create_directories(dir.path() / "c");
  Noise(100, 1).WriteTo(dir.path() / "m" / "a.wav");
  Noise(100, 1).WriteTo(dir.path() / "c" / "a.wav");
  // One pair in two shares: one share holds it, the other is empty.
  std::set<std::string> outs;
  for (const char* shard : {"1/2", "2/2"}) {
    const CliRun run = RunCli({"--shard", shard, dir.File("m"), dir.File("c")});
    EXPECT_EQ(run.status, 0);
    // Which share gets the pair is left open: the set needs both outputs, in either order.
    outs.insert(run.out);
  }
  EXPECT_EQ(outs,
            (std::set<std::string>{"0 identical, 0 different, 0 not compared\n",
                                   "a.wav\tidentical\t0\t0.000%\n1 identical, 0 different, 0 not compared\n"}));
}

TEST(CliTrees, ManifestNamesThePairs) {
  Trees t;
  const fs::path manifest = t.dir.path() / "pairs.tsv";
  // The paths are relative to the manifest's folder. The lines also bring CRLF ends, an empty line
  // to skip, hex digits in either case and copies/a.wav used twice; the report sorts the pairs and
  // prints \xff as \xFF.
  std::ofstream(manifest, std::ios::binary) << "masters/a.wav\tcopies/a.wav\r\n"
                                               "\r\n"
                                               "masters/tab\\x09\\xff.wav\tcopies/tab\\x09\\xFF.wav\r\n"
                                               "masters/Disc 1/take.WAV\tcopies/disc 1/TAKE.wav\r\n"
                                               "masters/missing.wav\tcopies/a.wav\r\n";
  const CliRun run = RunCli({"--manifest", manifest.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out,
            "masters/Disc 1/take.WAV\tdifferent\t2\t0.334%\n"
            "masters/a.wav\tidentical\t0\t0.000%\n"
            "masters/missing.wav\tnot compared\t-\t-\n"
            "masters/tab\\x09\\xFF.wav\tidentical\t0\t0.000%\n"
            "2 identical, 1 different, 1 not compared\n");
  EXPECT_NE(run.err.find("velmaris-cli: " + (t.dir.path() / "masters" / "missing.wav").string() + ": "),
            std::string::npos)
      << run.err;

  // Opening the file again empties it. A line without a tab makes the whole manifest unusable:
  // nothing is compared and standard output stays empty.
  std::ofstream(manifest, std::ios::binary) << "masters/a.wav copies/a.wav\n";
  const CliRun bad = RunCli({"--manifest", manifest.string()});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "velmaris-cli: " + manifest.string() + ":1: not a line of the form master<TAB>copy\n");
}

// The walk holds a descriptor per level of a folder it stands in: a deep tree runs out of them.
TEST(CliTrees, RunningOutOfDescriptorsSaysWhichLimitToRaise) {
  TempDir dir;
  fs::path deep;
  for (int level = 0; level < 12; ++level) deep /= "d";
  for (const char* side : {"masters", "copies"}) {
    fs::create_directories(dir.path() / side / deep);
    Noise(300, 1).WriteTo(dir.path() / side / deep / "x.wav");
  }
  const std::vector<std::string> args{"-r", "-j", "16", (dir.path() / "masters").string(),
                                      (dir.path() / "copies").string()};
  // The run without a limit shows that the tree itself is readable, so the failure further down
  // comes from the limit alone.
  EXPECT_EQ(RunCli(args).out, (deep / "x.wav").string() +
                                  "\tidentical\t0\t0.000%\n"
                                  "1 identical, 0 different, 0 not compared\n");

  CliEnvironment limited;
  // Six descriptors, of which the standard streams take three, are too few for 12 nested folders.
  limited.ulimit = "-n 6";
  const CliRun run = RunCli(args, limited);
  EXPECT_EQ(run.status, 2);
  // The folder that could not be opened takes one line as a pair not compared; the x.wav below it
  // is not reached, so nothing is identical.
  EXPECT_NE(run.out.find("\tnot compared\t-\t-\n0 identical, 0 different, 1 not compared\n"), std::string::npos)
      << run.out;
  std::istringstream lines(run.err);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line.rfind("velmaris-cli: " + dir.path().string() + "/", 0) == 0) << line;
    EXPECT_NE(line.find(": folder cannot be read: Too many open files (raise the limit of open files, ulimit -n)"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(count, 2) << run.err;  // the same folder in both trees
}

// a.wav and copy.wav are the same; a path that only starts with "a.wav" must not be taken for it.
TEST(CliTrees, ManifestPathWithANulIsRefused) {
  TempDir dir;
  Noise(300, 1).WriteTo(dir.path() / "a.wav");
  Noise(300, 1).WriteTo(dir.path() / "copy.wav");
  const fs::path manifest = dir.path() / "pairs.tsv";
  // The s suffix keeps the full length; as a plain C string the first line would end at its NUL.
  // The other two bring the NUL in as an escape, once on each side.
  for (const std::string& line :
       {"a.wav\0.bak\tcopy.wav\n"s, "a.wav\\x00.bak\tcopy.wav\n"s, "a.wav\tcopy.wav\\x00.bak\n"s}) {
    SCOPED_TRACE(line);
    std::ofstream(manifest, std::ios::binary) << "a.wav\tcopy.wav\n" << line;
    const CliRun run = RunCli({"--manifest", manifest.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmaris-cli: " + manifest.string() + ":2: a path holds a NUL byte\n");
  }
}

// A line of 200 MB (NUL bytes of a sparse file, no line end) under a limit of 100 MB of data:
// reading it whole would run out of memory.
TEST(CliTrees, ManifestLineLongerThanTheLongestIsRefusedUnread) {
  TempDir dir;
  const fs::path manifest = dir.path() / "pairs.tsv";
  std::ofstream(manifest, std::ios::binary) << "a.wav\tb.wav\n";
  fs::resize_file(manifest, 200'000'000);
  CliEnvironment limited;
#ifndef __SANITIZE_ADDRESS__
  // Memory that grew with the line would fail under this limit; AddressSanitizer's own shadow
  // memory cannot live under it, so the sanitizer build checks the line error alone.
  limited.ulimit = "-d 100000";
#endif
  const CliRun run = RunCli({"-j", "1", "--manifest", manifest.string()}, limited);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "velmaris-cli: " + manifest.string() + ":2: longer than 65536 bytes\n");
}

// Every entry below a root: its path, type, size, modification time and, for a link, its target.
void Snapshot(const fs::path& root, const fs::path& folder, std::map<std::string, std::string>* entries) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat info {};
    // lstat looks at the link itself. stat would fail on loop.wav, which points to itself, and
    // would take "up" for a folder.
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
    // Creating or deleting an entry changes the modification time of its folder, so even a file
    // that is gone again leaves a mark on a subfolder. Access times are left out because reading
    // may change them.
    std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                        std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    if (S_ISLNK(info.st_mode)) state += " -> " + fs::read_symlink(entry.path()).string();
    (*entries)[entry.path().string().substr(root.string().size())] = state;
    // To lstat a link to a folder is no directory, so the walk ends even with "up" pointing at an
    // ancestor.
    if (S_ISDIR(info.st_mode)) Snapshot(root, entry.path(), entries);
  }
}

// Every entry below a root, links not followed: its path, type, size, modification time and,
// for a link, its target.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  Snapshot(root, root, &entries);
  return entries;
}

TEST(CliTrees, NothingIsWrittenIntoEitherTree) {
  Trees t;
  fs::create_directory_symlink("..", t.masters / "Disc 1" / "up");
  fs::create_symlink("loop.wav", t.copies / "loop.wav");
  const auto masters = Snapshot(t.masters);
  const auto copies = Snapshot(t.copies);
  for (const auto& options :
       {std::vector<std::string>{"-r"}, {"-r", "--json"}, {"-r", "--jsonl", "-j", "4"}, {}}) {
    RunCli(t.Args(options));
  }
  EXPECT_EQ(Snapshot(t.masters), masters);
  EXPECT_EQ(Snapshot(t.copies), copies);
}

TEST(CliTrees, LinksThatLoopAreListedNotFollowed) {
  Trees t;
  // From "Disc 1" the target is the masters folder itself, so following it would lead back to the
  // link without end.
  fs::create_directory_symlink("..", t.masters / "Disc 1" / "up");
  fs::create_symlink("loop.wav", t.copies / "loop.wav");
  const CliRun run = RunCli(t.Args({"-r"}));
  EXPECT_NE(run.out.find("Disc 1/up\tnot compared\t-\t-\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("loop.wav\tnot compared\t-\t-\n"), std::string::npos) << run.out;
  // The three of the plain trees plus the two links; "up" is listed although its name has no .wav
  // ending.
  EXPECT_NE(run.out.find("3 identical, 1 different, 5 not compared\n"), std::string::npos) << run.out;
  for (const std::string& line : {
           "velmaris-cli: " + (t.masters / "Disc 1" / "up").string() +
               ": symbolic link that loops, not followed\n",
           "velmaris-cli: " + (t.copies / "loop.wav").string() + ": symbolic link that loops, not followed\n",
       }) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
}

}  // namespace
}  // namespace velmaris::testing

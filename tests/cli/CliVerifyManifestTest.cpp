// --verify-manifest against manifests the real sha256sum and md5sum wrote, a BagIt bag made by
// hand and hostile manifests: each file's state, each hostile line refused alone, the exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "CliProcess.h"
#include "ExternalTools.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

namespace fs = std::filesystem;

// Names such as "sub/kept.flac" need their folder made first. An existing file is replaced, binary
// mode keeps every byte, NUL included, and the stream closes at the end of the statement, so a
// tool run next sees the whole file.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The tool's lines for `names`, run in `folder` as an archive runs it.
std::string ToolManifest(const std::string& tool, const fs::path& folder, const std::vector<std::string>& names,
                         const std::vector<std::string>& flags = {}) {
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), flags.begin(), flags.end());
  // After "--" the tool takes every word as a file name, even one that begins with a dash.
  argv.push_back("--");
  argv.insert(argv.end(), names.begin(), names.end());
  // The tool runs inside the folder, so its lines carry names relative to it, which is how they
  // are later looked up under the copy folder. With "&&" a failed cd stops the tool from hashing
  // files elsewhere.
  const std::string command = "cd " + ToolCommand({folder.string()}) + "&& " + ToolCommand(argv);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  // A failed popen skips the loop, and a read of 0 bytes ends it. Appending by count keeps
  // whatever bytes the tool wrote.
  for (std::size_t got; pipe != nullptr && (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    out.append(buffer, got);
  }
  // pclose waits for the command and returns its status, so a tool that failed on one name fails
  // the test here. EXPECT is used because ASSERT cannot return from a function that gives a value.
  EXPECT_TRUE(pipe != nullptr && ::pclose(pipe) == 0) << command;
  return out;
}

// A final line break ends the last line and starts no empty one: "a\nb\n" gives two lines, and an
// empty text gives none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    // Without a further line break, end is npos and the length is far too large; substr cuts it at
    // the end of the text.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The manifest is written while all six files are whole; only then is one changed, one removed and
// one added. The report must follow the manifest's order, with the unnamed file after it.
TEST(CliVerifyManifest, ASha256sumManifestVerifiesEachFileAndListsTheRest) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  const fs::path copies = dir.path() / "copies";
  // For a backslash or a line break in a name, sha256sum escapes the name and puts a backslash
  // before the digest. The report shows those characters as \x5C and \x0A, so each file keeps to
  // one line.
  const std::vector<std::string> names = {"sp ace.wav",    "back\\slash.wav", "new\nline.wav",
                                          "sub/kept.flac", "changed.wav",     "gone.wav"};
  // The contents include the name, so every digest differs and a mix-up of two files cannot pass
  // as verified.
  for (const std::string& name : names) Write(copies / name, "bytes of " + name);
  Write(dir.path() / "manifest-sha256.txt", ToolManifest("sha256sum", copies, names));
  Write(copies / "changed.wav", "other bytes");
  fs::remove(copies / "gone.wav");
  Write(copies / "extra.wav", "not named");

  const CliRun run = RunCli({"--verify-manifest", dir.File("manifest-sha256.txt"), copies.string()});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "sp ace.wav: verified", "back\\x5Cslash.wav: verified", "new\\x0Aline.wav: verified",
                "sub/kept.flac: verified", "changed.wav: different", "gone.wav: missing (no such file)",
                "extra.wav: not in manifest",
                "4 verified, 1 different, 1 missing, 1 not in manifest, 0 refused, 0 unreadable"}));
  EXPECT_EQ(run.err, "");

  // With the changed and the extra file gone, the folder holds just the four names of the new
  // manifest, which brings the status down to 0.
  fs::remove(copies / "changed.wav");
  fs::remove(copies / "extra.wav");
  const std::vector<std::string> kept = {"sp ace.wav", "back\\slash.wav", "new\nline.wav", "sub/kept.flac"};
  Write(dir.path() / "kept.sha256", ToolManifest("sha256sum", copies, kept));
  const CliRun verified = RunCli({"--json", "--verify-manifest", dir.File("kept.sha256"), copies.string()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  const nlohmann::json json = nlohmann::json::parse(verified.out);
  EXPECT_EQ(json["counts"]["verified"], 4);
  EXPECT_EQ(json["algorithm"], "sha256");
  EXPECT_EQ(json["kind"], "file");
  EXPECT_EQ(json["form"], "sha256sum");
  EXPECT_EQ(json["status"], 0);
}

// With --binary, md5sum marks each name with an asterisk where the second space would stand; that
// mark must not become part of the name.
TEST(CliVerifyManifest, AnMd5sumManifestInBinaryModeVerifies) {
  VELMARIS_REQUIRE_TOOL("md5sum");
  TempDir dir;
  const fs::path copies = dir.path() / "copies";
  Write(copies / "a.wav", "a");
  Write(copies / "b\\c.wav", "b");
  Write(dir.path() / "MD5SUMS", ToolManifest("md5sum", copies, {"a.wav", "b\\c.wav"}, {"--binary"}));
  const CliRun run = RunCli({"--jsonl", "--verify-manifest", dir.File("MD5SUMS"), copies.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // One line for each of the two files, then one with the counts.
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    const nlohmann::json json = nlohmann::json::parse(line);
    EXPECT_EQ(json["algorithm"], "md5");
    EXPECT_EQ(json["checked_at"], "1970-01-01T00:00:00Z");
    EXPECT_FALSE(json["version"].get<std::string>().empty());
  }
  // The text is already parsed here, so \x5C is part of the value itself and not JSON's own
  // escaping.
  EXPECT_EQ(nlohmann::json::parse(lines[1])["path"], "b\\x5Cc.wav");
  EXPECT_EQ(nlohmann::json::parse(lines[2])["counts"]["verified"], 2);
}

// A bag's lines hold one space after the digest and percent-encode the name, so the manifest is
// put together by hand from sha256sum's digests.
TEST(CliVerifyManifest, ABagItManifestIsKnownByTheBagItTextBesideIt) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  const fs::path bag = dir.path() / "bag";
  Write(bag / "bagit.txt", "BagIt-Version: 1.0\nTag-File-Character-Encoding: UTF-8\n");
  Write(bag / "bag-info.txt", "Source-Organization: test\n");
  const std::vector<std::string> names = {"data/new\nline.wav", "data/100%.wav", "data/sub/a b.flac"};
  std::string manifest;
  for (const std::string& name : names) {
    Write(bag / name, name);
    std::string encoded;
    // Only the line break and the percent sign are encoded: "data/100%.wav" becomes
    // "data/100%25.wav", while the blank in "a b.flac" stays.
    for (const char c : name) encoded += c == '\n' ? "%0A" : c == '%' ? "%25" : std::string(1, c);
    // A name with a line break makes sha256sum begin its line with a backslash, so that digest
    // starts at 1 instead of 0; it is 64 hex digits either way.
    manifest += ToolManifest("sha256sum", bag, {name}).substr(name.find('\n') == std::string::npos ? 0 : 1, 64) +
                " " + encoded + "\n";
  }
  Write(bag / "manifest-sha256.txt", manifest);
  Write(bag / "data" / "extra.wav", "not named");
  const CliRun run = RunCli({"--json", "--verify-manifest", (bag / "manifest-sha256.txt").string(), bag.string()});
  EXPECT_EQ(run.status, 0) << run.err << run.out;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["form"], "bagit");
  EXPECT_EQ(json["counts"]["verified"], 3);
  // The tag files beside data/ are the bag's own, not copies.
  EXPECT_EQ(json["counts"]["not_in_manifest"], 1);
  // Files outside the manifest come after those it names, so the extra one is last. It alone
  // leaves the status at 0.
  EXPECT_EQ(json["files"].back()["path"], "data/extra.wav");

  // The same lines without the bagit.txt are sha256sum's, whose lines take two spaces.
  fs::remove(bag / "bagit.txt");
  const CliRun plain = RunCli({"--verify-manifest", (bag / "manifest-sha256.txt").string(), bag.string()});
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.out.find("line 1: refused (not a digest line)"), std::string::npos) << plain.out;
}

// The refused lines carry the true digest of a file outside the copy folder, so following the
// absolute path, the ".." or the link would report it as verified. The good line comes last to
// show that the refusals before it do not end the run.
TEST(CliVerifyManifest, EachHostileLineIsRefusedAloneAndTheOthersChecked) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  const fs::path copies = dir.path() / "copies";
  Write(copies / "good.wav", "good");
  Write(dir.path() / "secret.wav", "secret");
  // A link's relative target is read from the link's own folder, so this one leads out of copies
  // to secret.wav.
  fs::create_symlink("../secret.wav", copies / "link.wav");
  const std::string good = ToolManifest("sha256sum", copies, {"good.wav"});
  const std::string secret = ToolManifest("sha256sum", dir.path(), {"secret.wav"}).substr(0, 64);
  // The NUL is added as a string of length 1, because a literal holding it would be cut there.
  const std::string manifest = secret + "  a" + std::string(1, '\0') + "b.wav\n" + secret + "  " +
                               std::string(65536, 'x') + "\n" + secret + "  " +
                               (dir.path() / "secret.wav").string() + "\n" + secret + "  ../secret.wav\n" +
                               secret + "  link.wav\n" + good;
  Write(dir.path() / "hostile.txt", manifest);
  const CliRun run = RunCli({"--verify-manifest", dir.File("hostile.txt"), copies.string()});
  // One refused line is enough for status 2, even though the good file was verified.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{
                "line 1: refused (holds a NUL byte)", "line 2: refused (longer than 16384 bytes)",
                "line 3: refused (an absolute path)", "line 4: refused (a path through '..')",
                "link.wav: refused (leaves the copy folder)", "good.wav: verified",
                "1 verified, 0 different, 0 missing, 0 not in manifest, 5 refused, 0 unreadable"}));
  const CliRun json = RunCli({"--json", "--verify-manifest", dir.File("hostile.txt"), copies.string()});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(nlohmann::json::parse(json.out)["files"][4]["line"], 5);
}

// A 16-bit stereo WAV whose LIST INFO chunk behind the samples names the take.
std::vector<std::uint8_t> TaggedWav(const std::vector<double>& samples, const std::string& title) {
  std::vector<std::uint8_t> bytes = FormatWav(MakeFormat(SampleType::Int, 16, 2), samples);
  // The text ends in at least one NUL and fills an even number of bytes: "Take 1" has 6 characters
  // and gets two, making 8.
  const std::string name = title + std::string(title.size() % 2 == 0 ? 2 : 1, '\0');
  std::string list = "LIST____INFOINAM";
  // The size, low byte first, counts the text and one NUL but not the padding: 7 for "Take 1".
  for (int shift = 0; shift < 32; shift += 8) list += static_cast<char>((title.size() + 1) >> shift & 0xFF);
  list += name;
  // A chunk's size leaves out its own tag and size field, 8 bytes. For "Take 1" that is 28 - 8 =
  // 20, written over the four underscores.
  const std::size_t listBody = list.size() - 8;
  for (int i = 0; i < 4; ++i)
    list[4 + static_cast<std::size_t>(i)] = static_cast<char>(listBody >> (8 * i) & 0xFF);
  bytes.insert(bytes.end(), list.begin(), list.end());
  // The RIFF size must grow to take in the added chunk; it too leaves out the first 8 bytes.
  const std::size_t riff = bytes.size() - 8;
  for (int i = 0; i < 4; ++i) bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riff >> (8 * i));
  return bytes;
}

// The retagged copy keeps its audio and not its bytes: the audio manifest verifies it, the
// whole-file one does not; a changed sample fails both.
TEST(CliVerifyManifest, ARetaggedCopyVerifiesAgainstTheAudioManifestOnly) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  const fs::path copies = dir.path() / "copies";
  fs::create_directory(copies);
  const std::vector<double> samples = {1, -2, 300, -400, 5000, -6000, 7, 8};
  WriteBytes(copies / "take.wav", TaggedWav(samples, "Take 1"));
  // Flac's form of 16-bit samples is their little-endian bytes, as the data chunk holds them.
  const std::vector<std::uint8_t> header = FormatWav(MakeFormat(SampleType::Int, 16, 2), {});
  const std::vector<std::uint8_t> whole = FormatWav(MakeFormat(SampleType::Int, 16, 2), samples);
  // A WAV without samples gives the length of the header, and what follows it in the full file is
  // the samples alone: 8 values of 2 bytes, 16 bytes. This needs both files to have the same
  // header and nothing behind the data.
  WriteBytes(dir.path() / "take.raw",
             std::vector<std::uint8_t>(whole.begin() + static_cast<long>(header.size()), whole.end()));
  const std::string audio = ToolManifest("sha256sum", dir.path(), {"take.raw"}).substr(0, 64);
  // The line looks just like one of sha256sum's; it is the manifest's name that speaks of audio.
  Write(dir.path() / "manifest-audio-sha256.txt", audio + "  take.wav\n");
  Write(dir.path() / "manifest-sha256.txt", ToolManifest("sha256sum", copies, {"take.wav"}));

  // Both manifests are complete before this. The longer title adds 8 bytes to the file and leaves
  // the samples as they were.
  WriteBytes(copies / "take.wav", TaggedWav(samples, "Take 1, edited"));
  const CliRun byAudio =
      RunCli({"--json", "--verify-manifest", dir.File("manifest-audio-sha256.txt"), copies.string()});
  EXPECT_EQ(byAudio.status, 0) << byAudio.out;
  EXPECT_EQ(nlohmann::json::parse(byAudio.out)["kind"], "audio");
  const CliRun byFile = RunCli({"--verify-manifest", dir.File("manifest-sha256.txt"), copies.string()});
  EXPECT_EQ(byFile.status, 1);
  EXPECT_EQ(Lines(byFile.out).at(0), "take.wav: different");

  std::vector<double> changed = samples;
  // Index 5 is the second channel of the third frame, going from -6000 to -5999. The title returns
  // to "Take 1", so the sample is the only change from the first file.
  changed[5] += 1;
  WriteBytes(copies / "take.wav", TaggedWav(changed, "Take 1"));
  const CliRun sample = RunCli({"--verify-manifest", dir.File("manifest-audio-sha256.txt"), copies.string()});
  EXPECT_EQ(sample.status, 1);
  EXPECT_EQ(Lines(sample.out).at(0), "take.wav: different");
}

// A manifest kept among the copies under any name is not one of them.
TEST(CliVerifyManifest, TheManifestInsideTheCopyFolderIsNotListed) {
  VELMARIS_REQUIRE_TOOL("sha256sum");
  TempDir dir;
  Write(dir.path() / "a.wav", "a");
  Write(dir.path() / "SHA256SUMS", ToolManifest("sha256sum", dir.path(), {"a.wav"}));
  const CliRun run = RunCli({"--verify-manifest", dir.File("SHA256SUMS"), dir.path().string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      Lines(run.out),
      (std::vector<std::string>{
          "a.wav: verified", "1 verified, 0 different, 0 missing, 0 not in manifest, 0 refused, 0 unreadable"}));
}

// 1800000000 seconds are 20833 days and 28800 seconds, hence 08:00 on the day expected below. An
// empty manifest has nothing to check and still ends with status 0.
TEST(CliVerifyManifest, TheCheckSaysWhenItRanAsSourceDateEpochGivesIt) {
  TempDir dir;
  fs::create_directory(dir.path() / "copies");
  Write(dir.path() / "empty.txt", "");
  CliEnvironment environment;
  environment.variables["SOURCE_DATE_EPOCH"] = "1800000000";
  const CliRun run =
      RunCli({"--json", "--verify-manifest", dir.File("empty.txt"), dir.File("copies")}, environment);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out)["checked_at"], "2027-01-15T08:00:00Z");
}

// A missing manifest gives status 2 and no report, not even a line of zero counts.
TEST(CliVerifyManifest, AManifestThatCannotBeReadIsTrouble) {
  TempDir dir;
  fs::create_directory(dir.path() / "copies");
  const CliRun run = RunCli({"--verify-manifest", dir.File("none.txt"), dir.File("copies")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("the manifest cannot be read: No such file or directory"), std::string::npos) << run.err;
  // The option takes the manifest and the folder, which leaves a.wav and b.wav as MASTER and COPY.
  // None of the three files exists, so the message about the arguments shows that they are checked
  // before anything is opened.
  const CliRun both = RunCli({"a.wav", "b.wav", "--verify-manifest", dir.File("none.txt"), dir.File("copies")});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--verify-manifest takes no MASTER, COPY or --manifest"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace velmaris::testing

// --metadata and --metadata-strict: the section after the report, the JSON, the exit status and
// folder mode's lines and count.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "support/ByteLiteral.h"
#include "support/ContainerForms.h"
#include "support/WavWriter.h"

namespace velmaris::testing {
namespace {

using nlohmann::json;
using namespace bytes;

// Each test writes small WAV files that differ in their tags, their samples or both, runs the
// command line tool on them as a process of its own, and checks its text or JSON output and mostly
// its exit status. Tagged builds nearly all the inputs on this one format chunk, mono 16-bit at
// 48000 Hz, so a pair differs only in what the test passes in. MetadataSection cuts the text
// output down to the part that is compared line by line. The verdict speaks of the samples alone,
// and metadata reaches the exit status only through the strict option.
const Bytes kFmt = Chunk("fmt ", U16(1) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16));

// The title and the extra XML vary the metadata, the sample byte varies the sound, and the artist
// stays "Band". Two files with the same sample byte therefore get the verdict identical whatever
// their tags, and the artist is a field that each such pair keeps.
Bytes Tagged(const std::string& title, std::uint8_t sample = 0x11, const std::string& extra = "") {
  // The NUL is appended as a character because a literal such as "Band\0" would end at the NUL
  // when turned into a std::string.
  Bytes info = T("INFO") + Chunk("INAM", T(title + '\0')) + Chunk("IART", T(std::string("Band") + '\0'));
  // 64 bytes are 32 frames of one 16-bit channel, both bytes of each sample being the same value.
  Bytes chunks = kFmt + Chunk("LIST", info) + Chunk("data", Fill(64, sample));
  if (!extra.empty()) chunks = chunks + Chunk("iXML", T(extra));
  return Riff(chunks);
}

// The lines from "Metadata:" on.
std::vector<std::string> MetadataSection(const std::string& out) {
  std::vector<std::string> lines;
  const std::size_t at = out.find("Metadata:\n");
  // Output without the section gives an empty list, so a caller's comparison fails with the lines
  // shown instead of throwing.
  if (at == std::string::npos) return lines;
  std::size_t from = at;
  // Everything up to the end of the output is taken, so an unexpected line after the count also
  // fails the exact comparisons.
  while (from < out.size()) {
    const std::size_t end = out.find('\n', from);
    lines.push_back(out.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

TEST(CliMetadata, TheSectionListsWhatIsNotKeptThenCountsTheKept) {
  TempDir dir;
  // The master has three fields: title, artist and the scene in its XML. Against the copy the
  // title changes and the scene is lost, which leaves the artist as the one field kept.
  WriteBytes(dir.File("m.wav"), Tagged("Song", 0x11, "<BWFXML><SCENE>1</SCENE></BWFXML>"));
  WriteBytes(dir.File("c.wav"), Tagged("Other"));
  const CliRun run = RunCli({"--metadata", dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(MetadataSection(run.out),
            (std::vector<std::string>{"Metadata:", "LIST INFO INAM: 'Song' / 'Other'",
                                      "iXML BWFXML/SCENE: '1' / (lost)", "1 field kept"}));
  // A file against itself keeps all three, and the kept fields are only counted, not listed.
  const CliRun same = RunCli({"--metadata", dir.File("m.wav"), dir.File("m.wav")});
  EXPECT_EQ(MetadataSection(same.out), (std::vector<std::string>{"Metadata:", "3 fields kept"}));
  const CliRun without = RunCli({dir.File("m.wav"), dir.File("c.wav")});
  EXPECT_EQ(without.out.find("Metadata"), std::string::npos);
}

TEST(CliMetadata, StrictFailsAPairWhoseMetadataDiffersAndKeepsTheVerdict) {
  TempDir dir;
  WriteBytes(dir.File("m.wav"), Tagged("Song"));
  WriteBytes(dir.File("same.wav"), Tagged("Song"));
  WriteBytes(dir.File("retagged.wav"), Tagged("Other"));
  WriteBytes(dir.File("changed.wav"), Tagged("Song", 0x12));
  WriteBytes(dir.File("junk.wav"), T("junk"));
  struct Case {
    const char* copy;
    std::vector<std::string> options;
    int status;
    const char* verdict;
    json same;  // null where a file's metadata was not read
  };
  // The two rows for retagged.wav differ only in the option, which alone turns status 0 into 1. In
  // changed.wav the tags match and the samples decide. The junk pair exits with 2, not 1, although
  // its metadata is not the same either.
  const std::vector<Case> cases = {
      {"same.wav", {"--metadata-strict"}, 0, "identical", true},
      {"retagged.wav", {"--metadata-strict"}, 1, "identical", false},
      {"retagged.wav", {"--metadata"}, 0, "identical", false},
      {"changed.wav", {"--metadata-strict"}, 1, "different", true},
      {"junk.wav", {"--metadata-strict"}, 2, "not compared", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.copy) + " " + c.options[0]);
    std::vector<std::string> args = c.options;
    args.push_back(dir.File("m.wav"));
    args.push_back(dir.File(c.copy));
    EXPECT_EQ(RunCli(args).status, c.status);
    // The same command runs again with JSON output, so the status is shown not to depend on the
    // output form.
    args.insert(args.begin(), "--json");
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, c.status);
    const json j = json::parse(run.out);
    EXPECT_EQ(j["verdict"], c.verdict);
    EXPECT_EQ(j["metadata"]["same"], c.same);
  }
  const json plain = json::parse(RunCli({"--json", dir.File("m.wav"), dir.File("same.wav")}).out);
  EXPECT_FALSE(plain.contains("metadata"));
}

// A copy whose form's metadata no reader here reads: its fields are unknown, so the master's are
// not listed as lost, nothing is said to match, and the strict check was not made.
TEST(CliMetadata, ACopyWhoseMetadataIsNotReadComparesNoField) {
  TempDir dir;
  // Both 16-bit stereo at 44100 Hz, as the AIFF writer makes it, the same 16 frames in each.
  const Bytes fmt = Chunk("fmt ", U16(1) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16));
  const Bytes info = T("INFO") + Chunk("INAM", T(std::string("Song") + '\0'));
  Bytes frames;
  // 32 samples with the values 1 to 32 make 16 stereo frames. No two samples are equal, so a
  // swapped or shifted one would change the verdict.
  for (int i = 0; i < 32; ++i) frames = frames + U16(static_cast<std::uint16_t>(i + 1));
  WriteBytes(dir.File("m.wav"), Riff(fmt + Chunk("LIST", info) + Chunk("data", frames)));
  Bytes bigEndian;
  // AIFF stores samples big-endian: the value 1, bytes 01 00 in the WAV file, becomes 00 01.
  for (std::size_t i = 0; i < frames.size(); i += 2) bigEndian = bigEndian + Bytes{frames[i + 1], frames[i]};
  WriteBytes(dir.File("c.aiff"), AiffFile(bigEndian, 16, 16, nullptr));
  const CliRun run = RunCli({"--metadata", dir.File("m.wav"), dir.File("c.aiff")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(MetadataSection(run.out),
            (std::vector<std::string>{"Metadata:", "Metadata fault in File 2 (metadata not read): its form",
                                      "metadata not compared"}));
  const CliRun strict = RunCli({"--json", "--metadata-strict", dir.File("m.wav"), dir.File("c.aiff")});
  // Status 2 comes from the metadata check alone, as the samples are identical. The run above with
  // the plain option exits with 0 on the same pair.
  EXPECT_EQ(strict.status, 2) << strict.err;
  const json j = json::parse(strict.out);
  EXPECT_EQ(j["verdict"], "identical");
  EXPECT_TRUE(j["metadata"]["same"].is_null());
  EXPECT_TRUE(j["metadata"]["kept"].is_null());
  EXPECT_TRUE(j["metadata"]["fields"].empty());
  std::filesystem::create_directory(dir.File("masters"));
  std::filesystem::create_directory(dir.File("copies"));
  // The two names differ in their extension and are still taken as a pair.
  std::filesystem::copy_file(dir.File("m.wav"), dir.File("masters/a.wav"));
  std::filesystem::copy_file(dir.File("c.aiff"), dir.File("copies/a.aiff"));
  const CliRun folder = RunCli({"--metadata", dir.File("masters"), dir.File("copies")});
  EXPECT_NE(folder.out.find("\tmetadata not compared\n"), std::string::npos) << folder.out;
  // A pair whose metadata was not compared does not count as one that differs.
  EXPECT_NE(folder.out.find("0 pairs whose metadata differs"), std::string::npos) << folder.out;
}

TEST(CliMetadata, JsonGivesEachFieldsStateAndBothValues) {
  TempDir dir;
  WriteBytes(dir.File("m.wav"), Tagged("Song"));
  WriteBytes(dir.File("c.wav"), Tagged("Other", 0x11, "<A/>"));
  const json j = json::parse(RunCli({"--json", "--metadata", dir.File("m.wav"), dir.File("c.wav")}).out);
  const json& m = j["metadata"];
  EXPECT_EQ(m["kept"], 1);
  // Unlike the text section, the JSON lists the kept field too: one changed, one kept and one
  // added make three.
  ASSERT_EQ(m["fields"].size(), 3u);
  EXPECT_EQ(m["fields"][0], json::parse(R"({"state": "changed", "meaning": "TITLE",
      "master": {"group": "LIST INFO", "name": "INAM", "value": "Song"},
      "copy": {"group": "LIST INFO", "name": "INAM", "value": "Other"}})"));
  // An element without text is still a field, with an empty value. A field that only one file has
  // gives null for the other side.
  EXPECT_EQ(m["fields"][2], json::parse(R"({"state": "added", "meaning": null, "master": null,
      "copy": {"group": "iXML", "name": "A", "value": ""}})"));
}

TEST(CliMetadata, MalformedXmlIsAFaultOfItsFile) {
  TempDir dir;
  WriteBytes(dir.File("m.wav"), Tagged("Song"));
  WriteBytes(dir.File("c.wav"), Tagged("Song", 0x11, "<A><B></A>"));
  const CliRun run = RunCli({"--metadata-strict", dir.File("m.wav"), dir.File("c.wav")});
  const std::vector<std::string> section = MetadataSection(run.out);
  ASSERT_EQ(section.size(), 3u) << run.out;
  // Searching backwards from position 0 can match only at the start of the line, so this tests the
  // prefix and leaves the byte position open.
  EXPECT_EQ(section[1].rfind("Metadata fault in File 2 (malformed XML): iXML at byte ", 0), 0u) << section[1];
  EXPECT_EQ(run.status, 0);  // every field kept: the fault is listed, it does not fail the pair
  // A single pair gives a single JSON line, so the whole output parses as one value.
  const json j = json::parse(RunCli({"--jsonl", "--metadata", dir.File("m.wav"), dir.File("c.wav")}).out);
  ASSERT_EQ(j["metadata"]["faults"].size(), 1u);
  EXPECT_EQ(j["metadata"]["faults"][0]["file"], 2);
  EXPECT_EQ(j["metadata"]["faults"][0]["name"], "xml_malformed");
}

TEST(CliMetadata, FolderModeMarksEachPairAndCountsThoseThatDiffer) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "m");
  std::filesystem::create_directory(dir.path() / "c");
  for (const char* name : {"a.wav", "b.wav", "c.wav"})
    WriteBytes(dir.File(std::string("m/") + name), Tagged("Song"));
  WriteBytes(dir.File("c/a.wav"), Tagged("Song"));
  WriteBytes(dir.File("c/b.wav"), Tagged("Other"));
  WriteBytes(dir.File("c/c.wav"), Tagged("Third"));
  const CliRun run = RunCli({"--metadata", dir.File("m"), dir.File("c")});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole output is compared, so the order of the pairs, the tabs and both count lines are
  // fixed here.
  EXPECT_EQ(run.out,
            "a.wav\tidentical\t0\t0.000%\tmetadata kept\n"
            "b.wav\tidentical\t0\t0.000%\tmetadata differs\n"
            "c.wav\tidentical\t0\t0.000%\tmetadata differs\n"
            "3 identical, 0 different, 0 not compared\n"
            "2 pairs whose metadata differs\n");
  const CliRun strict = RunCli({"--metadata-strict", dir.File("m"), dir.File("c")});
  // All three pairs have identical samples, so the status 1 comes from the two retagged ones.
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.out.find("3 identical, 0 different, 0 not compared\n"), std::string::npos) << strict.out;
  const CliRun lines = RunCli({"--jsonl", "--metadata-strict", dir.File("m"), dir.File("c")});
  EXPECT_EQ(lines.status, 1);
  std::size_t differ = 0;
  for (std::size_t from = 0; from < lines.out.size();) {
    const std::size_t end = lines.out.find('\n', from);
    // Each line has to be a JSON object of its own; a text count line among them would make the
    // parser throw.
    const json pair = json::parse(lines.out.substr(from, end - from));
    // get<bool> throws on null, so each pair's metadata must have been compared. The two counted
    // here are b.wav and c.wav, as in the text form.
    if (!pair["metadata"]["same"].get<bool>()) ++differ;
    from = end + 1;
  }
  EXPECT_EQ(differ, 2u);
  const CliRun plain = RunCli({dir.File("m"), dir.File("c")});
  EXPECT_EQ(plain.out.find("metadata"), std::string::npos);
}

}  // namespace
}  // namespace velmaris::testing

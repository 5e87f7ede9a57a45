// The metadata of the forms other than RIFF: tags read through TagLib from the open file, and the
// blocks and chunks we walk ourselves, over copies that flac, metaflac and wavpack write and over
// AIFF and CAF files spelled as byte literals.

#include "input/tags/FormMetadata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "cli/ExternalTools.h"
#include "input/FileLayer.h"
#include "input/decoded/InputFile.h"
#include "input/forms/OpenFileMetadata.h"
#include "metadata/CompareMetadata.h"
#include "metadata/WavMetadata.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris::forms {
namespace {

using namespace testing::bytes;
using testing::TempDir;

using metadata::FileMetadata;
using metadata::MetadataField;

// Gives the first match, or null where there is none. The pointer leads into the fields of `m`, so
// the metadata must be held in a variable that outlives it and is not changed meanwhile.
const MetadataField* Find(const FileMetadata& m, const std::string& group, const std::string& name) {
  for (const MetadataField& field : m.fields)
    if (field.group == group && field.name == name) return &field;
  return nullptr;
}

// What is not kept, a line each: "lost bext OriginatorReference: ABC123 / -".
std::vector<std::string> Differences(const FileMetadata& master, const FileMetadata& copy) {
  std::vector<std::string> lines;
  for (const metadata::ComparedField& f : metadata::CompareMetadata(master, copy).fields) {
    // Kept fields give no line, so an empty result means that nothing was lost, changed or added.
    if (f.state == metadata::FieldState::Kept) continue;
    // A lost field has no copy and an added one no master, so one of the two pointers may be null.
    // Where both exist the master's name is used: an artist changed in Vorbis comments is listed
    // as LIST INFO IART.
    const MetadataField& named = f.master ? *f.master : *f.copy;
    lines.push_back(std::string(metadata::FieldStateName(f.state)) + " " + named.group + " " + named.name + ": " +
                    (f.master ? f.master->value : "-") + " / " + (f.copy ? f.copy->value : "-"));
  }
  return lines;
}

// Read from memory in pieces of 7 bytes, so that every read of a walk meets a piece's end.
FileMetadata ReadBytes(const Bytes& bytes, Container container) {
  MemoryFiles memory(7);
  memory.Hold("memory/file", bytes.data(), bytes.size());
  InputFile file("memory/file", ReadFunction{});
  std::string reason;
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(file.Open(&reason)) << reason;
  return ReadFormMetadata(file, container);
}

// For the files that the tools write to disk; the cases spelled as bytes go through ReadBytes.
FileMetadata ReadPath(const std::string& path, Container container) {
  InputFile file(path, ReadFunction{});
  std::string reason;
  EXPECT_TRUE(file.Open(&reason)) << reason;
  return ReadFormMetadata(file, container);
}

// Reads the master through the WAV reader and not through ReadFormMetadata, so what the copies are
// compared with does not come from the call under test.
FileMetadata ReadWav(const Bytes& bytes) {
  MemoryFiles memory;
  memory.Hold("memory/master.wav", bytes.data(), bytes.size());
  WavFile file;
  std::string reason;
  EXPECT_TRUE(file.Open("memory/master.wav", &reason)) << reason;
  return metadata::ReadWavMetadata(file, bytes.size());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  // The stream is a temporary, closed at the end of the statement, so a tool started next finds
  // the whole file. Binary mode keeps the line ends inside the bytes as they are on every
  // platform.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The texts are filled to the fixed widths of a bext chunk: 8 + 248 = 256 for the description, 8 +
// 24 = 32 for the originator, 6 + 26 = 32 for its reference. Date and time follow as 10 and 8
// characters without a gap. The fixed part ends after 602 bytes and the coding history takes the
// rest, so a text of another length needs its fill changed with it.
const Bytes kBext = T("A master") + Fill(248) + T("Velmaris") + Fill(24) + T("ABC123") + Fill(26) +
                    T("2026-01-0112:00:00") + Fill(8) + U16(1) + Fill(254) + T("A=PCM\r\n");
const Bytes kIxml = T("<BWFXML><PROJECT>Tape 7</PROJECT></BWFXML>");

// A WAV master of 1000 silent stereo frames: bext, iXML and LIST INFO in front of its data, a
// vendor's chunk behind them.
Bytes Master() {
  // The zero that ends each text is part of the payload: 7 bytes for the title and 4 for the
  // artist. The fields are expected without it, as in "Tape 7".
  const Bytes info = T("INFO") + Chunk("INAM", T("Tape 7") + Fill(1)) + Chunk("IART", T("Ann") + Fill(1));
  // The numbers of fmt hang together: 2 channels of 16 bits make frames of 4 bytes, 44100 * 4 =
  // 176400 bytes a second, and 4000 bytes of data are 1000 frames. The chunk behind the data shows
  // whether a copy keeps more than the header.
  return Riff(Chunk("fmt ", U16(1) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16)) + Chunk("bext", kBext) +
              Chunk("iXML", kIxml) + Chunk("LIST", info) + Chunk("data", Fill(4000)) + Chunk("vend", T("behind")));
}

// Declared ahead of their definitions because a test of the fixture below builds an AIFF file too.
Bytes AiffChunk(const std::string& tag, const Bytes& payload);
Bytes Aiff(const Bytes& chunks);

// Every test starts from its own m.wav, and master_ is read from the same bytes in memory. The
// tests that change the master's fields do so on a copy.
class ToolCopies : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(dir_.File("m.wav"), Master()); }
  std::string Made(std::vector<std::string> argv, const std::string& out) {
    // Input and output go behind the options, so {"flac", "-s", "-f"} runs as flac -s -f m.wav -o
    // plain.flac. This suits flac and wavpack; metaflac and sox take their files differently and
    // are run directly.
    argv.insert(argv.end(), {dir_.File("m.wav"), "-o", dir_.File(out)});
    EXPECT_TRUE(testing::RunTool(argv)) << testing::ToolCommand(argv);
    return dir_.File(out);
  }
  const FileMetadata master_ = ReadWav(Master());
  TempDir dir_;
};

TEST_F(ToolCopies, FlacKeepsTheWavChunksOnlyWhenToldTo) {
  VELMARIS_REQUIRE_TOOL("flac");
  // Without this, the comparison below would also pass if both sides had come out empty.
  ASSERT_NE(Find(master_, "bext", "OriginatorReference"), nullptr);
  const FileMetadata kept =
      ReadPath(Made({"flac", "-s", "-f", "--keep-foreign-metadata"}, "kept.flac"), Container::Flac);
  EXPECT_EQ(kept, master_);
  EXPECT_TRUE(Differences(master_, kept).empty());

  const FileMetadata plain = ReadPath(Made({"flac", "-s", "-f"}, "plain.flac"), Container::Flac);
  // The encoder puts its vendor string into the comment block even where no tag is given; it must
  // not come out as a field.
  EXPECT_TRUE(plain.fields.empty());
  const std::vector<std::string> lost = Differences(master_, plain);
  // One line for each field of the master: none may be matched by accident. The two lines looked
  // up next pin the wording.
  EXPECT_EQ(lost.size(), master_.fields.size());
  EXPECT_NE(std::find(lost.begin(), lost.end(), "lost bext OriginatorReference: ABC123 / -"), lost.end());
  EXPECT_NE(std::find(lost.begin(), lost.end(), "lost iXML BWFXML/PROJECT: Tape 7 / -"), lost.end());
}

TEST_F(ToolCopies, VorbisCommentsMatchListInfoByMeaning) {
  VELMARIS_REQUIRE_TOOL("flac");
  // "artist" is given in lower case on purpose of the comparison: names of Vorbis comments ignore
  // case, and it still has to meet IART below.
  const FileMetadata copy = ReadPath(Made({"flac", "-s", "-f", "--keep-foreign-metadata", "-T", "TITLE=Tape 7",
                                           "-T", "artist=Bob", "-T", "DATE=1971"},
                                          "t.flac"),
                                     Container::Flac);
  const MetadataField* date = Find(copy, "Vorbis", "DATE");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->meaning, "DATE");
  // The stored LIST INFO and the comments hold the same tags: each file's are matched in turn.
  FileMetadata master = master_;
  // Copies, because the file holds both groups and each test of meaning needs one alone: the
  // comments on one side, LIST INFO on the other.
  FileMetadata comments = copy;
  std::erase_if(comments.fields, [](const MetadataField& f) { return f.group != "Vorbis"; });
  std::erase_if(master.fields, [](const MetadataField& f) { return f.group != "LIST INFO"; });
  // The equal title gives no line, IART and artist meet by meaning and differ, and DATE has no
  // partner in the master.
  EXPECT_EQ(Differences(master, comments),
            (std::vector<std::string>{"changed LIST INFO IART: Ann / Bob", "added Vorbis DATE: - / 1971"}));
}

TEST_F(ToolCopies, APictureIsItsTypeMimeSizeAndDigest) {
  VELMARIS_REQUIRE_TOOL("metaflac");
  const std::string copy = Made({"flac", "-s", "-f"}, "p.flac");
  // Both files are 8 + 100 = 108 bytes long and differ only in the fill, so type, MIME type and
  // size agree and the digest alone can tell them apart.
  WriteFile(dir_.File("a.png"), T("\x89PNG\r\n\x1a\n") + Fill(100, 1));
  WriteFile(dir_.File("b.png"), T("\x89PNG\r\n\x1a\n") + Fill(100, 2));
  // The specification is type, MIME type, description, resolution and file. The resolution is
  // spelled out because behind its signature the file holds no PNG header to take it from. Type 3
  // with an empty description is listed as "Front cover".
  ASSERT_TRUE(
      testing::RunTool({"metaflac", "--import-picture-from=3|image/png||1x1x24|" + dir_.File("a.png"), copy}));
  const FileMetadata first = ReadPath(copy, Container::Flac);
  // The first picture has to go before the second comes in; otherwise the file would hold both,
  // and the comparison would not be one picture against one.
  ASSERT_TRUE(testing::RunTool({"metaflac", "--remove", "--block-type=PICTURE", copy}));
  ASSERT_TRUE(
      testing::RunTool({"metaflac", "--import-picture-from=3|image/png||1x1x24|" + dir_.File("b.png"), copy}));
  const FileMetadata second = ReadPath(copy, Container::Flac);
  const MetadataField* a = Find(first, "FLAC picture", "Front cover");
  ASSERT_NE(a, nullptr);
  // The digest is left out of the comparison by cutting the value in front of it.
  EXPECT_EQ(a->value.substr(0, a->value.find(", sha256")), "image/png, 108 bytes");
  const std::vector<std::string> changed = Differences(first, second);
  ASSERT_EQ(changed.size(), 1u);
  // The 36 characters end with the first two of "image/png", so the line is checked for its state
  // and name but not for the digests.
  EXPECT_EQ(changed[0].substr(0, 36), "changed FLAC picture Front cover: im");
}

TEST_F(ToolCopies, WavPackKeepsApeTagsAndTheStoredWavChunks) {
  VELMARIS_REQUIRE_TOOL("wavpack");
  const FileMetadata copy =
      ReadPath(Made({"wavpack", "-q", "-y", "-w", "Title=Tape 7", "-w", "Year=1971"}, "c.wv"), Container::WavPack);
  // Written as "Title" and "Year", the items are expected under TITLE and DATE: the names are
  // those of the reader, not the spelling in the file.
  const MetadataField* title = Find(copy, "APEv2", "TITLE");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->value, "Tape 7");
  EXPECT_EQ(title->meaning, "TITLE");
  const MetadataField* year = Find(copy, "APEv2", "DATE");
  ASSERT_NE(year, nullptr);
  EXPECT_EQ(year->value, "1971");
  // The stored header and trailer: every chunk of the master, the vendor's behind the data too.
  FileMetadata stored = copy;
  std::erase_if(stored.fields, [](const MetadataField& f) { return f.group == "APEv2"; });
  // Equality of the whole metadata is asked for, which is more than a comparison without
  // differences.
  EXPECT_EQ(stored, master_);
}

// As the run holds a file: its open source, the form told by the first bytes, nothing opened again.
TEST_F(ToolCopies, TheOpenSourceOfAnyFormGivesItsMetadata) {
  VELMARIS_REQUIRE_TOOL("flac");
  const std::string flac = Made({"flac", "-s", "-f", "--keep-foreign-metadata", "-T", "TITLE=Tape 7"}, "o.flac");
  const Bytes aiff = Aiff(AiffChunk("NAME", T("Tape 7")));
  const Bytes wav = Master();
  struct Case {
    std::string path;
    std::size_t fields;  // of these, the first is checked
    const char* group;
  };
  MemoryFiles memory(7);
  memory.Hold("memory/a.aiff", aiff.data(), aiff.size());
  memory.Hold("memory/m.wav", wav.data(), wav.size());
  // The FLAC copy has every field of the master and its title comment on top, and the comment
  // comes first. The plain WAV is expected to give no field through this call.
  for (const Case& c : {Case{flac, master_.fields.size() + 1, "Vorbis"}, Case{"memory/a.aiff", 1, "AIFF"},
                        Case{"memory/m.wav", 0, ""}}) {
    WavFile file;
    std::string reason;
    // The open succeeds for FLAC and AIFF as well, so the form is not settled here but by the call
    // below.
    ASSERT_TRUE(file.Open(c.path, &reason)) << reason;
    const auto length = QueryFileLength(c.path, &reason);
    ASSERT_TRUE(length) << reason;
    std::unique_ptr<ByteSource> source = file.TakeSource();
    const FileMetadata read = ReadOpenFileMetadata(*source, static_cast<std::uint64_t>(*length), c.path);
    ASSERT_EQ(read.fields.size(), c.fields) << c.path;
    // front() of an empty list is undefined, and the WAV case has no fields.
    if (c.fields > 0) {
      EXPECT_EQ(read.fields.front().group + " " + read.fields.front().value, c.group + std::string(" Tape 7"));
    }
  }
}

TEST_F(ToolCopies, SoxWritesItsAiffCommentIntoComt) {
  VELMARIS_REQUIRE_TOOL("sox");
  const std::string copy = dir_.File("c.aiff");
  // The comment option belongs to the output file, so it stands between the input and the output
  // name.
  ASSERT_TRUE(testing::RunTool({"sox", dir_.File("m.wav"), "--comment", "Tape 7 notes", copy}));
  const FileMetadata metadata = ReadPath(copy, Container::Aiff);
  const MetadataField* comment = Find(metadata, "AIFF COMT", "comment 1");
  ASSERT_NE(comment, nullptr);
  // The bare text: a comment tied to a marker has its number behind it, as "odd (marker 2)" in the
  // cases below.
  EXPECT_EQ(comment->value, "Tape 7 notes");
  EXPECT_EQ(comment->meaning, "COMMENT");
}

Bytes AiffChunk(const std::string& tag, const Bytes& payload) {
  Bytes chunk = T(tag) + Be(payload.size(), 4) + payload;
  if (payload.size() % 2 == 1) chunk.push_back(0);
  return chunk;
}
Bytes Aiff(const Bytes& chunks) {
  // The chunks under test lie between COMM and SSND, so a walk has to step over one to reach them.
  // SSND holds 8 bytes of its own fields and 16 of sound.
  const Bytes all = AiffChunk("COMM", Fill(18)) + chunks + AiffChunk("SSND", Fill(8 + 16));
  return T("FORM") + Be(all.size() + 4, 4) + T("AIFF") + all;
}
// A pascal string as MARK holds it: its count, its text, a pad to an even length.
Bytes Pascal(const std::string& text) {
  // The count is a single byte, so a text may have at most 255. It takes part in the padding:
  // "start" makes 1 + 5 = 6 bytes and needs none, "in" makes 3 and gets one.
  Bytes out = Be(text.size(), 1) + T(text);
  if (out.size() % 2 == 1) out.push_back(0);
  return out;
}

// Faults are compared by number only, so their wording can change without touching the cases.
struct FieldCase {
  const char* name;
  Bytes file;
  Container container;
  std::vector<MetadataField> expected;  // in the order read
  std::size_t faults;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

Bytes CafChunk(const std::string& tag, const Bytes& payload) { return T(tag) + Be(payload.size(), 8) + payload; }
Bytes Caf(const Bytes& chunks) {
  return T("caff") + Be(0x00010000, 4) + CafChunk("desc", Fill(32)) + chunks + CafChunk("data", Fill(4 + 8));
}
// A marker: its type, its frame (a double), the id of its name in strg, SMPTE time and channel.
Bytes CafMarker(std::uint32_t type, std::uint64_t frameBits, std::uint32_t nameId) {
  // 4 + 8 + 4 + 8 + 4 = 28 bytes. The frame is passed as the bits of a double, because Be writes
  // whole numbers.
  return Be(type, 4) + Be(frameBits, 8) + Be(nameId, 4) + Fill(8) + Be(0, 4);
}
constexpr std::uint64_t k1000 = 0x408F400000000000;  // 1000.0
// The exponent 0x40A is 1034 - 1023 = 11 and the fraction 0x388 / 0x1000 is 0.220703125, so the
// value is 2048 * 1.220703125 = 2500.
constexpr std::uint64_t k2500 = 0x40A3880000000000;  // 2500.0

// clang-format off
const FieldCase kFieldCases[] = {
    {"aiff_text_chunks", Aiff(AiffChunk("NAME", T("Tape 7")) + AiffChunk("AUTH", T("Ann")) +
                              AiffChunk("(c) ", T("2026 Ann")) + AiffChunk("ANNO", T("first")) +
                              AiffChunk("ANNO", T("second"))), Container::Aiff,
     {{"AIFF", "NAME", "Tape 7", "TITLE"}, {"AIFF", "AUTH", "Ann", "ARTIST"}, {"AIFF", "(c)", "2026 Ann", "COPYRIGHT"},
      {"AIFF", "ANNO", "first", "COMMENT"}, {"AIFF", "ANNO 2", "second", ""}}, 0},
    {"aiff_markers_and_comments",
     Aiff(AiffChunk("MARK", Be(2, 2) + Be(1, 2) + Be(0, 4) + Pascal("start") + Be(2, 2) + Be(441, 4) + Pascal("in")) +
          AiffChunk("COMT", Be(1, 2) + Be(0, 4) + Be(2, 2) + Be(3, 2) + T("odd") + Fill(1))), Container::Aifc,
     {{"AIFF MARK", "marker 1", "frame 0 'start'", ""}, {"AIFF MARK", "marker 2", "frame 441 'in'", ""},
      {"AIFF COMT", "comment 1", "odd (marker 2)", "COMMENT"}}, 0},
    {"aiff_marker_count_past_its_chunk", Aiff(AiffChunk("MARK", Be(9, 2) + Be(1, 2) + Be(0, 4) + Pascal("a"))),
     Container::Aiff, {{"AIFF MARK", "marker 1", "frame 0 'a'", ""}}, 1},
    // A marker's name fills an even count with its count byte; the chunk may end without the pad.
    {"aiff_marker_without_its_pad_byte", Aiff(AiffChunk("MARK", Be(2, 2) + Be(1, 2) + Be(0, 4) + Be(2, 1) + T("ab"))),
     Container::Aiff, {{"AIFF MARK", "marker 1", "frame 0 'ab'", ""}}, 1},
    {"aiff_comment_without_its_pad_byte", Aiff(AiffChunk("COMT", Be(2, 2) + Be(0, 4) + Be(0, 2) + Be(3, 2) + T("odd"))),
     Container::Aiff, {{"AIFF COMT", "comment 1", "odd", "COMMENT"}}, 1},
    // An empty chunk's payload has no first byte: its text is read from no pointer at all.
    {"aiff_empty_name", Aiff(AiffChunk("NAME", {}) + AiffChunk("AUTH", T("Ann"))), Container::Aiff,
     {{"AIFF", "NAME", "", "TITLE"}, {"AIFF", "AUTH", "Ann", "ARTIST"}}, 0},
    {"aiff_chunk_past_the_end", T("FORM") + Be(30, 4) + T("AIFF") + T("NAME") + Be(1000, 4) + T("Tape"),
     Container::Aiff, {}, 1},
    {"caf_info_by_meaning", Caf(CafChunk("info", Be(3, 4) + T("title") + Fill(1) + T("Tape 7") + Fill(1) +
                                         T("year") + Fill(1) + T("1971") + Fill(1) + T("mood") + Fill(1) + T("calm") + Fill(1))),
     Container::Caf,
     {{"CAF info", "title", "Tape 7", "TITLE"}, {"CAF info", "year", "1971", "DATE"}, {"CAF info", "mood", "calm", ""}}, 0},
    // Every field has a name, even a value stored under an empty key.
    {"caf_info_without_a_key", Caf(CafChunk("info", Be(1, 4) + Fill(1) + T("x") + Fill(1))), Container::Caf,
     {{"CAF info", "(no key)", "x", ""}}, 0},
    {"caf_markers_and_regions_named_by_strg",
     Caf(CafChunk("strg", Be(2, 4) + Be(1, 4) + Be(0, 8) + Be(2, 4) + Be(6, 8) + T("intro") + Fill(1) + T("out") + Fill(1)) +
         CafChunk("mark", Be(0, 4) + Be(1, 4) + CafMarker(0x63756520, k1000, 1)) +
         CafChunk("regn", Be(0, 4) + Be(1, 4) + Be(7, 4) + Be(0, 4) + Be(2, 4) + CafMarker(1, k1000, 1) +
                          CafMarker(2, k2500, 2))), Container::Caf,
     {{"CAF strg", "1", "intro", ""}, {"CAF strg", "2", "out", ""},
      {"CAF mark", "marker 1", "type 1668637984 at frame 1000 'intro'", ""},
      {"CAF regn", "region 7", "type 1 at frame 1000 'intro'; type 2 at frame 2500 'out'", ""}}, 0},
    {"caf_region_markers_past_its_chunk",
     Caf(CafChunk("regn", Be(0, 4) + Be(1, 4) + Be(7, 4) + Be(0, 4) + Be(0x7FFFFFFF, 4) + CafMarker(1, k1000, 1))),
     Container::Caf, {}, 1},
};
// clang-format on

class FormFieldsRead : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FormFieldsRead, ListsEachFieldWithItsMeaning) {
  const FieldCase& c = GetParam();
  const FileMetadata metadata = ReadBytes(c.file, c.container);
  // Fatal, since the loop below indexes both lists by the length of the expected one.
  ASSERT_EQ(metadata.fields.size(), c.expected.size());
  for (std::size_t i = 0; i < c.expected.size(); ++i) {
    const MetadataField& got = metadata.fields[i];
    const MetadataField& e = c.expected[i];
    // Joined to one string, so a failure shows the whole field at once.
    EXPECT_EQ(got.group + "|" + got.name + "|" + got.value + "|" + got.meaning,
              e.group + "|" + e.name + "|" + e.value + "|" + e.meaning);
  }
  // A fault does not discard what was read in front of it: a MARK that declares 9 markers and
  // holds one gives that marker and one fault. A region that declares 0x7FFFFFFF markers over a
  // single one gives no field at all, only the fault.
  EXPECT_EQ(metadata.faults.size(), c.faults);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormFieldsRead, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace velmaris::forms

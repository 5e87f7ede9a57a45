/*
 * Builds small WAV files in memory, reads their metadata through ReadWavMetadata and mostly checks
 * what CompareMetadata says of two of them. The Wav struct gives a file with a chunk of each
 * tested kind, and a test alters one member to get a copy that differs in one place. Differences
 * leaves out kept fields, so an expected list also states that nothing else changed. Other tests
 * cover wrong sizes, chunks too large to take apart and control bytes.
 */
#include "metadata/WavMetadata.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/FileLayer.h"
#include "metadata/CompareMetadata.h"
#include "support/ByteLiteral.h"

namespace velmaris::metadata {
namespace {

using namespace velmaris::testing::bytes;
using namespace std::string_literals;

// The file is in force under its name only while this function runs, so repeated calls can use the
// same name. EXPECT_TRUE is used because the ASSERT macros return without a value and do not
// compile in a function that returns one.
FileMetadata MetadataOf(const Bytes& bytes) {
  MemoryFiles files;
  files.Hold("m.wav", bytes.data(), bytes.size());
  WavFile file;
  std::string reason;
  EXPECT_TRUE(file.Open("m.wav", &reason)) << reason;
  return ReadWavMetadata(file, bytes.size());
}

// The lines of the fields that are not kept: "state group name: master / copy".
std::vector<std::string> Differences(const Bytes& master, const Bytes& copy) {
  std::vector<std::string> lines;
  for (const ComparedField& f : CompareMetadata(MetadataOf(master), MetadataOf(copy)).fields) {
    if (f.state == FieldState::Kept) continue;
    // A compared field has at least one side. When both are there, the master's group and name
    // label the line.
    const MetadataField& named = f.master ? *f.master : *f.copy;
    lines.push_back(std::string(FieldStateName(f.state)) + " " + named.group + " " + named.name + ": " +
                    (f.master ? f.master->value : "-") + " / " + (f.copy ? f.copy->value : "-"));
  }
  return lines;
}

std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// Pads with zeros to a fixed field width; a text longer than size is cut to it.
Bytes Text(const std::string& text, std::size_t size) {
  Bytes out = T(text);
  out.resize(size, 0);
  return out;
}

// The defaults describe the master. Tests change one member at a time, and expected lines quote
// these values, so a new default means new expectations.
struct Wav {
  std::string reference = "ABC123";
  std::string history = "A=PCM,F=48000\r\nA=PCM,F=44100\r\n";
  std::string ixml = "<BWFXML><PROJECT>P1</PROJECT><SCENE>12</SCENE></BWFXML>";
  std::string axml = "<ebuCoreMain><title>T</title></ebuCoreMain>";
  std::string title = "Song";
  std::uint32_t cueOffset = 4410;
  std::string chna = "chna-1";

  Bytes Bext() const {
    // The parts before the history add up to 602 bytes, and a width changed here would shift all
    // that follows. The loudness words are signed hundredths: 0xF9C0 is -1600, read as -16.00, and
    // 0xFF9C is -100, read as -1.00. The time reference is written as low half, then high half.
    return Text("take", 256) + Text("desk", 32) + Text(reference, 32) + T("2026-01-01") + T("10:00:00") +
           U32(48000) + U32(0) + U16(2) + Fill(64, 0xAB) + U16(0xF9C0) + U16(500) + U16(0xFF9C) + U16(0) + U16(0) +
           Fill(180) + T(history);
  }
  // The tag texts carry a closing NUL, which the values read back do not show. "Band" must be a
  // std::string here, as adding '\0' to a plain literal would only move a pointer by zero.
  Bytes Info() const { return T("INFO") + Chunk("INAM", T(title + '\0')) + Chunk("IART", T("Band"s + '\0')); }
  // A count of one, then the point itself: its id, position, chunk name, chunk start, block start
  // and offset.
  Bytes Cue() const { return U32(1) + U32(1) + U32(0) + T("data") + U32(0) + U32(0) + U32(cueOffset); }
  Bytes Bytes_() const {
    // Mono at 16 bits is 2 bytes a frame, hence 48000 * 2 = 96000 bytes a second.
    const Bytes fmt = U16(1) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16);
    return Riff(Chunk("fmt ", fmt) + Chunk("bext", Bext()) + Chunk("iXML", T(ixml)) + Chunk("axml", T(axml)) +
                Chunk("LIST", Info()) + Chunk("cue ", Cue()) + Chunk("chna", T(chna)) + Chunk("data", Fill(8)));
  }
};

TEST(WavMetadata, EachChunkChangedOneFieldAtATime) {
  const Bytes master = Wav{}.Bytes_();
  struct Case {
    const char* what;
    Wav copy;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  Wav w;
  w.reference = "XYZ";
  cases.push_back({"bext field", w, {"changed bext OriginatorReference: ABC123 / XYZ"}});
  // Back to the defaults before each change; otherwise the previous case's difference would show
  // in this one as well.
  w = {};
  w.history = "A=PCM,F=48000\r\n";
  // The history is split into numbered lines, so dropping the second loses field 2 and leaves
  // field 1 kept.
  cases.push_back({"coding history line", w, {"lost bext CodingHistory 2: A=PCM,F=44100 / -"}});
  w = {};
  w.ixml = "<BWFXML><PROJECT>P1</PROJECT><SCENE>13</SCENE></BWFXML>";
  cases.push_back({"iXML element", w, {"changed iXML BWFXML/SCENE: 12 / 13"}});
  w = {};
  w.axml = "<ebuCoreMain><title>U</title></ebuCoreMain>";
  cases.push_back({"axml element", w, {"changed axml ebuCoreMain/title: T / U"}});
  w = {};
  w.title = "Other";
  cases.push_back({"LIST tag", w, {"changed LIST INFO INAM: Song / Other"}});
  w = {};
  // A cue point is one field with all its numbers in the value, so a change of the offset alone
  // shows both points in full.
  w.cueOffset = 4411;
  cases.push_back({"cue point",
                   w,
                   {"changed cue point 1: position 0, chunk data, start 0, block 0, offset 4410 / position 0, "
                    "chunk data, start 0, block 0, offset 4411"}});
  for (const Case& c : cases) EXPECT_EQ(Differences(master, c.copy.Bytes_()), c.lines) << c.what;
}

TEST(WavMetadata, AChunkOfAnotherKindIsComparedByItsDigest) {
  Wav copy;
  copy.chna = "chna-2";
  const std::vector<std::string> lines = Differences(Wav{}.Bytes_(), copy.Bytes_());
  ASSERT_EQ(lines.size(), 1u);
  // A find at position 0 by rfind means "starts with". The digests themselves are not pinned, only
  // their form and the size of 6 bytes.
  EXPECT_EQ(lines[0].rfind("changed chunk chna: xxh128 ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(", 6 bytes / xxh128 "), std::string::npos) << lines[0];
}

TEST(WavMetadata, TheSameFileKeepsEveryFieldAndBextIsReadWhole) {
  const FileMetadata m = MetadataOf(Wav{}.Bytes_());
  const MetadataComparison same = CompareMetadata(m, m);
  EXPECT_TRUE(same.Same());
  std::vector<std::string> bext;
  for (const MetadataField& f : m.fields) {
    if (f.group == group::kBext) bext.push_back(f.name + "=" + f.value);
  }
  // The list pins the order of the fields as well as their values. The 64 UMID bytes of 0xAB
  // become 128 hex digits.
  EXPECT_EQ(bext, (std::vector<std::string>{"Description=take", "Originator=desk", "OriginatorReference=ABC123",
                                            "OriginationDate=2026-01-01", "OriginationTime=10:00:00",
                                            "TimeReference=48000", "Version=2", "UMID=" + Repeated("ab", 64),
                                            "LoudnessValue=-16.00", "LoudnessRange=5.00", "MaxTruePeakLevel=-1.00",
                                            "MaxMomentaryLoudness=0.00", "MaxShortTermLoudness=0.00",
                                            "CodingHistory 1=A=PCM,F=48000", "CodingHistory 2=A=PCM,F=44100"}));
}

TEST(WavMetadata, LostAndAddedChunks) {
  const Bytes fmt = U16(1) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16);
  const Bytes bare = Riff(Chunk("fmt ", fmt) + Chunk("data", Fill(8)));
  // Here LIST comes after data, so the reader has to go on past the samples to find it.
  const Bytes tagged = Riff(Chunk("fmt ", fmt) + Chunk("data", Fill(8)) + Chunk("LIST", Wav{}.Info()));
  EXPECT_EQ(Differences(tagged, bare),
            (std::vector<std::string>{"lost LIST INFO INAM: Song / -", "lost LIST INFO IART: Band / -"}));
  EXPECT_EQ(Differences(bare, tagged),
            (std::vector<std::string>{"added LIST INFO INAM: - / Song", "added LIST INFO IART: - / Band"}));
}

TEST(WavMetadata, ExtensibleFmtGivesItsChannelMaskAndSubFormat) {
  const Bytes guid = T("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"s);
  const auto file = [&](std::uint32_t mask) {
    // The extension size of 22 covers the 2 bytes of valid bits, 4 of mask and 16 of GUID.
    const Bytes fmt =
        U16(0xFFFE) + U16(2) + U32(48000) + U32(192000) + U16(4) + U16(16) + U16(22) + U16(16) + U32(mask) + guid;
    return Riff(Chunk("fmt ", fmt) + Chunk("data", Fill(8)));
  };
  EXPECT_EQ(Differences(file(3), file(0x30)),
            (std::vector<std::string>{"changed fmt ChannelMask: 0x00000003 / 0x00000030"}));
  const FileMetadata m = MetadataOf(file(3));
  // Mask and sub-format are the only fields; the rest of fmt gives none. The GUID is shown as hex
  // in the order its bytes are stored.
  ASSERT_EQ(m.fields.size(), 2u);
  EXPECT_EQ(m.fields[1].value, "0100000000001000800000aa00389b71");
}

TEST(WavMetadata, AHugeDeclaredSizeReadsOnlyWhatTheFileHolds) {
  const Bytes fmt = U16(1) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16);
  // The iXML chunk is written by hand so that its size can be false: 0xFFFFFFF0 is 4294967280
  // bytes, while 25 follow. The reader reports the fault and still takes the element from the
  // bytes that are there.
  const Bytes file = Riff(Chunk("fmt ", fmt) + Chunk("data", Fill(8)) + T("iXML") + U32(0xFFFFFFF0) +
                          T("<BWFXML><A>1</A></BWFXML>"));
  const FileMetadata m = MetadataOf(file);
  ASSERT_EQ(m.faults.size(), 1u);
  EXPECT_EQ(m.faults[0].name, "chunk_past_end");
  EXPECT_EQ(m.faults[0].value, "iXML: 4294967280 bytes");
  ASSERT_EQ(m.fields.size(), 1u);
  EXPECT_EQ(m.fields[0].name, "BWFXML/A");
}

TEST(WavMetadata, AChunkOverTheCapIsComparedByItsDigestAndSaysSo) {
  const Bytes fmt = U16(1) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16);
  // The tags add 7 bytes to a filling of kFieldChunkBytes, just enough to pass the cap. The XML is
  // well formed, so it is the size alone that leaves a digest in place of its elements.
  Bytes xml = T("<A>") + Fill(kFieldChunkBytes, ' ') + T("</A>");
  const FileMetadata m = MetadataOf(Riff(Chunk("fmt ", fmt) + Chunk("iXML", xml) + Chunk("data", Fill(8))));
  ASSERT_EQ(m.faults.size(), 1u);
  EXPECT_EQ(m.faults[0].name, "chunk_capped");
  EXPECT_EQ(m.faults[0].value, "iXML: " + std::to_string(xml.size()) + " bytes");
  ASSERT_EQ(m.fields.size(), 1u);
  EXPECT_EQ(m.fields[0].group, group::kChunk);
  EXPECT_EQ(m.fields[0].value.rfind("xxh128 ", 0), 0u);
}

TEST(WavMetadata, RawBytesOfAFileReachNoField) {
  Wav w;
  w.reference = "\x1b]0;x\x07";
  w.title =
      "a\x9b"
      "2J";
  for (const MetadataField& f : MetadataOf(w.Bytes_()).fields) {
    // All four bytes looked for are in the file: ESC and BEL in the reference, CR and LF in the
    // default coding history.
    for (const char c : f.name + f.value)
      EXPECT_FALSE(c == '\x1b' || c == '\x07' || c == '\r' || c == '\n') << f.name;
  }
}

}  // namespace
}  // namespace velmaris::metadata

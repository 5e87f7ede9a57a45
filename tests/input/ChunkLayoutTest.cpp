/*
 * Builds WAV files byte by byte, reads their layout and compares the record field by field with
 * what each case expects. Most tests put cases in a table: the bytes go through ReadLayout into a
 * temporary file, ReadChunkLayout walks it, and Check compares the result with an Expect that
 * names just the fields differing from a plain 16-bit stereo file. Tests that need more than the
 * record, such as the number of bytes read, open the file themselves. The last part needs no file:
 * it edits a fixed 44-byte header in memory and asks whether it counts as canonical and which
 * layout it yields.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/FileLayer.h"
#include "input/riff/CanonicalLayout.h"
#include "input/riff/ChunkLayout.h"
#include "support/ByteLiteral.h"
#include "support/WavWriter.h"

namespace velmaris {
namespace {

using testing::TempDir;
using testing::WriteBytes;
using namespace testing::bytes;
using namespace std::string_literals;

// The 32-bit size that says the true size is not given in this field: a streaming header has
// nothing better, an RF64 file holds the value in its ds64 chunk. It is held in 64 bits because it
// is also compared with declaredDataBytes, where it must stay 4294967295 and not turn into -1.
constexpr std::uint64_t kNone = 0xFFFFFFFF;

// The 16 bytes of a plain fmt payload, block alignment and byte rate worked out.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  // Multiplied before it is divided, so two channels of 4 bits give 1 byte and not 0. Samples are
  // not rounded up to whole bytes: 2 channels of 12 bits give 3, not 4, so cases with padded
  // samples write their fmt fields out by hand.
  const std::uint32_t align = channels * bits / 8u;
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}

// The sub-format GUID as stored: its first two bytes hold the format tag, here 1, the other
// fourteen are shared with the float one. The s suffix matters, because a bare literal turned into
// a string would end at the first zero byte.
const Bytes kGuidPcm = T("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"s);
const Bytes kGuidFloat = T("\x03\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"s);

// The 40 bytes of a WAVE_FORMAT_EXTENSIBLE payload.
Bytes Extensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t container, std::uint16_t valid,
                 std::uint32_t mask, const Bytes& guid) {
  // The extension counts 22 bytes: 2 for the valid bits, 4 for the channel mask, 16 for the GUID.
  // With the 16 plain bytes and the 2 of the count itself that makes 40. Block alignment follows
  // the container, so 20 valid bits in 24 still take 3 bytes per channel.
  return Fmt(0xFFFE, channels, rate, container) + U16(22) + U16(valid) + U32(mask) + guid;
}

// Block alignment 4 and byte rate 176400; with kFrames2 behind it this is the file that the
// defaults of Expect describe.
const Bytes kPcm16 = Fmt(1, 2, 44100, 16);
const Bytes kFrames2 = T("\x01\x00\x02\x00\x03\x00\x04\x00"s);  // two 16-bit stereo frames

// What a layout record should hold. The defaults fit the canonical 52-byte file, so a case names
// its differences alone. The cases use designated initializers, which C++ accepts in declaration
// order only: moving a field here breaks every case that names it out of turn.
struct Expect {
  // Compared as a whole list, so the order of the faults counts as well as their text. A fault
  // without a value of its own shows "-" there.
  std::vector<std::string> faults = {};  // "name (text): value"
  SampleType type = SampleType::Int;
  int containerBits = 16;
  int validBits = 16;
  int channels = 2;
  std::uint32_t sampleRate = 44100;
  std::uint16_t formatTag = 1;
  std::uint32_t channelMask = 0;
  // 44 is 12 bytes of RIFF form, 8 + 16 of fmt and 8 of the data chunk's header.
  std::uint64_t dataOffset = 44;
  std::uint64_t dataBytes = 8;
  // The size as the file states it, kept even where dataBytes differs: a chunk that declares 100
  // bytes with 8 present gives 100 here and 8 in dataBytes.
  std::uint64_t declaredDataBytes = 8;
  // Set where the stated size is only a placeholder and the data are taken to reach the end of the
  // file. A stated size that is too large sets dataTruncated instead, never both in these cases.
  bool dataSizeInferred = false;
  bool dataTruncated = false;
  std::vector<std::string> chunks = {"fmt ", "data"};
  // File offset of the first byte that belongs to no complete chunk or known tag; it stays 0, like
  // tailBytes, when there is no such tail.
  std::uint64_t tailOffset = 0;
  std::uint64_t tailBytes = 0;
  // Check does not look at this one; the RF64 test compares it itself. It is expected only where a
  // usable ds64 was found, so an RF64 file without one leaves it false.
  bool rf64 = false;
};

struct Case {
  const char* name;
  Bytes file;
  Expect expect;
};

// The faults that rule out a comparison. Check holds each reported fault against this set in both
// directions, so a fault name not entered here, such as pad_missing, riff_size or data_truncated,
// is required not to block.
const std::set<std::string> kBlocking = {"riff_missing",     "wave_missing", "fmt_missing",
                                         "data_missing",     "ds64_missing", "format_unknown",
                                         "fmt_inconsistent", "not_pcm",      "lossy"};

// Writes the bytes to a file of its own and walks it. The record is returned by value, since file
// and directory are gone afterwards; the WavFile is declared after the directory and so is
// destroyed before it. Opening is checked with EXPECT because gtest's ASSERT macros work only in
// functions that return void.
DataLayout ReadLayout(const Bytes& bytes) {
  TempDir dir;
  WriteBytes(dir.File("a.wav"), bytes);
  WavFile file;
  EXPECT_TRUE(file.Open(dir.File("a.wav"), nullptr));
  return ReadChunkLayout(file, bytes.size());
}

// Reads the case's file once and compares the record with its Expect. Whether the format should be
// usable is not stated by the case but worked out from the faults: usable exactly when none of
// them blocks. The container and the MD5 chunk are left to the tests that deal with them.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  const DataLayout layout = ReadLayout(c.file);
  const Expect& e = c.expect;
  std::vector<std::string> faults;
  bool blocked = false;
  for (const LayoutFault& f : layout.faults) {
    faults.push_back(f.name + " (" + f.text + "): " + f.value);
    // An equality and not an implication: a listed name that fails to block is as much an error as
    // an unlisted one that does.
    EXPECT_EQ(f.blocksComparison, kBlocking.count(f.name) == 1) << f.name;
    blocked = blocked || f.blocksComparison;
  }
  EXPECT_EQ(faults, e.faults);
  EXPECT_EQ(layout.formatUsable, !blocked);
  EXPECT_EQ(layout.reading, LayoutReading::Chunks);
  EXPECT_EQ(layout.format.type, e.type);
  EXPECT_EQ(layout.format.containerBits, e.containerBits);
  EXPECT_EQ(layout.format.validBits, e.validBits);
  EXPECT_EQ(layout.format.channels, e.channels);
  EXPECT_EQ(layout.format.sampleRate, e.sampleRate);
  EXPECT_EQ(layout.format.formatTag, e.formatTag);
  EXPECT_EQ(layout.format.channelMask, e.channelMask);
  EXPECT_EQ(layout.dataOffset, e.dataOffset);
  EXPECT_EQ(layout.dataBytes, e.dataBytes);
  EXPECT_EQ(layout.declaredDataBytes, e.declaredDataBytes);
  EXPECT_EQ(layout.dataSizeInferred, e.dataSizeInferred);
  EXPECT_EQ(layout.dataTruncated, e.dataTruncated);
  EXPECT_EQ(layout.chunks, e.chunks);
  EXPECT_EQ(layout.unparsedTailOffset, e.tailOffset);
  EXPECT_EQ(layout.unparsedTailBytes, e.tailBytes);
  // Holds whatever sizes the file declares, so a reader that trusts offset and length stays inside
  // the file. For the empty file it reads 0 + 0 <= 0.
  EXPECT_LE(layout.dataOffset + layout.dataBytes, c.file.size());
}

// Offsets follow from the chunk sizes. A 3-byte note chunk at 36 ends at 47: with its pad byte the
// data header starts at 48 and the data at 56, without it at 47 and 55. In the ambiguous case the
// size 32 is 0x20, a space, so one byte later "ata " reads as a valid id; the place directly
// behind the chunk has to win. A chunk running past the end is both listed by name and counted as
// tail, from its header at 52.
TEST(ChunkLayout, ChunksAroundTheDataAreListedInTheirOrderAndStrayBytesAreTheTail) {
  // clang-format off
  const Case cases[] = {
      {"canonical",
       Cat({T("RIFF"), U32(44), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2}),
       {}},
      {"LIST between fmt and data, as ffmpeg writes it",
       Cat({T("RIFF"), U32(78), T("WAVE"),                                      //
            T("fmt "), U32(16), kPcm16,                                         //
            T("LIST"), U32(26), T("INFO"), T("ISFT"), U32(14), T("Lavf58.76.100"), Fill(1),  //
            T("data"), U32(8), kFrames2}),
       {.dataOffset = 78, .chunks = {"fmt ", "LIST", "data"}}},
      {"bext before fmt",
       Cat({T("RIFF"), U32(654), T("WAVE"),  //
            T("bext"), U32(602), Fill(602, 'b'),  //
            T("fmt "), U32(16), kPcm16,      //
            T("data"), U32(8), kFrames2}),
       {.dataOffset = 654, .chunks = {"bext", "fmt ", "data"}}},
      {"JUNK before fmt",
       Cat({T("RIFF"), U32(80), T("WAVE"),  //
            T("JUNK"), U32(28), Fill(28),   //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2}),
       {.dataOffset = 80, .chunks = {"JUNK", "fmt ", "data"}}},
      {"odd chunk with its pad byte",
       Cat({T("RIFF"), U32(56), T("WAVE"),    //
            T("fmt "), U32(16), kPcm16,       //
            T("note"), U32(3), T("abc"), Fill(1),  // pad
            T("data"), U32(8), kFrames2}),
       {.dataOffset = 56, .chunks = {"fmt ", "note", "data"}}},
      {"odd chunk without its pad byte",
       Cat({T("RIFF"), U32(55), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("note"), U32(3), T("abc"),    // no pad
            T("data"), U32(8), kFrames2}),
       {.faults = {"pad_missing (pad byte missing): note"}, .dataOffset = 55, .chunks = {"fmt ", "note", "data"}}},
      {"missing pad byte before an empty chunk",
       Cat({T("RIFF"), U32(55), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("note"), U32(3), T("abc"),    // no pad
            T("JUNK"), U32(0),              //
            T("data"), U32(0)}),
       {.faults = {"pad_missing (pad byte missing): note"},
        .dataOffset = 63,
        .dataBytes = 0,
        .declaredDataBytes = 0,
        .chunks = {"fmt ", "note", "JUNK", "data"}}},
      {"missing pad byte where the bytes one later also read as a chunk header",
       // At the pad's place stand "ata " and a size of 0 made of the data size's high bytes.
       Cat({T("RIFF"), U32(79), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("note"), U32(3), T("abc"),    // no pad
            T("data"), U32(32), Fill(32)}),
       {.faults = {"pad_missing (pad byte missing): note"},
        .dataOffset = 55,
        .dataBytes = 32,
        .declaredDataBytes = 32,
        .chunks = {"fmt ", "note", "data"}}},
      {"fact and PEAK around float data, as sox writes them",
       Cat({T("RIFF"), U32(90), T("WAVE"),                     //
            T("fmt "), U32(18), Fmt(3, 2, 48000, 32), U16(0),  //
            T("fact"), U32(4), U32(1),                         //
            T("PEAK"), U32(24), U32(1), U32(0), Fill(16),      //
            T("data"), U32(8), Fill(8)}),
       {.type = SampleType::Float,
        .containerBits = 32,
        .validBits = 32,
        .sampleRate = 48000,
        .formatTag = 3,
        .dataOffset = 90,
        .chunks = {"fmt ", "fact", "PEAK", "data"}}},
      {"a chunk after the data",
       Cat({T("RIFF"), U32(56), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2,    //
            T("LIST"), U32(4), T("INFO")}),
       {.chunks = {"fmt ", "data", "LIST"}}},
      {"garbage after the data",
       Cat({T("RIFF"), U32(49), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2,    //
            T("\x01\x02\x03\x04\x05"s)}),
       {.tailOffset = 52, .tailBytes = 5}},
      {"a chunk after the data that runs past the end",
       Cat({T("RIFF"), U32(144), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,      //
            T("data"), U32(8), kFrames2,     //
            T("LIST"), U32(100), T("INFO")}),
       {.faults = {"riff_size (file length): 144", "chunk_past_end (chunk past end): LIST"},
        .chunks = {"fmt ", "data", "LIST"},
        .tailOffset = 52,
        .tailBytes = 12}},
      {"a well-formed chunk after the data, then a stray byte",
       Cat({T("RIFF"), U32(57), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2,    //
            T("LIST"), U32(4), T("INFO"),   //
            Fill(1)}),
       {.chunks = {"fmt ", "data", "LIST"}, .tailOffset = 64, .tailBytes = 1}},
      {"odd data with its pad byte, then a chunk",
       Cat({T("RIFF"), U32(52), T("WAVE"),                //
            T("fmt "), U32(16), Fmt(1, 1, 8000, 8),       //
            T("data"), U32(3), T("\x80\x81\x7F"s), Fill(1),  // pad
            T("fact"), U32(4), U32(3)}),
       {.type = SampleType::UInt8,
        .containerBits = 8,
        .validBits = 8,
        .channels = 1,
        .sampleRate = 8000,
        .dataBytes = 3,
        .declaredDataBytes = 3,
        .chunks = {"fmt ", "data", "fact"}}},
      {"odd data at the end of the file without its pad byte",
       Cat({T("RIFF"), U32(39), T("WAVE"),           //
            T("fmt "), U32(16), Fmt(1, 1, 8000, 8),  //
            T("data"), U32(3), T("\x80\x81\x7F"s)}),
       {.faults = {"pad_missing (pad byte missing): data"},
        .type = SampleType::UInt8,
        .containerBits = 8,
        .validBits = 8,
        .channels = 1,
        .sampleRate = 8000,
        .dataBytes = 3,
        .declaredDataBytes = 3}},
      {"data before fmt",
       Cat({T("RIFF"), U32(44), T("WAVE"),  //
            T("data"), U32(8), kFrames2,    //
            T("fmt "), U32(16), kPcm16}),
       {.dataOffset = 20, .chunks = {"data", "fmt "}}},
      {"an MD5 chunk after the data",
       Cat({T("RIFF"), U32(68), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2,    //
            T("MD5 "), U32(16), Fill(16, 0xA5)}),
       {.chunks = {"fmt ", "data", "MD5 "}}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// The fmt size moves the data: 12 + 8 + 40 + 8 puts them at 68 for EXTENSIBLE, an 18-byte fmt at
// 46. Valid bits of 0 mean the whole container, so the 6-channel float file expects 32. Eight-bit
// integers come out as UInt8 in either form, and formatTag keeps 0xFFFE rather than the
// sub-format's tag. 64 channels is the largest number accepted; 65 is a fault in the next test.
TEST(ChunkLayout, PlainAndExtensibleFormatsGiveTheSampleFormatTheyDeclare) {
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, then header and payload of both
  // chunks. Payloads must have an even length here, as no pad byte is written.
  const auto file = [](const Bytes& fmt, std::size_t dataBytes) {
    return Cat({T("RIFF"), U32(4 + 8 + fmt.size() + 8 + dataBytes), T("WAVE"),  //
                T("fmt "), U32(fmt.size()), fmt,                                //
                T("data"), U32(dataBytes), Fill(dataBytes, 1)});
  };
  // clang-format off
  const Case cases[] = {
      {"EXTENSIBLE 24-bit stereo", file(Extensible(2, 48000, 24, 24, 3, kGuidPcm), 12),
       {.containerBits = 24, .validBits = 24, .sampleRate = 48000, .formatTag = 0xFFFE, .channelMask = 3,
        .dataOffset = 68, .dataBytes = 12, .declaredDataBytes = 12}},
      {"EXTENSIBLE 20 valid bits in 24", file(Extensible(1, 96000, 24, 20, 4, kGuidPcm), 6),
       {.containerBits = 24, .validBits = 20, .channels = 1, .sampleRate = 96000, .formatTag = 0xFFFE,
        .channelMask = 4, .dataOffset = 68, .dataBytes = 6, .declaredDataBytes = 6}},
      {"EXTENSIBLE float, 6 channels, valid bits 0", file(Extensible(6, 48000, 32, 0, 0x3F, kGuidFloat), 48),
       {.type = SampleType::Float, .containerBits = 32, .validBits = 32, .channels = 6, .sampleRate = 48000,
        .formatTag = 0xFFFE, .channelMask = 0x3F, .dataOffset = 68, .dataBytes = 48, .declaredDataBytes = 48}},
      {"EXTENSIBLE 8-bit is unsigned", file(Extensible(2, 8000, 8, 8, 3, kGuidPcm), 4),
       {.type = SampleType::UInt8, .containerBits = 8, .validBits = 8, .sampleRate = 8000, .formatTag = 0xFFFE,
        .channelMask = 3, .dataOffset = 68, .dataBytes = 4, .declaredDataBytes = 4}},
      {"plain 32-bit integer", file(Fmt(1, 2, 44100, 32), 8),
       {.containerBits = 32, .validBits = 32}},
      {"plain float 64 mono", file(Fmt(3, 1, 44100, 64), 8),
       {.type = SampleType::Float, .containerBits = 64, .validBits = 64, .channels = 1, .formatTag = 3}},
      {"plain 64-bit integer, 3 channels", file(Fmt(1, 3, 8000, 64), 48),
       {.containerBits = 64, .validBits = 64, .channels = 3, .sampleRate = 8000, .dataBytes = 48,
        .declaredDataBytes = 48}},
      {"EXTENSIBLE 64-bit integer", file(Extensible(1, 48000, 64, 64, 4, kGuidPcm), 16),
       {.containerBits = 64, .validBits = 64, .channels = 1, .sampleRate = 48000, .formatTag = 0xFFFE,
        .channelMask = 4, .dataOffset = 68, .dataBytes = 16, .declaredDataBytes = 16}},
      {"plain 18-byte fmt with 64 channels", file(Fmt(1, 64, 44100, 16) + U16(0), 128),
       {.channels = 64, .dataOffset = 46, .dataBytes = 128, .declaredDataBytes = 128}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// Each fmt has exactly one thing wrong and must give exactly one fault, even where other fields
// look odd too: MP3 declares 0 bits and is reported as lossy only, without a second fault about
// its container. The walk must still go on to the data chunk.
TEST(ChunkLayout, AnInconsistentOrUnknownFormatBlocksTheComparisonButTheDataAreFound) {
  // As in the test before, but the data are always the same 8 bytes, whatever frame size the
  // format claims, so finding them cannot depend on a valid block alignment.
  const auto file = [](const Bytes& fmt) {
    return Cat({T("RIFF"), U32(4 + 8 + fmt.size() + 8 + 8), T("WAVE"),  //
                T("fmt "), U32(fmt.size()), fmt,                        //
                T("data"), U32(8), kFrames2});
  };
  // The last GUID byte goes from 0x71 to 0x70, as the expected text ends in 9b70. The first two
  // bytes still say PCM, so the case passes only if all sixteen are compared.
  Bytes pcmButLast = kGuidPcm;
  pcmButLast.back() ^= 1;
  // Only the tag inside the GUID changes, to 6 for A-law. The expected fault is the same as for a
  // plain fmt with tag 6, so both forms must lead to the same name.
  Bytes alawGuid = kGuidPcm;
  alawGuid[0] = 6;
  // Carries the one expected fault instead of a whole Expect: what the record's other format
  // fields hold after a rejected fmt is not laid down here.
  struct FmtCase {
    const char* name;
    Bytes fmt;
    std::string fault;
  };
  // clang-format off
  const FmtCase cases[] = {
      {"more valid bits than the container", Extensible(2, 44100, 24, 28, 3, kGuidPcm),
       "fmt_inconsistent (fmt inconsistent): valid bits 28"},
      {"integer container of 40 bits", Fmt(1, 1, 44100, 40), "fmt_inconsistent (fmt inconsistent): container 40"},
      {"float of 12 bits", Fmt(3, 2, 44100, 12), "fmt_inconsistent (fmt inconsistent): container 12"},
      {"integer container of 128 bits", Fmt(1, 1, 44100, 128), "fmt_inconsistent (fmt inconsistent): container 128"},
      {"float container of 16 bits", Fmt(3, 2, 44100, 16), "fmt_inconsistent (fmt inconsistent): container 16"},
      {"float container of 24 bits", Extensible(2, 44100, 24, 24, 3, kGuidFloat),
       "fmt_inconsistent (fmt inconsistent): container 24"},
      {"no channels", U16(1) + U16(0) + U32(44100) + U32(0) + U16(0) + U16(16),
       "fmt_inconsistent (fmt inconsistent): channels 0"},
      {"65 channels", Fmt(1, 65, 44100, 16), "fmt_inconsistent (fmt inconsistent): channels 65"},
      {"sample rate 0", Fmt(1, 2, 0, 16), "fmt_inconsistent (fmt inconsistent): sample rate 0"},
      {"fmt shorter than 16 bytes", Fill(14), "fmt_inconsistent (fmt inconsistent): size 14"},
      {"EXTENSIBLE tag in an 18-byte fmt", Fmt(0xFFFE, 2, 44100, 16) + U16(0),
       "fmt_inconsistent (fmt inconsistent): size 18"},
      {"MS ADPCM", Fmt(2, 2, 44100, 4), "not_pcm (not PCM): MS ADPCM"},
      {"IMA ADPCM", Fmt(0x11, 1, 8000, 4), "not_pcm (not PCM): IMA ADPCM"},
      {"A-law", Fmt(6, 1, 8000, 8), "not_pcm (not PCM): A-law"},
      {"mu-law", Fmt(7, 1, 8000, 8), "not_pcm (not PCM): mu-law"},
      {"MP3", Fmt(0x55, 2, 44100, 0), "lossy (lossy): MP3"},
      {"A-law as an EXTENSIBLE sub-format", Extensible(1, 8000, 8, 8, 4, alawGuid), "not_pcm (not PCM): A-law"},
      {"a tag nobody knows", Fmt(0x1234, 2, 44100, 16), "format_unknown (format unknown): 4660"},
      {"EXTENSIBLE whose sub-format differs from PCM in its last byte only",
       Extensible(2, 44100, 16, 16, 3, pcmButLast),
       "format_unknown (format unknown): GUID 00000001-0000-0010-8000-00aa00389b70"},
      {"EXTENSIBLE whose sub-format is made of control bytes", Extensible(2, 44100, 16, 16, 3, Fill(16, 0x1B)),
       "format_unknown (format unknown): GUID 1b1b1b1b-1b1b-1b1b-1b1b-1b1b1b1b1b1b"},
  };
  // clang-format on
  for (const FmtCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DataLayout layout = ReadLayout(file(c.fmt));
    // ASSERT, because the next line takes the first element and an empty list has none. A failure
    // here leaves the whole test, so later cases do not run.
    ASSERT_EQ(layout.faults.size(), 1u);
    const LayoutFault& f = layout.faults[0];
    // The same text form that Check builds. Unknown tags are shown in decimal: 0x1234 appears as
    // 4660.
    EXPECT_EQ(f.name + " (" + f.text + "): " + f.value, c.fault);
    EXPECT_TRUE(f.blocksComparison);
    EXPECT_FALSE(layout.formatUsable);
    EXPECT_EQ(layout.dataBytes, 8u) << "the data are still found";
  }
}

// Formats other readers take: bits that fill no whole bytes, a block alignment that is 0 or
// wrong, the ambisonic B-format's sub-formats. Each is read, the faults only listed.
TEST(ChunkLayout, VariantsOtherReadersTakeAreReadWithTheirFaultsOnlyListed) {
  // The container is the block alignment divided by the channels: 4 / 2 holds 12 bits in 2 bytes,
  // 3 / 1 holds 20 bits in 3. An alignment that does not fit is replaced by the channels times the
  // bits rounded up to whole bytes: 12 bits in stereo with alignment 2 would leave 1 byte per
  // sample, so 2 * 2 = 4 is taken. That fault is listed but must not block.
  const Bytes guidBPcm = T("\x01\x00\x00\x00\x21\x07\xD3\x11\x86\x44\xC8\xC1\xCA\x00\x00\x00"s);
  // The B-format GUIDs carry the tags 1 and 3 in front like the usual ones, but the bytes behind
  // the tag differ, so they have to be recognised in their own right and do not pass the
  // comparison with kGuidPcm or kGuidFloat.
  const Bytes guidBFloat = T("\x03\x00\x00\x00\x21\x07\xD3\x11\x86\x44\xC8\xC1\xCA\x00\x00\x00"s);
  // clang-format off
  const Case cases[] = {
      {"12 bits in 2 bytes",
       Cat({T("RIFF"), U32(44), T("WAVE"),                                                 //
            T("fmt "), U32(16), U16(1), U16(2), U32(44100), U32(176400), U16(4), U16(12),  // align 4
            T("data"), U32(8), kFrames2}),
       {.validBits = 12}},
      {"20 bits in 3 bytes",
       Cat({T("RIFF"), U32(42), T("WAVE"),                                                 //
            T("fmt "), U32(16), U16(1), U16(1), U32(96000), U32(288000), U16(3), U16(20),  // align 3
            T("data"), U32(6), Fill(6, 0x10)}),
       {.containerBits = 24, .validBits = 20, .channels = 1, .sampleRate = 96000, .dataBytes = 6,
        .declaredDataBytes = 6}},
      {"5 bits in 1 byte, unsigned",
       Cat({T("RIFF"), U32(40), T("WAVE"),                                             //
            T("fmt "), U32(16), U16(1), U16(1), U32(8000), U32(8000), U16(1), U16(5),  // align 1
            T("data"), U32(4), Fill(4, 0x80)}),
       {.type = SampleType::UInt8, .containerBits = 8, .validBits = 5, .channels = 1, .sampleRate = 8000,
        .dataBytes = 4, .declaredDataBytes = 4}},
      {"12 bits with a block alignment too narrow to hold them",
       Cat({T("RIFF"), U32(44), T("WAVE"),                                                 //
            T("fmt "), U32(16), U16(1), U16(2), U32(44100), U32(176400), U16(2), U16(12),  // align 2
            T("data"), U32(8), kFrames2}),
       {.faults = {"block_alignment_taken (fmt inconsistent): block alignment 2, taken as 4"}, .validBits = 12}},
      {"12 bits, block alignment 0",
       Cat({T("RIFF"), U32(44), T("WAVE"),                                                 //
            T("fmt "), U32(16), U16(1), U16(2), U32(44100), U32(176400), U16(0), U16(12),  // align 0
            T("data"), U32(8), kFrames2}),
       {.faults = {"block_alignment_taken (fmt inconsistent): block alignment 0, taken as 4"}, .validBits = 12}},
      {"16 bits, block alignment 0",
       Cat({T("RIFF"), U32(44), T("WAVE"),                                          //
            T("fmt "), U32(16), U16(1), U16(2), U32(44100), U32(0), U16(0), U16(16),  // byte rate and align 0
            T("data"), U32(8), kFrames2}),
       {.faults = {"block_alignment_taken (fmt inconsistent): block alignment 0, taken as 4"}}},
      {"16 bits, block alignment 6",
       Cat({T("RIFF"), U32(44), T("WAVE"),                                                 //
            T("fmt "), U32(16), U16(1), U16(2), U32(44100), U32(176400), U16(6), U16(16),  // align 6
            T("data"), U32(8), kFrames2}),
       {.faults = {"block_alignment_taken (fmt inconsistent): block alignment 6, taken as 4"}}},
      {"B-format PCM, 4 channels",
       Cat({T("RIFF"), U32(68), T("WAVE"),                     //
            T("fmt "), U32(40), Extensible(4, 48000, 16, 16, 0, guidBPcm),  //
            T("data"), U32(8), kFrames2}),
       {.channels = 4, .sampleRate = 48000, .formatTag = 0xFFFE, .dataOffset = 68}},
      {"B-format float, 4 channels",
       Cat({T("RIFF"), U32(76), T("WAVE"),                     //
            T("fmt "), U32(40), Extensible(4, 48000, 32, 32, 0, guidBFloat),  //
            T("data"), U32(16), Fill(16)}),
       {.type = SampleType::Float, .containerBits = 32, .validBits = 32, .channels = 4, .sampleRate = 48000,
        .formatTag = 0xFFFE, .dataOffset = 68, .dataBytes = 16, .declaredDataBytes = 16}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// Tags that writers append behind the RIFF form are listed as what they are; any other byte
// outside a chunk is still the unread tail.
TEST(ChunkLayout, TagsBehindTheFormAreListedByNameAndOtherBytesStayTheTail) {
  // 52 bytes long, with a RIFF size that ends right here, so appended tags lie outside it. A
  // recognised tag behind the form causes no riff_size fault; unknown bytes or a further chunk do.
  // Once unknown bytes come first, a tag after them is not listed but counted in the tail: 3 + 128
  // bytes.
  const Bytes form = Cat({T("RIFF"), U32(44), T("WAVE"),  //
                          T("fmt "), U32(16), kPcm16,     //
                          T("data"), U32(8), kFrames2});
  // 3 + 5 + 120 bytes, and the length is part of what makes it a tag. Cut to 100 bytes it is read
  // as a chunk instead: "TAGT" is the id, and the letters "itle" give a size far past the end of
  // the file.
  const Bytes id3v1 = T("TAG") + T("Title") + Fill(120, '\x01');                          // 128 bytes
  // Each size byte carries 7 bits, so 1, 1 means 128 + 1 = 129; read as an ordinary number it
  // would be 257 and miss the end of the file. A size byte with its top bit set makes the tag
  // invalid, even where 10 + 128 bytes would fit exactly.
  const Bytes id3v2 = T("ID3") + Bytes{4, 0, 0} + Bytes{0, 0, 1, 0x01} + Fill(129, 'f');  // size 129, synch-safe
  // The flag 0x10 announces a footer, a 10-byte copy of the header that begins with 3DI. The size
  // counts neither of them: 2 here, for 22 bytes in all. Without the flag taken into account, the
  // last 10 bytes would be left over as tail.
  const Bytes id3v2Footer = T("ID3") + Bytes{4, 0, 0x10} + Bytes{0, 0, 0, 2} + Fill(2) + T("3DI") + Fill(7);
  // One item: the length of the value, the item's flags, the key with its closing zero byte, then
  // the value, which has none.
  const Bytes apeItem = U32(5) + U32(0) + T("Title") + Fill(1) + T("hello");  // 19 bytes
  // Makes the 32-byte block that stands at either end of an APEv2 tag; header and footer differ
  // only in their flags. The size field covers the items and the footer but not the header, 19 +
  // 32 = 51, so a tag with a header is 32 bytes longer than its size says.
  const auto apeEdge = [&](bool header, bool withHeader) {
    // Bit 31 says that the tag has a header and is set in both blocks; bit 29 marks the block that
    // is the header itself. A tag with a footer only has neither.
    const std::uint32_t flags = (withHeader ? 0x80000000u : 0) | (header ? 0x20000000u : 0);
    return T("APETAGEX") + U32(2000) + U32(apeItem.size() + 32) + U32(1) + U32(flags) + Fill(8);
  };
  const Bytes apeWithHeader = apeEdge(true, true) + apeItem + apeEdge(false, true);
  const Bytes apeFooterOnly = apeItem + apeEdge(false, false);
  const Bytes riffWhole = [&] {  // a RIFF size that counts the tag
    Bytes b = form + id3v1;
    // Changing the lowest byte of the little-endian size is enough: 52 + 128 - 8 = 172 still fits
    // in it, and the upper three are already 0. A longer tag would need them too.
    b[4] = static_cast<std::uint8_t>(b.size() - 8);
    return b;
  }();
  const std::vector<std::string> plain = {"fmt ", "data"};
  // clang-format off
  const Case cases[] = {
      {"ID3v1", form + id3v1, {.chunks = {"fmt ", "data", "ID3v1"}}},
      {"ID3v1 counted by the RIFF size", riffWhole, {.chunks = {"fmt ", "data", "ID3v1"}}},
      {"ID3v2", form + id3v2, {.chunks = {"fmt ", "data", "ID3v2"}}},
      {"ID3v2 with its footer", form + id3v2Footer, {.chunks = {"fmt ", "data", "ID3v2"}}},
      {"APEv2 with header and footer", form + apeWithHeader, {.chunks = {"fmt ", "data", "APEv2"}}},
      {"APEv2 footer only", form + apeFooterOnly, {.chunks = {"fmt ", "data", "APEv2"}}},
      {"all three, behind a chunk after the data",
       form + Chunk("LIST", T("INFO")) + id3v2 + apeWithHeader + id3v1,
       {.faults = {"riff_size (file length): 44"},  // the form's size leaves out the LIST chunk
        .chunks = {"fmt ", "data", "LIST", "ID3v2", "APEv2", "ID3v1"}}},
      {"ID3v1 behind odd data without its pad byte",
       Cat({T("RIFF"), U32(39), T("WAVE"),           //
            T("fmt "), U32(16), Fmt(1, 1, 8000, 8),  //
            T("data"), U32(3), T("\x80\x81\x7F"s)}) + id3v1,
       {.faults = {"pad_missing (pad byte missing): data"}, .type = SampleType::UInt8, .containerBits = 8,
        .validBits = 8, .channels = 1, .sampleRate = 8000, .dataBytes = 3, .declaredDataBytes = 3,
        .chunks = {"fmt ", "data", "ID3v1"}}},
      {"unknown bytes in front of an ID3v1 tag", form + T("\x01\x02\x03"s) + id3v1,
       {.faults = {"riff_size (file length): 44"}, .tailOffset = 52, .tailBytes = 3 + 128}},
      {"a short ID3v1", form + Bytes(id3v1.begin(), id3v1.begin() + 100),
       {.faults = {"riff_size (file length): 44", "chunk_past_end (chunk past end): TAGT"},
        .chunks = {"fmt ", "data", "TAGT"}, .tailOffset = 52, .tailBytes = 100}},
      {"an ID3v2 size that runs past the end", form + Bytes(id3v2.begin(), id3v2.end() - 1),
       {.faults = {"riff_size (file length): 44"}, .tailOffset = 52, .tailBytes = id3v2.size() - 1}},
      {"ID3v2 whose size is not synch-safe", form + T("ID3") + Bytes{4, 0, 0} + Bytes{0, 0, 0, 0x80} + Fill(128),
       {.faults = {"riff_size (file length): 44"}, .tailOffset = 52, .tailBytes = 138}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

// RIFX, the big-endian RIFF: every size and fmt field big-endian; a chunk after the data and an
// EXTENSIBLE sub-format read the same way.
TEST(ChunkLayout, RifxSizesAndFormatFieldsAreReadBigEndian) {
  // Highest byte first: be(56, 4) gives 00 00 00 38. The counter is signed because the loop ends
  // by going below 0.
  const auto be = [](std::uint64_t value, int count) {
    Bytes out;
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return out;
  };
  const auto B16 = [&](std::uint64_t v) { return be(v, 2); };
  const auto B32 = [&](std::uint64_t v) { return be(v, 4); };
  // Only the first three GUID fields are numbers, of 4, 2 and 2 bytes, and turn round with the
  // byte order; the last eight are plain bytes and stay as they are. Reversing the whole GUID
  // would give an unknown sub-format.
  const Bytes guidPcmBe = B32(1) + B16(0) + B16(0x10) + T("\x80\x00\x00\xAA\x00\x38\x9B\x71"s);
  // clang-format off
  const Case cases[] = {
      {"plain 16-bit stereo, a LIST behind the data",
       Cat({T("RIFX"), B32(56), T("WAVE"),                                                   //
            T("fmt "), B32(16), B16(1), B16(2), B32(44100), B32(176400), B16(4), B16(16),  //
            T("data"), B32(8), kFrames2,                                                     //
            T("LIST"), B32(4), T("INFO")}),
       {.chunks = {"fmt ", "data", "LIST"}}},
      {"EXTENSIBLE 24 in 32 bits, mono",
       Cat({T("RIFX"), B32(68), T("WAVE"),                                                   //
            T("fmt "), B32(40), B16(0xFFFE), B16(1), B32(48000), B32(192000), B16(4), B16(32), //
            B16(22), B16(24), B32(4), guidPcmBe,                                             //
            T("data"), B32(8), kFrames2}),
       {.containerBits = 32, .validBits = 24, .channels = 1, .sampleRate = 48000, .formatTag = 0xFFFE,
        .channelMask = 4, .dataOffset = 68}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Check(c);
    // The rest of the record looks just like that of a little-endian file, so the container is
    // what tells a reader to swap the samples; Check does not compare it.
    EXPECT_EQ(ReadLayout(c.file).container, Container::Rifx) << c.name;
  }
}

// A data size of 0xFFFFFFFF always means up to the end of the file. A size of 0 is ambiguous and
// decided by what follows: if chunks follow, the data are empty, otherwise the bytes are samples
// and the size is inferred. A RIFF size of 0 or 0xFFFFFFFF is a placeholder too and gives no
// riff_size fault, while 136 for a 52-byte file does.
TEST(ChunkLayout, PlaceholderSizesAreInferredAndDataPastTheEndAreTruncated) {
  // In the last case the note chunk ends at 45, an odd place, and the data chunk there declares
  // 1000 bytes with 8 present. A header whose chunk runs past the end must still be accepted as
  // the sign of a missing pad byte, or the data at 53 would be lost.
  const Case cases[] = {
      {"streaming header: RIFF and data sizes 0xFFFFFFFF",
       Cat({T("RIFF"), U32(kNone), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,        //
            T("data"), U32(kNone), kFrames2, kFrames2}),
       {.dataBytes = 16, .declaredDataBytes = kNone, .dataSizeInferred = true}},
      {"RIFF and data sizes 0",
       Cat({T("RIFF"), U32(0), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,    //
            T("data"), U32(0), kFrames2}),
       {.declaredDataBytes = 0, .dataSizeInferred = true}},
      {"data size 0 with a true RIFF size, followed by samples",
       Cat({T("RIFF"), U32(44), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(0), kFrames2}),
       {.declaredDataBytes = 0, .dataSizeInferred = true}},
      {"data size 0 followed by chunks: empty",
       Cat({T("RIFF"), U32(48), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(0),              //
            T("LIST"), U32(4), T("INFO")}),
       {.dataBytes = 0, .declaredDataBytes = 0, .chunks = {"fmt ", "data", "LIST"}}},
      {"empty data before fmt",
       Cat({T("RIFF"), U32(36), T("WAVE"),  //
            T("data"), U32(0),              //
            T("fmt "), U32(16), kPcm16}),
       {.dataOffset = 20, .dataBytes = 0, .declaredDataBytes = 0, .chunks = {"data", "fmt "}}},
      {"truncated data",
       Cat({T("RIFF"), U32(136), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,      //
            T("data"), U32(100), kFrames2}),
       {.faults = {"riff_size (file length): 136",
                   "data_truncated (data truncated): 100 bytes declared, 8 present"},
        .declaredDataBytes = 100,
        .dataTruncated = true}},
      {"truncated data after an odd chunk without its pad byte",
       Cat({T("RIFF"), U32(0), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,    //
            T("note"), U32(1), T("x"),     // no pad
            T("data"), U32(1000), kFrames2}),
       {.faults = {"pad_missing (pad byte missing): note",
                   "data_truncated (data truncated): 1000 bytes declared, 8 present"},
        .dataOffset = 53,
        .declaredDataBytes = 1000,
        .dataTruncated = true,
        .chunks = {"fmt ", "note", "data"}}},
  };
  for (const Case& c : cases) Check(c);
}

// A 32-bit size of 0xFFFFFFFF is looked up in ds64; any other is taken as it stands, so a data
// size of 8 wins over the 999 in ds64. The ds64 chunk counts only if it comes before fmt and is
// long enough for its fixed fields; otherwise it is reported missing, which blocks, and the data
// are inferred up to the end of the file.
TEST(ChunkLayout, Rf64AndBw64TakeTheirSizesFromDs64AndWithoutItSaySo) {
  // A true RIFF size is 104, the file's length 112 - 8; the ds64 table gives LIST its size.
  const auto rf64 = [](const char* id, std::uint64_t riffSize, std::uint64_t dataSize) {
    // ds64 takes 40 bytes: three 64-bit values, the count of table entries and one entry of 12.
    // LIST also states 0xFFFFFFFF, so without its table size of 4 the walk could not step over it
    // to the data at 104.
    return Cat({T(id),
                U32(kNone),
                T("WAVE"),  //
                T("ds64"),
                U32(40),
                U64(riffSize),
                U64(dataSize),
                U64(2),
                U32(1),  //
                /* table */ T("LIST"),
                U64(4),  //
                T("fmt "),
                U32(16),
                kPcm16,  //
                T("LIST"),
                U32(kNone),
                T("INFO"),  //
                T("data"),
                U32(kNone),
                kFrames2});
  };
  const std::vector<std::string> chunks = {"ds64", "fmt ", "LIST", "data"};
  // Does not fit in 32 bits, so any narrowing on the way to declaredDataBytes shows. The RIFF size
  // in that case adds 96, all bytes but the samples and the first 8. The case near 2^64 goes
  // further: 104 plus its data size wraps round to 100, so a plain sum would take the data to lie
  // within the file.
  const std::uint64_t sixGiB = std::uint64_t{6} << 30;
  // clang-format off
  const Case cases[] = {
      {"RF64", rf64("RF64", 104, 8), {.dataOffset = 104, .chunks = chunks, .rf64 = true}},
      {"BW64", rf64("BW64", 104, 8), {.dataOffset = 104, .chunks = chunks, .rf64 = true}},
      {"RF64 whose ds64 declares 6 GiB of data",
       rf64("RF64", sixGiB + 96, sixGiB),
       {.faults = {"riff_size (file length): " + std::to_string(sixGiB + 96),
                   "data_truncated (data truncated): " + std::to_string(sixGiB) + " bytes declared, 8 present"},
        .dataOffset = 104,
        .declaredDataBytes = sixGiB,
        .dataTruncated = true,
        .chunks = chunks,
        .rf64 = true}},
      {"RF64 whose ds64 declares nearly 2^64 bytes",
       rf64("RF64", UINT64_MAX, UINT64_MAX - 3),
       {.faults = {"data_truncated (data truncated): " + std::to_string(UINT64_MAX - 3) +
                   " bytes declared, 8 present"},
        .dataOffset = 104,
        .declaredDataBytes = UINT64_MAX - 3,
        .dataTruncated = true,
        .chunks = chunks,
        .rf64 = true}},
      {"RF64 with a 32-bit data size: the ds64 value is not used",
       Cat({T("RF64"), U32(kNone), T("WAVE"),                                   //
            T("ds64"), U32(28), U64(80), U64(999), U64(0), U32(0),              //
            T("fmt "), U32(16), kPcm16,                                         //
            T("data"), U32(8), kFrames2}),
       {.dataOffset = 80, .chunks = {"ds64", "fmt ", "data"}, .rf64 = true}},
      {"RF64 whose table claims more entries than its ds64 holds",
       Cat({T("RF64"), U32(kNone), T("WAVE"),                                   //
            T("ds64"), U32(28), U64(80), U64(8), U64(2), U32(1000000),          //
            T("fmt "), U32(16), kPcm16,                                         //
            T("data"), U32(kNone), kFrames2}),
       {.dataOffset = 80, .chunks = {"ds64", "fmt ", "data"}, .rf64 = true}},
      {"RF64 without ds64",
       Cat({T("RF64"), U32(kNone), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,        //
            T("data"), U32(kNone), kFrames2}),
       {.faults = {"ds64_missing (ds64 missing): -"}, .declaredDataBytes = kNone, .dataSizeInferred = true}},
      {"RF64 with ds64 too short to hold its sizes",
       Cat({T("RF64"), U32(kNone), T("WAVE"),       //
            T("ds64"), U32(16), U64(56), U64(8),    //
            T("fmt "), U32(16), kPcm16,             //
            T("data"), U32(kNone), kFrames2}),
       {.faults = {"ds64_missing (ds64 missing): -"},
        .dataOffset = 68,
        .declaredDataBytes = kNone,
        .dataSizeInferred = true,
        .chunks = {"ds64", "fmt ", "data"}}},
      {"RF64 with ds64 behind fmt",
       Cat({T("RF64"), U32(kNone), T("WAVE"),                         //
            T("fmt "), U32(16), kPcm16,                               //
            T("ds64"), U32(28), U64(56), U64(8), U64(2), U32(0),      //
            T("data"), U32(kNone), kFrames2}),
       {.faults = {"ds64_missing (ds64 missing): -"},
        .dataOffset = 80,
        .declaredDataBytes = kNone,
        .dataSizeInferred = true,
        .chunks = {"fmt ", "ds64", "data"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Check(c);
    // Compared here since Check leaves it out. The cases with a missing or unusable ds64 expect
    // false, although their files begin with RF64.
    EXPECT_EQ(ReadLayout(c.file).rf64, c.expect.rf64) << c.name;
  }
}

// A fault does not end the walk: with RIFF and WAVE misspelt the chunks are still found at their
// usual places. Without fmt the format fields stay 0, without data the offset and sizes do, and
// bytes left over in a file without a data chunk are not reported as a tail. A RIFF size that is
// off by one is listed but does not block.
TEST(ChunkLayout, MissingChunksMisspeltFormWordsAndAWrongRiffSizeAreFaults) {
  // UTF-8 for U+2400. The empty file has no id to show, so its absent bytes appear as four zero
  // bytes in each of the two faults.
  const std::string nul = "\xE2\x90\x80";  // a NUL shown as its picture
  // clang-format off
  const Case cases[] = {
      {"missing fmt",
       Cat({T("RIFF"), U32(20), T("WAVE"),  //
            T("data"), U32(8), kFrames2}),
       {.faults = {"fmt_missing (fmt missing): -"}, .containerBits = 0, .validBits = 0, .channels = 0,
        .sampleRate = 0, .formatTag = 0, .dataOffset = 20, .chunks = {"data"}}},
      {"missing data",
       Cat({T("RIFF"), U32(28), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16}),
       {.faults = {"data_missing (data missing): -"}, .dataOffset = 0, .dataBytes = 0, .declaredDataBytes = 0,
        .chunks = {"fmt "}}},
      {"unprintable bytes where a chunk should start",
       Cat({T("RIFF"), U32(44), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            Fill(16, 0xFF)}),
       {.faults = {"data_missing (data missing): -"}, .dataOffset = 0, .dataBytes = 0, .declaredDataBytes = 0,
        .chunks = {"fmt "}}},
      {"RIFF and WAVE misspelt",
       Cat({T("riff"), U32(44), T("WAVX"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2}),
       {.faults = {"riff_missing (RIFF missing): riff", "wave_missing (WAVE missing): WAVX"}}},
      {"empty file",
       {},
       {.faults = {"riff_missing (RIFF missing): " + nul + nul + nul + nul,
                   "wave_missing (WAVE missing): " + nul + nul + nul + nul, "fmt_missing (fmt missing): -",
                   "data_missing (data missing): -"},
        .containerBits = 0, .validBits = 0, .channels = 0, .sampleRate = 0, .formatTag = 0,
        .dataOffset = 0, .dataBytes = 0, .declaredDataBytes = 0, .chunks = {}}},
      {"RIFF size one too large",
       Cat({T("RIFF"), U32(45), T("WAVE"),  //
            T("fmt "), U32(16), kPcm16,     //
            T("data"), U32(8), kFrames2}),
       {.faults = {"riff_size (file length): 45"}}},
  };
  // clang-format on
  for (const Case& c : cases) Check(c);
}

TEST(ChunkLayout, KeepsTheMd5ChunkAsStored) {
  Bytes digest;
  // Sixteen different bytes from 0xF0 to 0xFF: a changed order shows, and so does any treatment as
  // text, since none of them is ASCII.
  for (std::uint8_t i = 0; i < 16; ++i) digest.push_back(static_cast<std::uint8_t>(0xF0 + i));
  const DataLayout layout = ReadLayout(Cat({T("RIFF"), U32(68), T("WAVE"),  //
                                            T("MD5 "), U32(16), digest,     //
                                            T("fmt "), U32(16), kPcm16,     //
                                            T("data"), U32(8), kFrames2}));
  // The chunk stands in front of fmt here, so it must be kept wherever the walk meets it; its 8 +
  // 16 bytes move the data from 44 to 68.
  EXPECT_TRUE(layout.hasMd5Chunk);
  EXPECT_EQ(layout.md5Chunk, digest);
  EXPECT_EQ(layout.dataOffset, 68u);

  const DataLayout none = ReadLayout(Cat({T("RIFF"), U32(44), T("WAVE"),  //
                                          T("fmt "), U32(16), kPcm16,     //
                                          T("data"), U32(8), kFrames2}));
  // The flag and the bytes are checked separately, so a file without the chunk cannot pass for one
  // with an empty digest.
  EXPECT_FALSE(none.hasMd5Chunk);
  EXPECT_TRUE(none.md5Chunk.empty());
}

// The walk seeks over sample data: a 64 MiB data chunk costs no more reading than its neighbours.
TEST(ChunkLayout, SeeksOverTheSampleData) {
  TempDir dir;
  const std::uint64_t dataBytes = std::uint64_t{64} << 20;
  // The RIFF size adds up as 4 for WAVE, 24 for fmt, 8 for the data header, the samples, and 12
  // for the LIST chunk appended below. A wrong sum would show as a riff_size fault, and this test
  // expects none.
  Bytes head = Cat({T("RIFF"), U32(4 + 24 + 8 + dataBytes + 12), T("WAVE"),  //
                    T("fmt "), U32(16), kPcm16,                              //
                    T("data"), U32(dataBytes)});
  Bytes file = head;
  file.resize(head.size() + dataBytes, 1);
  file = file + Cat({T("LIST"), U32(4), T("INFO")});
  WriteBytes(dir.File("a.wav"), file);

  // Declared before the WavFile, whose read function refers to it, so that it outlives the file.
  std::uint64_t bytesRead = 0;
  // Stands in for the plain read call: it passes the request on and counts what arrives. A result
  // of 0 or below is not added, since -1 made unsigned would spoil the sum, but it is returned
  // unchanged so that the reader sees the end of the file or the error.
  WavFile wav([&bytesRead](int fd, void* buffer, std::size_t size) {
    const long got = static_cast<long>(::read(fd, buffer, size));
    if (got > 0) bytesRead += static_cast<std::uint64_t>(got);
    return got;
  });
  ASSERT_TRUE(wav.Open(dir.File("a.wav"), nullptr));
  const DataLayout layout = ReadChunkLayout(wav, file.size());
  EXPECT_EQ(layout.chunks, (std::vector<std::string>{"fmt ", "data", "LIST"}));
  EXPECT_TRUE(layout.faults.empty());
  EXPECT_EQ(layout.dataBytes, dataBytes);
  // 2 MiB leaves room for several fills of a read buffer at the head and behind the data, yet lies
  // far below the 64 MiB that reading through the samples would cost.
  EXPECT_LT(bytesRead, std::uint64_t{2} << 20);
}

// Many small chunks are read in one pass: no chunk header costs a fresh fill of the buffer, not
// even where a missing pad byte makes the walk step back. What the record keeps is bounded.
TEST(ChunkLayout, ManySmallChunksAreReadOnceAndListedUpToABound) {
  const std::size_t pairs = 75000;
  // 17 bytes: a note chunk of 8 + 1 without its pad byte, then an empty chunk. Each pair thus
  // gives two chunks and one pad_missing fault, and makes the walk look one byte too far and come
  // back.
  const Bytes pair = Cat({T("note"), U32(1), T("x"),  // no pad
                          T("JUNK"), U32(0)});
  // The last 16 bytes of the sum are the data chunk appended after the pairs, header and two
  // frames. The whole file has 1,275,052 bytes.
  Bytes file = Cat({T("RIFF"), U32(4 + 24 + pair.size() * pairs + 16), T("WAVE"), T("fmt "), U32(16), kPcm16});
  for (std::size_t i = 0; i < pairs; ++i) file.insert(file.end(), pair.begin(), pair.end());
  const Bytes data = Cat({T("data"), U32(8), kFrames2});
  file.insert(file.end(), data.begin(), data.end());
  const std::size_t count = 2 * pairs;
  TempDir dir;
  WriteBytes(dir.File("a.wav"), file);
  std::uint64_t bytesRead = 0;
  WavFile wav([&bytesRead](int fd, void* buffer, std::size_t size) {
    const long got = static_cast<long>(::read(fd, buffer, size));
    if (got > 0) bytesRead += static_cast<std::uint64_t>(got);
    return got;
  });
  ASSERT_TRUE(wav.Open(dir.File("a.wav"), nullptr));
  const DataLayout layout = ReadChunkLayout(wav, file.size());
  // The list of faults stops at 100 and the rest are only counted: 75000 pairs leave 74900 in
  // faultsNotListed. ASSERT again, because back() on an empty list is undefined.
  ASSERT_EQ(layout.faults.size(), 100u);
  EXPECT_EQ(layout.faults.back().name, "pad_missing");
  EXPECT_EQ(layout.faultsNotListed, pairs - 100);
  // The data chunk is the very last one, far beyond the listed names. Finding it shows that the
  // bounds limit what is recorded, not how far the walk goes.
  EXPECT_EQ(layout.dataOffset, file.size() - 8);
  // The 2 are fmt and data. Of 150002 chunks 100000 are listed by name and 50002 counted, so none
  // goes missing between the two.
  EXPECT_EQ(layout.chunks.size() + layout.chunksNotListed, count + 2);
  EXPECT_EQ(layout.chunks.size(), 100000u);
  EXPECT_EQ(layout.chunks.front(), "fmt ");
  // At most the file's length in total: a walk that filled its buffer afresh for every step back
  // would read the same bytes again and go over it.
  EXPECT_LE(bytesRead, file.size());
}

}  // namespace
}  // namespace velmaris

namespace velmaris {
namespace {

// The test for canonical ignores the RIFF id, the RIFF size and the form type; it needs the fmt
// tag, the plain 16-bit stereo fields, the data tag, and a data size equal to the file length less
// 44. Two cases guard the arithmetic: at length 40 the difference is -4, which DataSize holds too,
// and 4 GiB cut to 32 bits is 0. Both would match if the length were not checked in full width.
TEST(CanonicalReading, CanonicalOnlyWhereTheFixedHeaderDescribesTheWholeFile) {
  using testing::CanonicalHeader;
  const std::uint64_t length = 44 + 400;
  // Each case spoils a sound header in one respect, so a wrong answer points to a single rule. The
  // edits capture nothing, which is what lets a lambda become this plain function pointer.
  struct HeaderCase {
    const char* name;
    void (*edit)(WaveHeader&);
    std::uint64_t length;
    bool canonical;
  };
  const HeaderCase cases[] = {
      {"canonical", [](WaveHeader&) {}, length, true},
      {"RIFF id and size wrong",
       [](WaveHeader& h) {
         h.RiffId = {'r', 'i', 'f', 'f'};
         h.RiffSize = 7;
       },
       length, true},
      {"form type wrong, fmt tag right", [](WaveHeader& h) { h.WaveFmtId[3] = 'X'; }, length, true},
      {"fmt tag wrong", [](WaveHeader& h) { h.WaveFmtId[7] = '_'; }, length, false},
      {"fmt of 18 bytes", [](WaveHeader& h) { h.FmtSize = 18; }, length, false},
      {"float", [](WaveHeader& h) { h.FormatTag = 3; }, length, false},
      {"EXTENSIBLE", [](WaveHeader& h) { h.FormatTag = -2; }, length, false},
      {"mono", [](WaveHeader& h) { h.ChannelCount = 1; }, length, false},
      {"24 bits", [](WaveHeader& h) { h.SampleBits = 24; }, length, false},
      {"data tag wrong", [](WaveHeader& h) { h.DataId[1] = 'A'; }, length, false},
      {"data size one short", [](WaveHeader& h) { h.DataSize = 399; }, length, false},
      {"data size one long", [](WaveHeader& h) { h.DataSize = 401; }, length, false},
      {"file shorter than the header", [](WaveHeader& h) { h.DataSize = -4; }, 40, false},
      {"3 GiB of data, size read unsigned",
       [](WaveHeader& h) { h.DataSize = static_cast<std::int32_t>(std::uint32_t{3} << 30); },
       44 + (std::uint64_t{3} << 30), true},
      {"4 GiB of data cannot be described", [](WaveHeader& h) { h.DataSize = 0; }, 44 + (std::uint64_t{1} << 32),
       false},
  };
  for (const HeaderCase& c : cases) {
    // A fresh header for every case; otherwise the edits would pile up and all cases after the
    // first bad one would be refused for the wrong reason.
    WaveHeader h = CanonicalHeader(400);
    c.edit(h);
    EXPECT_EQ(IsCanonical(h, c.length), c.canonical) << c.name;
  }
}

TEST(CanonicalReading, LayoutRecordTakesTheHeaderFieldsAndTheDataToTheEnd) {
  // The header declares 8 bytes of data while the file length passed below is 100, so dataBytes of
  // 100 - 44 = 56 can come only from the length. The rate is changed to show that it is copied,
  // not assumed.
  WaveHeader h = testing::CanonicalHeader(8);
  h.SamplesPerSec = 48000;
  DataLayout layout = CanonicalLayout(h, 100);
  EXPECT_EQ(layout.reading, LayoutReading::Canonical);
  EXPECT_TRUE(layout.formatUsable);
  EXPECT_EQ(layout.format.type, SampleType::Int);
  EXPECT_EQ(layout.format.containerBits, 16);
  EXPECT_EQ(layout.format.validBits, 16);
  EXPECT_EQ(layout.format.channels, 2);
  EXPECT_EQ(layout.format.sampleRate, 48000u);
  EXPECT_EQ(layout.format.formatTag, 1);
  EXPECT_EQ(layout.dataOffset, 44u);
  EXPECT_EQ(layout.dataBytes, 56u) << "to the end of the file, whatever DataSize says";
  EXPECT_EQ(layout.declaredDataBytes, 8u);
  EXPECT_TRUE(layout.faults.empty());
  EXPECT_TRUE(layout.chunks.empty());

  // The header's fields are signed: -2 is the 16-bit pattern of 0xFFFE and must be reported as
  // that tag. The length of 20 is less than the 44-byte header, so the data size has to stop at 0;
  // an unsigned 20 - 44 would come out enormous.
  h.ChannelCount = 1;
  h.FormatTag = -2;
  layout = CanonicalLayout(h, 20);
  EXPECT_FALSE(layout.formatUsable) << "the window program compares 16-bit stereo only";
  EXPECT_EQ(layout.format.channels, 1);
  EXPECT_EQ(layout.format.formatTag, 0xFFFE);
  EXPECT_EQ(layout.dataBytes, 0u);

  h = testing::CanonicalHeader(8);
  // Both fields are negative on purpose: -16 times -2 is 32 bits, which would pass for an ordinary
  // frame of 4 bytes. The expected 0 therefore needs the sign of each field checked, not just that
  // of the product.
  h.SampleBits = -16;
  h.ChannelCount = -2;
  layout = CanonicalLayout(h, 100);
  EXPECT_FALSE(layout.formatUsable);
  EXPECT_EQ(layout.format.FrameBytes(), 0u) << "a negative field gives no frame size";
}

}  // namespace
}  // namespace velmaris

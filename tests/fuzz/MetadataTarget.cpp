/*
 * Drives the metadata readers with arbitrary bytes and checks that what they return is fit to
 * show. The first byte picks the way in: a whole WAV file, the body of a single chunk, or a file
 * of another container form. Whole files are read twice, in pieces of different size, and both
 * readings must agree. CheckMetadata then looks for missing names and raw control characters and
 * compares the result with itself and with nothing. An empty text means that all held.
 */
#include "MetadataTarget.h"

#include <array>
#include <string_view>

#include "input/FileLayer.h"
#include "input/decoded/InputFile.h"
#include "input/tags/FormMetadata.h"
#include "metadata/ChunkFields.h"
#include "metadata/CompareMetadata.h"
#include "metadata/WavMetadata.h"
#include "metadata/XmlFields.h"
#include "support/ByteLiteral.h"

namespace velmaris::fuzz {

namespace {

using namespace testing::bytes;

// The position in this table is the value of the first input byte, and the empty tag stands for a
// whole WAV file. Inserting or reordering entries changes the meaning of the seeds and of inputs
// already stored.
constexpr std::array<const char*, 8> kTags = {"", "bext", "LIST", "cue ", "smpl", "fmt ", "iXML", "axml"};
// The forms other than RIFF, behind the chunks: form bytes 8 to 11.
constexpr std::array<Container, 4> kForms = {Container::Flac, Container::WavPack, Container::Aiff, Container::Caf};

// Where `text` is no UTF-8, or holds a C0 or C1 control or a bidirectional one; empty if nowhere.
std::string RawFault(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // The length follows from the lead byte. Zero marks bytes that cannot begin a character:
    // continuation bytes, 0xC0 and 0xC1, and those from 0xF5 up.
    const std::size_t length = lead < 0x80    ? 1
                               : lead >= 0xF5 ? 0
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC2 ? 2
                                              : 0;
    // Must precede the inner loop, which reads `length` bytes without looking at the end of the
    // text.
    if (length == 0 || i + length > text.size()) return "no UTF-8 at byte " + std::to_string(i);
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For E2 80 AE this gives 2, then 0x80, then 0x202E, which is one of the
    // bidirectional controls refused below.
    char32_t c = length == 1 ? lead : static_cast<char32_t>(lead & (0x7Fu >> length));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return "broken UTF-8 at byte " + std::to_string(i);
      c = c << 6 | static_cast<char32_t>(next & 0x3Fu);
    }
    const bool bidirectional =
        c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    // Tab and line breaks are refused too, as they lie below 0x20. The second range covers DEL and
    // the C1 controls and stops short of 0xA0, the no-break space.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || bidirectional) {
      return "control character " + std::to_string(static_cast<unsigned>(c)) + " at byte " + std::to_string(i);
    }
    i += length;
  }
  return "";
}

metadata::FileMetadata ReadWhole(const std::uint8_t* data, std::size_t size, std::size_t pieceBytes) {
  // Declared before the file that is opened by name, so it is destroyed after it.
  MemoryFiles files(pieceBytes);
  files.Hold("m.wav", data, size);
  WavFile file;
  std::string reason;
  // Input that does not open as a WAV file counts as having no metadata, which is no fault: two
  // empty readings are equal and pass CheckMetadata.
  if (!file.Open("m.wav", &reason)) return {};
  return metadata::ReadWavMetadata(file, size);
}

// The container is given by the caller and not taken from the bytes, so a reader may well meet
// data of quite another form and has to cope.
metadata::FileMetadata ReadForm(const std::uint8_t* data, std::size_t size, std::size_t pieceBytes,
                                Container container) {
  MemoryFiles files(pieceBytes);
  files.Hold("m", data, size);
  forms::InputFile file("m", ReadFunction{});
  std::string reason;
  if (!file.Open(&reason)) return {};
  return forms::ReadFormMetadata(file, container);
}

}  // namespace

std::string CheckMetadata(const metadata::FileMetadata& read) {
  for (const metadata::MetadataField& field : read.fields) {
    if (field.group.empty() || field.name.empty()) return "a field without its group or name";
    // Goes through the addresses of the four texts, so nothing is copied and a single test serves
    // them all.
    for (const std::string* text : {&field.group, &field.name, &field.value, &field.meaning}) {
      const std::string fault = RawFault(*text);
      if (!fault.empty()) return "field " + field.group + " " + field.name + ": " + fault;
    }
  }
  for (const metadata::MetadataFault& fault : read.faults) {
    if (fault.name.empty() || fault.text.empty()) return "a fault without its name or text";
    // Only the value is searched for raw characters. Name and text just have to be there.
    const std::string raw = RawFault(fault.value);
    if (!raw.empty()) return "fault " + fault.name + ": " + raw;
  }
  // Compared with itself, a file must show no change and keep as many fields as were read, so the
  // comparison may not merge or drop fields, even repeated ones.
  const metadata::MetadataComparison self = metadata::CompareMetadata(read, read);
  if (!self.Same() || self.fields.size() != read.fields.size())
    return "a file's fields not all kept against itself";
  // Against empty metadata every field must come out as lost, and none may vanish from the list.
  const metadata::MetadataComparison none = metadata::CompareMetadata(read, {});
  if (none.fields.size() != read.fields.size()) return "a file's fields not each lost against nothing";
  for (const metadata::ComparedField& f : none.fields) {
    if (f.state != metadata::FieldState::Lost) return "a field not lost against nothing";
  }
  return "";
}

std::string FuzzMetadata(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return "";
  // Twelve choices, 8 tags and then 4 containers. A first byte of 9 gives the second container,
  // and 12 starts again at the whole WAV file.
  const std::size_t form = data[0] % (kTags.size() + kForms.size());
  ++data;
  --size;
  if (form >= kTags.size()) {
    const Container container = kForms[form - kTags.size()];
    const metadata::FileMetadata whole = ReadForm(data, size, kFilePieceBytes, container);
    // With pieces of 61 bytes, headers and values can fall across the border between two reads.
    // The result must not depend on where those borders lie.
    if (ReadForm(data, size, 61, container) != whole) return "the metadata read in short pieces differs";
    return CheckMetadata(whole);
  }
  const char* tag = kTags[form];
  if (*tag == '\0') {
    const metadata::FileMetadata whole = ReadWhole(data, size, kFilePieceBytes);
    if (ReadWhole(data, size, 61) != whole) return "the metadata read in short pieces differs";
    return CheckMetadata(whole);
  }
  metadata::FileMetadata read;
  // The chunk's body goes straight to the parser without a file, so there are no pieces to vary
  // here. The fuzzer reaches the field code without having to build a valid file around it.
  metadata::ChunkFields(tag, std::string_view(reinterpret_cast<const char*>(data), size), read);
  return CheckMetadata(read);
}

std::vector<Seed> MetadataSeeds() {
  const auto seed = [](std::string name, std::uint8_t form, const Bytes& bytes) {
    return Seed{std::move(name), Bytes{form} + bytes};
  };
  // The fill after each text brings it to its fixed width, 6 + 26 and 3 + 29 bytes making 32 each,
  // and the parts before the closing lines add up to 602 bytes. 0xF9C0 and 0xFF9C are negative as
  // signed 16-bit values, -1600 and -100.
  const Bytes bext = Fill(256, 'd') + T("origin") + Fill(26) + T("REF") + Fill(29) + T("2026-01-0110:00:00") +
                     U32(48000) + U32(1) + U16(2) + Fill(64, 0xA5) + U16(0xF9C0) + U16(500) + U16(0xFF9C) +
                     U16(1) + U16(2) + Fill(180) + T("A=PCM,F=48000\r\nA=PCM,F=44100\r\n");
  // Both texts have an odd length, 5 bytes with the NUL and 3 without one, which is where RIFF
  // calls for a pad byte.
  const Bytes info = T("INFO") + Chunk("INAM", T(std::string("Song") + '\0')) + Chunk("ICMT", T("odd"));
  const Bytes cue = U32(2) + U32(1) + U32(0) + T("data") + U32(0) + U32(0) + U32(10) + U32(2) + U32(0) +
                    T("data") + U32(0) + U32(0) + U32(20);
  const Bytes smpl = Fill(28) + U32(1) + U32(0) + U32(1) + U32(0) + U32(5) + U32(9) + U32(0) + U32(0);
  // The 22 bytes announced as the extension are the last three parts: 2 for the valid bits, 4 for
  // the channel mask and 16 for the subformat.
  const Bytes fmt = U16(0xFFFE) + U16(2) + U32(48000) + U32(192000) + U16(4) + U16(16) + U16(22) + U16(16) +
                    U32(3) + Fill(16, 0x11);
  const std::string ixml =
      "<BWFXML a='1' b=\"2\"><TRACK_LIST><TRACK><NAME>L</NAME></TRACK><TRACK><NAME>R</NAME>"
      "</TRACK></TRACK_LIST><![CDATA[x]]><!-- c --></BWFXML>";
  std::string deep;
  // 200 elements inside one another, to test how the XML reader deals with depth.
  for (int i = 0; i < 200; ++i) deep += "<a>";
  deep += "x";
  for (int i = 0; i < 200; ++i) deep += "</a>";
  const Bytes pcm = Chunk("fmt ", U16(1) + U16(1) + U32(48000) + U32(96000) + U16(2) + U16(16));
  // The axml chunk stands behind the data, so a reader that stops at the samples would miss it.
  const Bytes whole = Riff(pcm + Chunk("bext", bext) + Chunk("LIST", info) + Chunk("cue ", cue) +
                           Chunk("smpl", smpl) + Chunk("iXML", T(ixml)) + Chunk("chna", T("abc")) +
                           Chunk("data", Fill(8)) + Chunk("axml", T("<a>t</a>")));
  // In RF64 a 32-bit size of 0xFFFFFFFF refers to the ds64 chunk, which here gives the data as 8
  // bytes.
  const Bytes rf64 = T("RF64") + U32(0xFFFFFFFF) + T("WAVE") + Chunk("ds64", U64(60) + U64(8) + U64(4) + U32(0)) +
                     pcm + Chunk("data", Fill(8), 0xFFFFFFFF) + Chunk("_PMX", T("<x/>"));
  // The numbers are positions in kTags. The huge-ixml seed declares a chunk of almost 4 GB with
  // only 8 bytes behind it, so the declared size cannot be relied on for reading.
  std::vector<Seed> seeds = {
      seed("whole.wav", 0, whole),
      seed("rf64.wav", 0, rf64),
      seed("huge-ixml.wav", 0, Riff(pcm + Chunk("data", Fill(8))) + T("iXML") + U32(0xFFFFFFF0) + T("<A>1</A>")),
      seed("bext-v2.bin", 1, bext),
      seed("bext-short.bin", 1, Fill(300, 'x')),
      seed("info.bin", 2, info),
      seed("cue.bin", 3, cue),
      seed("smpl.bin", 4, smpl),
      seed("fmt-extensible.bin", 5, fmt),
      seed("ixml.bin", 6, T(ixml)),
      seed("ixml-deep.bin", 6, T(deep)),
      seed("ixml-entity.bin", 6, T("<!DOCTYPE A [<!ENTITY e \"boom\">]><A>&e;&amp;&#27;</A>")),
      seed("ixml-malformed.bin", 6, T("<A><B>1</A>")),
      seed("axml.bin", 7, T("<ebuCoreMain><title>T</title></ebuCoreMain>")),
  };
  for (Seed& form : FormMetadataSeeds()) seeds.push_back(std::move(form));
  return seeds;
}

}  // namespace velmaris::fuzz

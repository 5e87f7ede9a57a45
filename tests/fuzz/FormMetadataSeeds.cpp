// The metadata target's seeds of the forms other than RIFF, spelled byte by byte: a FLAC stream of
// metadata blocks alone, a WavPack block with its stored RIFF header and an APEv2 tag behind it,
// AIFF text and marker chunks, CAF's info, strg, mark and regn.

#include <string>

#include "MetadataTarget.h"
#include "support/ByteLiteral.h"

namespace velmaris::fuzz {

namespace {

using namespace testing::bytes;

// The first byte holds the block type in its low seven bits and the last-block flag in the top
// one, so the closing cue sheet, type 5, starts with 0x85. The length counts the body alone.
Bytes FlacBlock(int type, const Bytes& body, bool last) {
  return Be(static_cast<std::uint64_t>(type | (last ? 0x80 : 0)), 1) + Be(body.size(), 3) + body;
}
Bytes VorbisEntry(const std::string& text) { return U32(text.size()) + T(text); }

Bytes Flac() {
  // 44100 Hz, 2 channels, 16 bits, 1000 samples, packed in 64 bits.
  const std::uint64_t packed =
      std::uint64_t{44100} << 44 | std::uint64_t{1} << 41 | std::uint64_t{15} << 36 | 1000;
  // Channel count and bit depth are stored less one, hence the 1 and the 15 in the packed word.
  // Zero frame sizes and a zero MD5 stand for unknown.
  const Bytes info = Be(4096, 2) + Be(4096, 2) + Be(0, 3) + Be(0, 3) + Be(packed, 8) + Fill(16);
  const Bytes comments = VorbisEntry("reference") + U32(3) + VorbisEntry("TITLE=Tape 7") +
                         VorbisEntry("ARTIST=Ann") + VorbisEntry("DATE=1971");
  const Bytes picture = Be(3, 4) + Be(9, 4) + T("image/png") + Be(4, 4) + T("desc") + Be(1, 4) + Be(1, 4) +
                        Be(24, 4) + Be(0, 4) + Be(8, 4) + T("\x89PNG\r\n\x1a\n");
  // Texts are padded to fixed fields, 6 + 26 and 3 + 29 bytes both giving 32, and 602 bytes
  // precede the coding history. Changing a text means changing its fill too.
  const Bytes bext = Fill(256, 'd') + T("origin") + Fill(26) + T("REF") + Fill(29) + T("2026-01-0110:00:00") +
                     Fill(10) + Fill(64) + Fill(190) + T("A=PCM\r\n");
  // Two tracks: track 1 with one index point, then the lead-out, number 170, which has none and
  // lies at sample 1000, the length of the stream.
  const Bytes cuesheet = T("1234567890123") + Fill(115) + Be(88200, 8) + Be(0x80, 1) + Fill(258) + Be(2, 1) +
                         Be(0, 8) + Be(1, 1) + T("USABC1234567") + Fill(14) + Be(1, 1) + Be(0, 8) + Be(1, 1) +
                         Fill(3) + Be(1000, 8) + Be(170, 1) + Fill(12) + Fill(14) + Be(0, 1);
  return T("fLaC") + FlacBlock(0, info, false) + FlacBlock(4, comments, false) + FlacBlock(6, picture, false) +
         FlacBlock(2, T("riff") + T("RIFF") + U32(4000) + T("WAVE"), false) +
         FlacBlock(2, T("riff") + Chunk("bext", bext), false) +
         FlacBlock(2, T("riff") + T("data") + U32(4000), false) + FlacBlock(5, cuesheet, true);
}

Bytes ApeItem(const std::string& key, const std::string& value) {
  return U32(value.size()) + U32(0) + T(key) + Fill(1) + T(value);
}
// The size field covers the items and this 32-byte footer: items of 20 and 17 bytes give 69. The
// count comes from the caller and has to match the items.
Bytes ApeTag(const Bytes& items, std::uint32_t count) {
  return items + T("APETAGEX") + U32(2000) + U32(items.size() + 32) + U32(count) + U32(0) + Fill(8);
}

Bytes WavPack() {
  const Bytes fmt = U16(1) + U16(2) + U32(44100) + U32(176400) + U16(4) + U16(16);
  const Bytes header = T("RIFF") + U32(4000) + T("WAVE") + Chunk("fmt ", fmt) + Chunk("iXML", T("<A>1</A>")) +
                       T("data") + U32(4000);
  // The size byte counts 16-bit words, so the header must have an even length of at most 510
  // bytes.
  const Bytes sub = Be(0x21, 1) + Be(header.size() / 2, 1) + header;
  const Bytes block = U16(0x410) + Fill(2) + U32(1000) + U32(0) + U32(1000) + U32(0) + U32(0) + sub;
  return T("wvpk") + U32(block.size()) + block + ApeTag(ApeItem("Title", "Tape 7") + ApeItem("Year", "1971"), 2);
}

Bytes AiffChunk(const std::string& tag, const Bytes& payload) {
  Bytes chunk = T(tag) + Be(payload.size(), 4) + payload;
  // The pad byte keeps the next chunk on an even offset and is not counted in the size: the
  // one-byte ANNO says 1 but takes up two.
  if (payload.size() % 2 == 1) chunk.push_back(0);
  return chunk;
}
Bytes Aiff() {
  const Bytes mark = Be(2, 2) + Be(1, 2) + Be(0, 4) + Be(5, 1) + T("start") + Be(2, 2) + Be(441, 4) + Be(2, 1) +
                     T("in") + Fill(1);
  const Bytes comt = Be(1, 2) + Be(0, 4) + Be(2, 2) + Be(3, 2) + T("odd") + Fill(1);
  const Bytes chunks = AiffChunk("COMM", Fill(18)) + AiffChunk("NAME", T("Tape 7")) + AiffChunk("AUTH", T("Ann")) +
                       AiffChunk("(c) ", T("2026")) + AiffChunk("ANNO", T("a")) + AiffChunk("MARK", mark) +
                       AiffChunk("COMT", comt) + AiffChunk("SSND", Fill(24));
  return T("FORM") + Be(chunks.size() + 4, 4) + T("AIFF") + chunks;
}

Bytes CafChunk(const std::string& tag, const Bytes& payload) { return T(tag) + Be(payload.size(), 8) + payload; }
// The frame position is a double passed as its bit pattern: 0x408F400000000000 is 1000.0.
Bytes CafMarker(std::uint32_t type, std::uint64_t frameBits, std::uint32_t nameId) {
  return Be(type, 4) + Be(frameBits, 8) + Be(nameId, 4) + Fill(8) + Be(0, 4);
}
Bytes Caf() {
  const Bytes info =
      Be(2, 4) + T("title") + Fill(1) + T("Tape 7") + Fill(1) + T("year") + Fill(1) + T("1971") + Fill(1);
  // Offsets count from the first string: intro and its NUL take 6 bytes, so out starts at 6. The
  // markers below refer to these strings by the ids 1 and 2.
  const Bytes strg =
      Be(2, 4) + Be(1, 4) + Be(0, 8) + Be(2, 4) + Be(6, 8) + T("intro") + Fill(1) + T("out") + Fill(1);
  const Bytes mark = Be(0, 4) + Be(1, 4) + CafMarker(0x63756520, 0x408F400000000000, 1);
  const Bytes regn = Be(0, 4) + Be(1, 4) + Be(7, 4) + Be(0, 4) + Be(2, 4) + CafMarker(1, 0x408F400000000000, 1) +
                     CafMarker(2, 0x40A3880000000000, 2);
  return T("caff") + Be(0x00010000, 4) + CafChunk("desc", Fill(32)) + CafChunk("info", info) +
         CafChunk("strg", strg) + CafChunk("mark", mark) + CafChunk("regn", regn) + CafChunk("data", Fill(12));
}

}  // namespace

std::vector<Seed> FormMetadataSeeds() {
  return {
      {"form-tags.flac", Bytes{8} + Flac()},
      {"form-tags.wv", Bytes{9} + WavPack()},
      {"form-text.aiff", Bytes{10} + Aiff()},
      {"form-info.caf", Bytes{11} + Caf()},
  };
}

}  // namespace velmaris::fuzz

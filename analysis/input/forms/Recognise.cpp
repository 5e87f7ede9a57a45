#include "input/forms/Recognise.h"

#include <array>
#include <cstring>

#include "input/decoded/InputFile.h"

namespace velmaris::forms {

namespace {

bool At(const std::uint8_t* bytes, std::size_t size, std::size_t offset, const char* text) {
  const std::size_t length = std::strlen(text);
  return offset + length <= size && std::memcmp(bytes + offset, text, length) == 0;
}

Recognised Lossy(const char* name) { return {nullptr, "lossy", name}; }

// An MPEG audio frame header: the sync, then a version, layer, bit rate and rate that exist.
Recognised MpegAudio(const std::uint8_t* b, std::size_t size) {
  if (size < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return {};
  const int version = (b[1] >> 3) & 3;
  const int layer = (b[1] >> 1) & 3;
  if (layer == 0) return version == 2 || version == 3 ? Lossy("AAC") : Recognised{};
  if (version == 1 || (b[2] >> 4) == 15 || ((b[2] >> 2) & 3) == 3) return {};
  static const char* const kNames[] = {"", "MP3", "MP2", "MP1"};
  return Lossy(kNames[layer]);
}

// The first packet of an Ogg stream names its codec: those that are no form of the table.
Recognised OggLossy(const std::uint8_t* b, std::size_t size) {
  if (size < 27) return {};
  const std::size_t packet = 27 + b[26];
  if (At(b, size, packet, "\x01vorbis")) return Lossy("Ogg Vorbis");
  if (At(b, size, packet, "OpusHead")) return Lossy("Opus");
  return {};
}

// An ID3v2 tag in front (its size synch-safe, a footer behind it where flagged): what follows it.
Recognised BehindId3(const std::uint8_t* b, std::size_t size, InputFile& file) {
  if (size < 10) return {};
  std::uint64_t tag = 10 + ((std::uint64_t{b[6]} & 0x7F) << 21 | (std::uint64_t{b[7]} & 0x7F) << 14 |
                            (std::uint64_t{b[8]} & 0x7F) << 7 | (std::uint64_t{b[9]} & 0x7F));
  if (b[5] & 0x10) tag += 10;
  std::array<std::uint8_t, 4> next{};
  if (!file.Seek(tag) || file.ReadSome(next.data(), next.size()) < next.size()) return {};
  if (const FormRow* form = FormAt(next.data(), next.size()); form && form->behindId3) return {form, "", ""};
  return MpegAudio(next.data(), next.size());
}

}  // namespace

Recognised Recognise(const std::uint8_t* head, std::size_t size, InputFile& file) {
  if (const FormRow* form = FormAt(head, size)) return {form, "", ""};
  if (At(head, size, 0, "OggS")) return OggLossy(head, size);
  if (At(head, size, 0, "ID3")) return BehindId3(head, size, file);
  if (At(head, size, 4, "ftyp")) return {nullptr, "not read", "MP4"};
  return MpegAudio(head, size);
}

}  // namespace velmaris::forms

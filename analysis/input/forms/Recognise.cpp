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

// An MPEG audio frame header: the sync, then a version, layer, bit rate and rate that exist.
Recognised MpegAudio(const std::uint8_t* b, std::size_t size) {
  if (size < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return {};
  const int version = (b[1] >> 3) & 3;
  const int layer = (b[1] >> 1) & 3;
  if (layer == 0) return version == 2 || version == 3 ? Recognised{Form::Lossy, "AAC"} : Recognised{};
  if (version == 1 || (b[2] >> 4) == 15 || ((b[2] >> 2) & 3) == 3) return {};
  static const char* const kNames[] = {"", "MP3", "MP2", "MP1"};
  return {Form::Lossy, kNames[layer]};
}

// The first packet of an Ogg stream names its codec.
Recognised Ogg(const std::uint8_t* b, std::size_t size) {
  if (size < 27) return {};
  const std::size_t packet = 27 + b[26];
  if (At(b, size, packet,
         "\x7F"
         "FLAC"))
    return {Form::OggFlac, "Ogg FLAC"};
  if (At(b, size, packet, "\x01vorbis")) return {Form::Lossy, "Ogg Vorbis"};
  if (At(b, size, packet, "OpusHead")) return {Form::Lossy, "Opus"};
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
  const std::uint8_t* n = next.data();
  if (At(n, 4, 0, "RIFF") || At(n, 4, 0, "RIFX") || At(n, 4, 0, "RF64") || At(n, 4, 0, "BW64"))
    return {Form::Riff, "WAV"};
  // libFLAC skips an ID3v2 tag itself.
  if (At(n, 4, 0, "fLaC")) return {Form::Flac, "FLAC"};
  return MpegAudio(n, next.size());
}

// Wave64's riff and wave GUIDs, in the byte order the file stores them.
constexpr std::uint8_t kW64Riff[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                       0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr std::uint8_t kW64Wave[16] = {'w',  'a',  'v',  'e',  0xF3, 0xAC, 0xD3, 0x11,
                                       0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

// The forms libsndfile reads for us.
Recognised SndfileForm(const std::uint8_t* b, std::size_t size) {
  if (At(b, size, 0, "FORM") && At(b, size, 8, "AIFF")) return {Form::Aiff, "AIFF"};
  if (At(b, size, 0, "FORM") && At(b, size, 8, "AIFC")) return {Form::Aifc, "AIFF-C"};
  if (At(b, size, 0, "caff")) return {Form::Caf, "CAF"};
  if (size >= 40 && std::memcmp(b, kW64Riff, 16) == 0 && std::memcmp(b + 24, kW64Wave, 16) == 0)
    return {Form::W64, "W64"};
  return {};
}

}  // namespace

Recognised Recognise(const std::uint8_t* head, std::size_t size, InputFile& file) {
  if (At(head, size, 0, "fLaC")) return {Form::Flac, "FLAC"};
  if (At(head, size, 0, "wvpk")) return {Form::WavPack, "WavPack"};
  if (At(head, size, 0, "OggS")) return Ogg(head, size);
  if (At(head, size, 0, "ID3")) return BehindId3(head, size, file);
  if (const Recognised form = SndfileForm(head, size); form.form != Form::Unknown) return form;
  if (At(head, size, 4, "ftyp")) return {Form::NotRead, "MP4"};
  return MpegAudio(head, size);
}

}  // namespace velmaris::forms

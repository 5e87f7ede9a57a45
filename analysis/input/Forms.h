#pragma once

// Every form this program reads, one row each: the first bytes that show it, its names in the
// report and the JSON, the extensions folder mode takes for it, and which reader opens it. The
// lists of forms in the help, the completion, the manual and the JSON schema are checked
// against this table by a test.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmaris {

// What holds a file's samples and how they are coded there, beside the sample format the
// comparison reads them in: a form of the table, and a codec of kCodecs.
enum class Container {
  Unknown,  // no form this program reads
  Wav,
  Rifx,
  Rf64,
  Bw64,
  Flac,
  OggFlac,
  WavPack,
  Aiff,
  Aifc,
  W64,
  Caf,
};

enum class Codec {
  Unknown,
  Pcm,  // integer samples as stored
  Float,
  Flac,
  WavPack,
  Alac,
};

// Which folder's reader opens a form: RIFF's own chunk reading, or a library's.
enum class FormReader {
  Riff,
  Flac,
  WavPack,
  Sndfile,
};

// Bytes a file holds at `offset`. An Ogg stream's first packet starts behind a page header of
// its own length: kAtFirstOggPacket stands for that place.
struct Mark {
  std::size_t offset;
  std::string_view bytes;  // none where the form needs no second mark
};
inline constexpr std::size_t kAtFirstOggPacket = SIZE_MAX;

struct FormRow {
  Container container;
  std::array<Mark, 2> magic;
  std::string_view reportName;                 // the report's Container line
  std::string_view jsonName;                   // JSON `container`
  std::array<std::string_view, 2> extensions;  // lower case, no dot; "" for none
  FormReader reader;
  bool behindId3;  // also recognised behind an ID3v2 tag in front, which its reader skips
};

// clang-format off
// Every place is given, "" where unused: GCC 12 does not count through a string_view left to
// its default in a constant.
inline constexpr FormRow kForms[] = {
  {Container::Wav,     {{{0, "RIFF"}, {0, ""}}},     "WAV",      "wav",      {"wav", ""},     FormReader::Riff,    true},
  {Container::Rifx,    {{{0, "RIFX"}, {0, ""}}},     "RIFX",     "rifx",     {"", ""},        FormReader::Riff,    true},
  {Container::Rf64,    {{{0, "RF64"}, {0, ""}}},     "RF64",     "rf64",     {"", ""},        FormReader::Riff,    true},
  {Container::Bw64,    {{{0, "BW64"}, {0, ""}}},     "BW64",     "bw64",     {"", ""},        FormReader::Riff,    true},
  {Container::Flac,    {{{0, "fLaC"}, {0, ""}}},     "FLAC",     "flac",     {"flac", ""},    FormReader::Flac,    true},
  {Container::OggFlac, {{{0, "OggS"}, {kAtFirstOggPacket, "\x7F" "FLAC"}}},
                                                     "Ogg FLAC", "ogg_flac", {"oga", ""},     FormReader::Flac,    false},
  {Container::WavPack, {{{0, "wvpk"}, {0, ""}}},     "WavPack",  "wavpack",  {"wv", ""},      FormReader::WavPack, false},
  {Container::Aiff,    {{{0, "FORM"}, {8, "AIFF"}}}, "AIFF",     "aiff",     {"aif", "aiff"}, FormReader::Sndfile, false},
  {Container::Aifc,    {{{0, "FORM"}, {8, "AIFC"}}}, "AIFF-C",   "aifc",     {"aifc", ""},    FormReader::Sndfile, false},
  // Wave64's riff and wave GUIDs, in the byte order the file stores them.
  {Container::W64,     {{{0, std::string_view("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16)},
                         {24, std::string_view("wave\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 16)}}},
                                                     "W64",      "w64",      {"w64", ""},     FormReader::Sndfile, false},
  {Container::Caf,     {{{0, "caff"}, {0, ""}}},     "CAF",      "caf",      {"caf", ""},     FormReader::Sndfile, false},
};

struct CodecRow {
  Codec codec;
  std::string_view jsonName;  // JSON `codec`
};

inline constexpr CodecRow kCodecs[] = {
  {Codec::Pcm,     "pcm"},
  {Codec::Float,   "float"},
  {Codec::Flac,    "flac"},
  {Codec::WavPack, "wavpack"},
  {Codec::Alac,    "alac"},
};
// clang-format on

namespace forms_detail {

constexpr std::size_t ExtensionCount() {
  std::size_t count = 0;
  for (const FormRow& form : kForms) {
    for (const std::string_view extension : form.extensions) {
      if (!extension.empty()) ++count;
    }
  }
  return count;
}

}  // namespace forms_detail

// Every form's extensions, in the table's order: the names folder mode takes.
inline constexpr auto kFormExtensions = [] {
  std::array<std::string_view, forms_detail::ExtensionCount()> all{};
  std::size_t n = 0;
  for (const FormRow& form : kForms) {
    for (const std::string_view extension : form.extensions) {
      if (!extension.empty()) all[n++] = extension;
    }
  }
  return all;
}();

// The row of `container`; null for Container::Unknown.
const FormRow* FormOf(Container container);
// The row whose marks the file's first `size` bytes hold; null where none does.
const FormRow* FormAt(const std::uint8_t* head, std::size_t size);
// The RIFF form whose id `id` is; Container::Unknown where none is.
Container RiffFormOf(const std::array<char, 4>& id);
// The JSON name of `codec`; empty for Codec::Unknown.
std::string_view CodecJsonName(Codec codec);

}  // namespace velmaris

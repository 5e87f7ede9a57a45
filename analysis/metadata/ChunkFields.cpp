/*
 * Turns the payload of a RIFF chunk into named text fields, appended in the order of the chunk's
 * layout. A caller asks ReadsFieldByField whether a payload is of a known kind and then passes it
 * to ChunkFields, which picks the decoder by tag. That order matters for LIST, whose type
 * ChunkFields does not check again. The decoders share little-endian readers that give 0 past the
 * end of the payload, so a short chunk is never read out of bounds.
 */
#include "metadata/ChunkFields.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "metadata/FieldText.h"
#include "metadata/XmlFields.h"

namespace velmaris::metadata {

namespace {

std::uint32_t U32(std::string_view bytes, std::size_t at) {
  // Out of range reads as 0, so a count missing from a short payload means no entries.
  if (at + 4 > bytes.size()) return 0;
  const auto b = [&](std::size_t i) {
    // Goes through uint8_t because char may be signed: 0x80 would otherwise widen to 0xFFFFFF80
    // and overwrite the higher bytes in the OR.
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i]));
  };
  return b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
}
std::uint16_t U16(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}
// The bytes of a fixed-size text field up to its first NUL; what the payload holds of it.
std::string_view TextField(std::string_view bytes, std::size_t at, std::size_t size) {
  // substr throws for a start beyond the end, so that case is answered first; a size beyond the
  // end it merely clips.
  if (at >= bytes.size()) return {};
  std::string_view field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

void Add(FileMetadata& out, const char* group, std::string name, std::string value, std::string meaning = "") {
  out.fields.push_back(MetadataField{group, std::move(name), std::move(value), std::move(meaning)});
}

std::string Hundredths(std::uint16_t stored) {
  // The stored bits are a signed number of hundredths: 0xF8C6 is -1850 and gives "-18.50".
  const int value = static_cast<std::int16_t>(stored);
  std::array<char, 16> text{};
  // The sign is printed by itself because the whole part can lose it: -50 / 100 is 0, yet the text
  // must be "-0.50".
  std::snprintf(text.data(), text.size(), "%s%d.%02d", value < 0 ? "-" : "", std::abs(value) / 100,
                std::abs(value) % 100);
  return text.data();
}

void CodingHistory(std::string_view history, FileMetadata& out) {
  history = history.substr(0, history.find('\0'));
  std::size_t line = 0;
  while (!history.empty()) {
    const std::size_t end = history.find('\n');
    std::string_view text = history.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Only lines with text are numbered: "A", an empty line and "B" become CodingHistory 1 and 2.
    if (!text.empty()) Add(out, group::kBext, "CodingHistory " + std::to_string(++line), ByteFieldText(text));
    // The last line may lack its newline; without this exit, end + 1 would wrap to 0 and the loop
    // would never finish.
    if (end == std::string_view::npos) break;
    history.remove_prefix(end + 1);
  }
}

// Versions 0 to 2: version 1 adds the UMID, version 2 the loudness; the rest is CodingHistory.
void BextFields(std::string_view p, FileMetadata& out) {
  struct Text {
    const char* name;
    std::size_t at;
    std::size_t size;
  };
  static constexpr std::array<Text, 5> kTexts = {{{"Description", 0, 256},
                                                  {"Originator", 256, 32},
                                                  {"OriginatorReference", 288, 32},
                                                  {"OriginationDate", 320, 10},
                                                  {"OriginationTime", 330, 8}}};
  for (const Text& t : kTexts) Add(out, group::kBext, t.name, ByteFieldText(TextField(p, t.at, t.size)));
  // The low word comes first. The high one is widened before the shift, since shifting 32 bits by
  // 32 is undefined; low 5 and high 1 give 4294967301.
  const std::uint64_t timeReference = U32(p, 338) | static_cast<std::uint64_t>(U32(p, 342)) << 32;
  Add(out, group::kBext, "TimeReference", std::to_string(timeReference));
  const std::uint16_t version = U16(p, 346);
  Add(out, group::kBext, "Version", std::to_string(version));
  // The size test keeps substr within its bounds; a payload that ends inside the 64 bytes gives
  // those it has.
  if (version >= 1 && p.size() > 348) Add(out, group::kBext, "UMID", HexText(p.substr(348, 64)));
  if (version >= 2) {
    static constexpr std::array<const char*, 5> kLoudness = {"LoudnessValue", "LoudnessRange", "MaxTruePeakLevel",
                                                             "MaxMomentaryLoudness", "MaxShortTermLoudness"};
    // Five 16-bit values at 412, 414 and so on to 420.
    for (std::size_t i = 0; i < kLoudness.size(); ++i)
      Add(out, group::kBext, kLoudness[i], Hundredths(U16(p, 412 + 2 * i)));
  }
  // The history starts behind the fixed part of 602 bytes; the bytes from 422 up to it are not
  // reported.
  if (p.size() > 602) CodingHistory(p.substr(602), out);
}

// The RIFF INFO tags that TagLib's property map names.
std::string InfoMeaning(std::string_view tag) {
  static constexpr std::array<std::pair<const char*, const char*>, 10> kMeanings = {{{"INAM", "TITLE"},
                                                                                     {"IART", "ARTIST"},
                                                                                     {"IPRD", "ALBUM"},
                                                                                     {"ICMT", "COMMENT"},
                                                                                     {"IGNR", "GENRE"},
                                                                                     {"ICRD", "DATE"},
                                                                                     {"IPRT", "TRACKNUMBER"},
                                                                                     {"ITRK", "TRACKNUMBER"},
                                                                                     {"ICOP", "COPYRIGHT"},
                                                                                     {"ISFT", "ENCODEDBY"}}};
  for (const auto& [info, meaning] : kMeanings) {
    if (tag == info) return meaning;
  }
  // An unlisted tag still becomes a field in InfoFields, only without a meaning to match it by.
  return "";
}

void InfoFields(std::string_view p, FileMetadata& out) {
  std::size_t at = 4;  // behind "INFO"
  while (at + 8 <= p.size()) {
    const std::string_view tag = p.substr(at, 4);
    const std::uint32_t size = U32(p, at + 4);
    // A size that runs past the payload is clipped here, so the last item's text is kept as far as
    // it goes.
    const std::string_view text = TextField(p, at + 8, size);
    Add(out, group::kListInfo, ByteFieldText(tag), ByteFieldText(text), InfoMeaning(tag));
    // Items start at even offsets: a 5-byte text takes 8 + 5 + 1 = 14 bytes.
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
    // Stops before `at` is used again, as adding so large a size could wrap a 32-bit size_t.
    if (size > p.size()) break;
  }
}

void CueFields(std::string_view p, FileMetadata& out) {
  const std::uint32_t count = U32(p, 0);
  // The stored count is bounded by the whole 24-byte points present: a 52-byte payload gives at
  // most (52 - 4) / 24 = 2, whatever the count says.
  for (std::size_t i = 0; i < count && 4 + 24 * (i + 1) <= p.size(); ++i) {
    const std::size_t at = 4 + 24 * i;
    // Named by the id stored in the file, not by position, so two points can bear the same name.
    Add(out, group::kCue, "point " + std::to_string(U32(p, at)),
        "position " + std::to_string(U32(p, at + 4)) + ", chunk " + ByteFieldText(p.substr(at + 8, 4)) +
            ", start " + std::to_string(U32(p, at + 12)) + ", block " + std::to_string(U32(p, at + 16)) +
            ", offset " + std::to_string(U32(p, at + 20)));
  }
}

void SmplFields(std::string_view p, FileMetadata& out) {
  static constexpr std::array<const char*, 7> kHeader = {"Manufacturer",  "Product",           "SamplePeriod",
                                                         "MIDIUnityNote", "MIDIPitchFraction", "SMPTEFormat",
                                                         "SMPTEOffset"};
  // The seven header words lie at 0 to 24 and read as 0 where the payload is short.
  for (std::size_t i = 0; i < kHeader.size(); ++i)
    Add(out, group::kSmpl, kHeader[i], std::to_string(U32(p, 4 * i)));
  const std::uint32_t loops = U32(p, 28);
  // Loops start at 36, behind the count at 28 and a word at 32 that is not reported. A 60-byte
  // payload has room for one, and loops are numbered from 1 in stored order.
  for (std::size_t i = 0; i < loops && 36 + 24 * (i + 1) <= p.size(); ++i) {
    const std::size_t at = 36 + 24 * i;
    Add(out, group::kSmpl, "loop " + std::to_string(i + 1),
        "id " + std::to_string(U32(p, at)) + ", type " + std::to_string(U32(p, at + 4)) + ", start " +
            std::to_string(U32(p, at + 8)) + ", end " + std::to_string(U32(p, at + 12)) + ", fraction " +
            std::to_string(U32(p, at + 16)) + ", play count " + std::to_string(U32(p, at + 20)));
  }
}

// Only WAVE_FORMAT_EXTENSIBLE holds more than the sample format: the channel mask and the
// sub-format's GUID.
void FmtFields(std::string_view p, FileMetadata& out) {
  // The GUID ends at 24 + 16 = 40, so a shorter payload gives nothing; the check also keeps both
  // substr and U32 below within bounds.
  if (U16(p, 0) != 0xFFFE || p.size() < 40) return;
  std::array<char, 16> mask{};
  // Always eight digits: a mask of 3 gives "0x00000003".
  std::snprintf(mask.data(), mask.size(), "0x%08X", static_cast<unsigned>(U32(p, 20)));
  Add(out, group::kFmt, "ChannelMask", mask.data());
  Add(out, group::kFmt, "SubFormat", HexText(p.substr(24, 16)));
}

}  // namespace

bool ReadsFieldByField(std::string_view tag, std::string_view payload) {
  // A LIST of another type is declined here; a payload under 4 bytes compares unequal and is
  // declined too.
  if (tag == "LIST") return payload.substr(0, 4) == "INFO";
  // Tags are compared as four characters, so the trailing space of "cue " and "fmt " counts.
  return tag == "bext" || tag == "cue " || tag == "smpl" || tag == "fmt " || tag == "iXML" || tag == "axml";
}

void ChunkFields(std::string_view tag, std::string_view payload, FileMetadata& out) {
  // At most one of these tests holds, so their order is free; an unknown tag adds nothing. A new
  // decoder needs its tag in ReadsFieldByField as well.
  if (tag == "bext") BextFields(payload, out);
  if (tag == "LIST") InfoFields(payload, out);
  if (tag == "cue ") CueFields(payload, out);
  if (tag == "smpl") SmplFields(payload, out);
  if (tag == "fmt ") FmtFields(payload, out);
  if (tag == "iXML") XmlFields(group::kIxml, payload, out);
  if (tag == "axml") XmlFields(group::kAxml, payload, out);
}

}  // namespace velmaris::metadata

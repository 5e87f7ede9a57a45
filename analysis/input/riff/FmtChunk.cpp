// The chunk walk's reading of the fmt chunk: the sample format, and whether its fields agree.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "core/LittleEndian.h"
#include "input/riff/ChunkLayout.h"
#include "input/riff/ChunkParts.h"

namespace velmaris::chunk_walk {

namespace {

constexpr std::uint64_t kFmtPlainBytes = 16;
constexpr std::uint64_t kFmtExtensibleBytes = 40;
constexpr int kMostChannels = 64;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_PCM as stored; _IEEE_FLOAT and the rest of the family differ from it only
// in the format tag at its start.
constexpr std::array<std::uint8_t, 16> kGuidPcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The ambisonic B-format's PCM and float subformats, as stored.
constexpr std::array<std::uint8_t, 16> kGuidAmbisonicPcm = {0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xD3, 0x11,
                                                            0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 16> kGuidAmbisonicFloat = {0x03, 0x00, 0x00, 0x00, 0x21, 0x07, 0xD3, 0x11,
                                                              0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

// Codings that hold no PCM samples: what the refusal names.
struct OtherCoding {
  std::uint16_t tag;
  const char* name;  // layout_fault::kNotPcm or kLossy
  const char* text;
  const char* coding;
};

// clang-format off
constexpr OtherCoding kOtherCodings[] = {
    {0x0002, layout_fault::kNotPcm, "not PCM", "MS ADPCM"},
    {0x0006, layout_fault::kNotPcm, "not PCM", "A-law"},
    {0x0007, layout_fault::kNotPcm, "not PCM", "mu-law"},
    {0x0010, layout_fault::kNotPcm, "not PCM", "OKI ADPCM"},
    {0x0011, layout_fault::kNotPcm, "not PCM", "IMA ADPCM"},
    {0x0014, layout_fault::kNotPcm, "not PCM", "G.723 ADPCM"},
    {0x0040, layout_fault::kNotPcm, "not PCM", "G.721 ADPCM"},
    {0x0064, layout_fault::kNotPcm, "not PCM", "G.726 ADPCM"},
    {0x0031, layout_fault::kLossy,  "lossy",   "GSM 6.10"},
    {0x0050, layout_fault::kLossy,  "lossy",   "MPEG"},
    {0x0055, layout_fault::kLossy,  "lossy",   "MP3"},
    {0x00FF, layout_fault::kLossy,  "lossy",   "AAC"},
    {0x0160, layout_fault::kLossy,  "lossy",   "WMA"},
    {0x0161, layout_fault::kLossy,  "lossy",   "WMA"},
    {0x0162, layout_fault::kLossy,  "lossy",   "WMA Pro"},
    {0x0163, layout_fault::kNotPcm, "not PCM", "WMA Lossless"},
    {0x1610, layout_fault::kLossy,  "lossy",   "AAC"},
    {0x2000, layout_fault::kLossy,  "lossy",   "AC-3"},
    {0x2001, layout_fault::kLossy,  "lossy",   "DTS"},
};
// clang-format on

// How the samples are coded, as the format tag or the extensible format's subformat names it.
enum class Coding { Integer, Float, Other, Unknown };

struct CodingOf {
  Coding coding = Coding::Unknown;
  const OtherCoding* other = nullptr;  // for Coding::Other
};

CodingOf CodingOfTag(std::uint16_t tag) {
  if (tag == kTagPcm) return {Coding::Integer};
  if (tag == kTagFloat) return {Coding::Float};
  for (const OtherCoding& other : kOtherCodings) {
    if (other.tag == tag) return {Coding::Other, &other};
  }
  return {};
}

// The subformats of the KSDATAFORMAT family carry a format tag in front of a fixed tail.
CodingOf CodingOfSubformat(const std::uint8_t* guid) {
  if (std::equal(kGuidAmbisonicPcm.begin(), kGuidAmbisonicPcm.end(), guid)) return {Coding::Integer};
  if (std::equal(kGuidAmbisonicFloat.begin(), kGuidAmbisonicFloat.end(), guid)) return {Coding::Float};
  if (!std::equal(kGuidPcm.begin() + 2, kGuidPcm.end(), guid + 2)) return {};
  const CodingOf byTag = CodingOfTag(le::U16(guid));
  return byTag.coding == Coding::Integer || byTag.coding == Coding::Float || byTag.other ? byTag : CodingOf{};
}

// A GUID as it is written: its first three fields as numbers, then its last eight bytes.
std::string GuidText(const std::uint8_t* guid) {
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", le::U32(guid),
                le::U16(guid + 4), le::U16(guid + 6), guid[8], guid[9], guid[10], guid[11], guid[12], guid[13],
                guid[14], guid[15]);
  return text;
}

// A RIFX fmt's fields (and its sub-format's first three) turned round in place.
void ToLittleEndian(std::array<std::uint8_t, kFmtExtensibleBytes>& b) {
  // clang-format off
  constexpr std::pair<std::size_t, std::size_t> kFields[] = {
      {0, 2}, {2, 2}, {4, 4}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 4}, {24, 4}, {28, 2}, {30, 2}};
  // clang-format on
  for (const auto& [at, size] : kFields) {
    std::reverse(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
}

// A plain fmt of a bit count that fills no whole bytes (12 in 2, 20 in 3): the bytes of a sample
// from the block alignment, where it gives them whole and wide enough, else the fewest that hold it.
int ContainerBitsOf(int bits, int channels, std::uint16_t blockAlign) {
  if (bits % 8 == 0) return bits;
  const bool alignmentFits =
      channels > 0 && blockAlign != 0 && blockAlign % channels == 0 && blockAlign / channels * 8 >= bits;
  return 8 * (alignmentFits ? blockAlign / channels : (bits + 7) / 8);
}

// Fields that no file of a supported format holds; each is a fault of its own.
void CheckFields(const SampleFormat& f, std::uint16_t blockAlign, LayoutFaults& faults) {
  const bool isFloat = f.type == SampleType::Float;
  const bool channelsFit = f.channels >= 1 && f.channels <= kMostChannels;
  const int c = f.containerBits;
  const bool containerFits = isFloat ? (c == 32 || c == 64) : (c == 8 || c == 16 || c == 24 || c == 32 || c == 64);
  if (!channelsFit) faults.FmtInconsistent("channels", static_cast<std::uint64_t>(f.channels));
  if (f.sampleRate == 0) faults.FmtInconsistent("sample rate", 0);
  if (!containerFits) faults.FmtInconsistent("container", static_cast<std::uint64_t>(c));
  if (f.validBits > c) faults.FmtInconsistent("valid bits", static_cast<std::uint64_t>(f.validBits));
  if (channelsFit && containerFits && blockAlign != f.FrameBytes()) {
    faults.Add(layout_fault::kBlockAlignmentTaken, "fmt inconsistent",
               "block alignment " + std::to_string(blockAlign) + ", taken as " + std::to_string(f.FrameBytes()),
               false);
  }
}

}  // namespace

void ReadFmt(FileBytes& bytes, const ChunkHeader& h, SampleFormat& f, LayoutFaults& faults) {
  if (h.size < kFmtPlainBytes) {
    f = SampleFormat{SampleType::Int, 0, 0, 0, 0, 0, 0};
    faults.FmtInconsistent("size", h.size);
    return;
  }
  std::array<std::uint8_t, kFmtExtensibleBytes> b{};
  bytes.Read(h.PayloadOffset(), b.data(), static_cast<std::size_t>(std::min(h.size, kFmtExtensibleBytes)));
  if (bytes.bigEndian) ToLittleEndian(b);
  const std::uint16_t tag = le::U16(b.data());
  const std::uint16_t blockAlign = le::U16(b.data() + 12);
  f.formatTag = tag;
  f.channels = le::U16(b.data() + 2);
  f.sampleRate = le::U32(b.data() + 4);
  f.containerBits = le::U16(b.data() + 14);
  f.validBits = f.containerBits;
  f.channelMask = 0;
  CodingOf coding = CodingOfTag(tag);
  std::string unknown = std::to_string(tag);
  if (tag == kTagExtensible) {
    if (h.size < kFmtExtensibleBytes) return faults.FmtInconsistent("size", h.size);
    const std::uint16_t valid = le::U16(b.data() + 18);
    if (valid != 0) f.validBits = valid;
    f.channelMask = le::U32(b.data() + 20);
    coding = CodingOfSubformat(b.data() + 24);
    unknown = "GUID " + GuidText(b.data() + 24);
  } else if (tag == kTagPcm) {
    f.containerBits = ContainerBitsOf(f.containerBits, f.channels, blockAlign);
  }
  if (coding.coding == Coding::Other)
    return faults.Add(coding.other->name, coding.other->text, coding.other->coding, true);
  if (coding.coding == Coding::Unknown) return faults.FormatUnknown(unknown);
  f.type = coding.coding == Coding::Float ? SampleType::Float
           : f.containerBits == 8         ? SampleType::UInt8
                                          : SampleType::Int;
  CheckFields(f, blockAlign, faults);
}

}  // namespace velmaris::chunk_walk

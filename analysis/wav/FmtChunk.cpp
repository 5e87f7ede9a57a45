// The chunk walk's reading of the fmt chunk: the sample format, and whether its fields agree.

#include <algorithm>
#include <array>

#include "core/LittleEndian.h"
#include "wav/ChunkParts.h"

namespace velmaris::chunk_walk {

namespace {

// Turns the payload of a fmt chunk into a SampleFormat and reports to LayoutFaults what does not
// hold together. ReadFmt takes the plain fields first and, for the extensible tag, the valid bits,
// channel mask and coding from the extension. Only a format whose coding is known reaches
// CheckFields, which can report several faults for one chunk. After an early return the format
// holds just the fields set up to then.
constexpr std::uint64_t kFmtPlainBytes = 16;
constexpr std::uint64_t kFmtExtensibleBytes = 40;
constexpr int kMostChannels = 64;

constexpr std::uint16_t kTagPcm = 1;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_PCM and _IEEE_FLOAT as stored: the format tag, then a fixed tail.
constexpr std::array<std::uint8_t, 16> kGuidPcm = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<std::uint8_t, 16> kGuidFloat = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                     0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// How the samples are coded, as the format tag or the extensible format's subformat names it.
enum class Coding { Integer, Float, Unknown };

Coding CodingOfTag(std::uint16_t tag) {
  if (tag == kTagPcm) return Coding::Integer;
  if (tag == kTagFloat) return Coding::Float;
  return Coding::Unknown;
}

Coding CodingOfSubformat(const std::uint8_t* guid) {
  if (std::equal(kGuidPcm.begin(), kGuidPcm.end(), guid)) return Coding::Integer;
  if (std::equal(kGuidFloat.begin(), kGuidFloat.end(), guid)) return Coding::Float;
  return Coding::Unknown;
}

// Fields that no file of a supported format holds; each is a fault of its own.
void CheckFields(const SampleFormat& f, std::uint16_t blockAlign, LayoutFaults& faults) {
  const bool isFloat = f.type == SampleType::Float;
  const bool channelsFit = f.channels >= 1 && f.channels <= kMostChannels;
  const int c = f.containerBits;
  const bool containerFits = isFloat ? (c == 32 || c == 64) : (c == 8 || c == 16 || c == 24 || c == 32);
  if (!channelsFit) faults.FmtInconsistent("channels", static_cast<std::uint64_t>(f.channels));
  if (f.sampleRate == 0) faults.FmtInconsistent("sample rate", 0);
  if (!containerFits) faults.FmtInconsistent("container", static_cast<std::uint64_t>(c));
  // Only the extensible format can fail here, as a plain one has validBits set equal to the
  // container: 24 valid bits in 32 pass, 32 in 24 do not.
  if (f.validBits > c) faults.FmtInconsistent("valid bits", static_cast<std::uint64_t>(f.validBits));
  // Judged only when channels and container hold, so that one bad field is not reported again
  // through the frame size that depends on it.
  if (channelsFit && containerFits && blockAlign != f.FrameBytes()) {
    faults.FmtInconsistent("block alignment", blockAlign);
  }
}

}  // namespace

void ReadFmt(ByteSource& source, const ChunkHeader& h, SampleFormat& f, LayoutFaults& faults) {
  if (h.size < kFmtPlainBytes) {
    f = SampleFormat{SampleType::Int, 0, 0, 0, 0, 0, 0};
    faults.FmtInconsistent("size", h.size);
    return;
  }
  std::array<std::uint8_t, kFmtExtensibleBytes> b{};
  // The minimum keeps a longer chunk from overrunning the buffer. A chunk of 16 or 18 bytes fills
  // only the front, enough for the plain fields at offsets 0 to 15.
  source.Read(h.PayloadOffset(), b.data(), static_cast<std::size_t>(std::min(h.size, kFmtExtensibleBytes)));
  const std::uint16_t tag = le::U16(b.data());
  const std::uint16_t blockAlign = le::U16(b.data() + 12);
  f.formatTag = tag;
  f.channels = le::U16(b.data() + 2);
  f.sampleRate = le::U32(b.data() + 4);
  f.containerBits = le::U16(b.data() + 14);
  f.validBits = f.containerBits;
  f.channelMask = 0;
  Coding coding = CodingOfTag(tag);
  if (tag == kTagExtensible) {
    // The fields at offsets 18 to 39 come from the file only if all 40 bytes were there to read.
    if (h.size < kFmtExtensibleBytes) return faults.FmtInconsistent("size", h.size);
    const std::uint16_t valid = le::U16(b.data() + 18);
    // Zero leaves the container's width as the valid width.
    if (valid != 0) f.validBits = valid;
    f.channelMask = le::U32(b.data() + 20);
    coding = CodingOfSubformat(b.data() + 24);
  }
  // For an unknown subformat the tag reported is still 0xFFFE; f.type stays as the caller passed
  // it.
  if (coding == Coding::Unknown) return faults.FormatUnknown(tag);
  // WAV stores 8-bit integers unsigned and wider ones signed. Float is decided first, so an 8-bit
  // float stays Float and CheckFields reports its container.
  f.type = coding == Coding::Float ? SampleType::Float
           : f.containerBits == 8  ? SampleType::UInt8
                                   : SampleType::Int;
  CheckFields(f, blockAlign, faults);
}

}  // namespace velmaris::chunk_walk

#pragma once

// Where a file's samples are and how they are coded: what both readings of a WAV file hand to
// the comparison. The comparison never relies on where a file cursor was left.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmaris {

enum class SampleType {
  Int,    // signed two's complement, little-endian
  UInt8,  // 8-bit unsigned, silence at 0x80
  Float,  // IEEE 754, little-endian
};

struct SampleFormat {
  SampleType type = SampleType::Int;
  int containerBits = 16;  // bits a sample takes in the file: 8, 16, 24, 32 or 64
  int validBits = 16;      // bits that carry the signal; the whole container is compared
  int channels = 2;
  std::uint32_t sampleRate = 0;
  std::uint32_t channelMask = 0;  // reported only
  std::uint16_t formatTag = 1;    // as stored: 1, 3 or 0xFFFE

  std::size_t SampleBytes() const { return static_cast<std::size_t>(containerBits / 8); }
  std::size_t FrameBytes() const { return SampleBytes() * static_cast<std::size_t>(channels); }

  bool operator==(const SampleFormat&) const = default;
};

// Two files can be compared when these agree: sample type, container, valid bits, channels and
// rate. The format tag (1 or 0xFFFE for the same data) and the channel mask do not count.
inline bool SameFormat(const SampleFormat& a, const SampleFormat& b) {
  return a.type == b.type && a.containerBits == b.containerBits && a.validBits == b.validBits &&
         a.channels == b.channels && a.sampleRate == b.sampleRate;
}

enum class LayoutReading {
  Window,  // the fixed 44-byte header, samples from byte 44 to the end of the file
  Chunks,  // the RIFF chunks walked, samples from the data chunk only
};

// A fault of a file's layout, reported as "Error in File n (text): value".
struct LayoutFault {
  std::string name;   // stable, for JSON: "riff_missing", "pad_missing", ...
  std::string text;   // such as "pad byte missing"
  std::string value;  // such as the chunk's tag
  bool blocksComparison = false;

  bool operator==(const LayoutFault&) const = default;
};

struct DataLayout {
  LayoutReading reading = LayoutReading::Window;
  SampleFormat format;
  bool formatUsable = false;  // false where a fault leaves nothing to compare

  std::uint64_t dataOffset = 44;        // first byte of sample data in the file
  std::uint64_t dataBytes = 0;          // bytes of sample data present
  std::uint64_t declaredDataBytes = 0;  // what the header declares (ds64 included)
  bool dataSizeInferred = false;        // a placeholder size was taken as "to the end"
  bool dataTruncated = false;           // the declared size runs past the end of the file

  std::vector<std::string> chunks;    // tags in file order
  std::uint64_t chunksNotListed = 0;  // chunks walked beyond the most that `chunks` keeps
  std::vector<LayoutFault> faults;    // in the order the walk met them
  std::uint64_t faultsNotListed = 0;  // repeats of a fault beyond the most that `faults` keeps
  bool rf64 = false;                  // RF64 or BW64 with its ds64 table

  // A BWF "MD5 " chunk's payload as stored (16 bytes when well formed), for checking the data.
  bool hasMd5Chunk = false;
  std::vector<std::uint8_t> md5Chunk;

  // Bytes behind the data chunk that belong to no well-formed chunk: data that nothing reads.
  std::uint64_t unparsedTailOffset = 0;
  std::uint64_t unparsedTailBytes = 0;

  bool operator==(const DataLayout&) const = default;
};

}  // namespace velmaris

#pragma once

// Where a file's samples are and how they are coded: what both readings of a WAV file hand to
// the comparison. The comparison never relies on where a file cursor was left.

#include <cstdint>
#include <string>
#include <vector>

#include "core/SampleFormat.h"
#include "input/Forms.h"

namespace velmaris {

// Which bytes a stream's own MD5 of its samples is taken of.
enum class StreamMd5Form {
  FlacValues,  // each sample signed at its valid bits, little-endian in (bits + 7) / 8 bytes
  WavData,     // the samples as a WAV file's data chunk holds them: WavPack's
};

enum class LayoutReading {
  Canonical,  // the fixed 44-byte header, samples from byte 44 to the end of the file
  Chunks,     // the RIFF chunks walked, samples from the data chunk only
  Decoded,    // no RIFF form: a container reader decodes the samples, frame 0 at byte 0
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
  LayoutReading reading = LayoutReading::Canonical;
  SampleFormat format;
  bool formatUsable = false;  // false where a fault leaves nothing to compare
  // The frames the comparison's loops take: the header's data size over the frame size for the
  // canonical reading (more or fewer than the file holds, where the header says so), the data's
  // whole frames for the chunks.
  std::int64_t frames = 0;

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
  Container container = Container::Wav;
  Codec codec = Codec::Pcm;

  // A BWF "MD5 " chunk's payload as stored (16 bytes when well formed), for checking the data.
  bool hasMd5Chunk = false;
  std::vector<std::uint8_t> md5Chunk;
  // A decoded stream's own MD5 of its samples, 16 bytes, where it holds one.
  std::vector<std::uint8_t> streamMd5;
  StreamMd5Form streamMd5Form = StreamMd5Form::FlacValues;

  // Bytes behind the data chunk that belong to no well-formed chunk: data that nothing reads.
  std::uint64_t unparsedTailOffset = 0;
  std::uint64_t unparsedTailBytes = 0;

  bool operator==(const DataLayout&) const = default;
};

}  // namespace velmaris

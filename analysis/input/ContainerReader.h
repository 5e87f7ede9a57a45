#pragma once

// The seam for files that are not RIFF: a reader plugged into the analysis run decodes
// them into the byte layout a WAV file of their format has, so that everything above the file
// layer reads them as it reads WAV data. The window program plugs in none.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/SampleFormat.h"
#include "input/ByteSource.h"
#include "input/DataLayout.h"
#include "input/FileLayer.h"
#include "input/Forms.h"

namespace velmaris {

// What a container holds, as the comparison needs it.
struct ContainerLayout {
  SampleFormat format;
  std::uint64_t frames = 0;
  Container container = Container::Unknown;
  Codec codec = Codec::Unknown;
  // The MD5 of the samples that the stream itself holds (FLAC's STREAMINFO, WavPack's block).
  std::optional<std::array<std::uint8_t, 16>> embeddedMd5;
  StreamMd5Form embeddedMd5Form = StreamMd5Form::FlacValues;
  // Bytes of the file that belong to no part of its form, from `strayOffset` in the file to its
  // end: data that no sample is decoded from, such as audio appended behind the sound data.
  std::uint64_t strayOffset = 0;
  std::uint64_t strayBytes = 0;
  // Where the file ends inside its stored samples: the bytes of them the form declares, and the
  // bytes of them present (whole frames of which are decoded).
  struct CutData {
    std::uint64_t declaredBytes = 0;
    std::uint64_t presentBytes = 0;
  };
  std::optional<CutData> cut;
};

// A reader's answer for a file it recognised: its layout and its samples, or why it holds no
// samples to compare ("lossy", "MP3"), or why it could not be read.
struct ContainerOpening {
  ContainerLayout layout;
  // The decoded frames, little-endian and interleaved as in a WAV file's data chunk; frame f
  // starts at byte f x the frame size.
  std::unique_ptr<ByteSource> samples;
  std::string refusalKind;  // "lossy", "not read", "not PCM"; empty where samples are given
  std::string refusal;      // "MP3", "WavPack hybrid without correction file"
};

// A file that the opener holds open and whose first bytes it read, offered to the readers so that
// no reader opens it again.
struct OfferedFile {
  std::string path;                    // a reader opens a file beside it (WavPack's correction file) by it
  ReadFunction read;                   // the system read the analysis run's files are opened with
  const std::uint8_t* head = nullptr;  // the file's first `headBytes` bytes (fewer for a short file)
  std::size_t headBytes = 0;
  std::uint64_t length = 0;  // the file's length, measured once it was open
  // The open file: a reader that decodes it takes it; one that does not know its form leaves it
  // here, or puts it back.
  std::unique_ptr<ByteSource> source;
};

class ContainerReader {
 public:
  virtual ~ContainerReader() = default;
  // `file` is no RIFF form. Nothing where no reader knows it: the chunk reading then takes it,
  // from `file.source`. Safe to call on many threads.
  virtual std::optional<ContainerOpening> Open(OfferedFile& file) const = 0;
};

}  // namespace velmaris

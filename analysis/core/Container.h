#pragma once

// What holds a file's samples and how they are coded there, beside the sample format the
// comparison reads them in.

namespace velmaris {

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

// The RIFF forms, which our own chunk reading takes.
inline bool IsRiffForm(Container container) {
  return container == Container::Wav || container == Container::Rifx || container == Container::Rf64 ||
         container == Container::Bw64;
}

}  // namespace velmaris

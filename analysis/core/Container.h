#pragma once

// What holds a file's samples and how they are coded there, beside the sample format the
// comparison reads them in. What the program knows of each is its row in input/Forms.h.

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

// Which bytes a stream's own MD5 of its samples is taken of.
enum class StreamMd5Form {
  FlacValues,  // each sample signed at its valid bits, little-endian in (bits + 7) / 8 bytes
  WavData,     // the samples as a WAV file's data chunk holds them: WavPack's
};

}  // namespace velmaris

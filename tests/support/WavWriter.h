#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/DataLayout.h"
#include "input/riff/WaveHeader.h"

namespace velmaris::testing {

// A canonical 16-bit stereo 44100 Hz header whose sizes fit `dataBytes` bytes of samples.
WaveHeader CanonicalHeader(std::int32_t dataBytes);

// The 44 header bytes, little-endian, exactly as the fields say.
std::vector<std::uint8_t> EncodeHeader(const WaveHeader& header);

// Interleaved 16-bit samples (left, right, left, ...) as little-endian bytes.
std::vector<std::uint8_t> EncodeSamples(const std::vector<std::int16_t>& samples);

// Builds a WAV file's bytes: a header (canonical for the sample bytes unless given) followed by
// the samples and any extra tail bytes.
class WavBuilder {
 public:
  WavBuilder& Samples(std::vector<std::int16_t> interleaved);
  WavBuilder& Frames(const std::vector<std::pair<std::int16_t, std::int16_t>>& frames);
  WavBuilder& ZeroFrames(std::size_t count);
  WavBuilder& Tail(std::vector<std::uint8_t> bytes);
  // Replaces the header that would be derived from the samples.
  WavBuilder& Header(const WaveHeader& header);
  // The derived or given header, to adjust one field: builder.EditHeader().ChannelCount = 1.
  WaveHeader& EditHeader();

  std::vector<std::uint8_t> Bytes() const;
  void WriteTo(const std::filesystem::path& path) const;

 private:
  std::vector<std::int16_t> samples_;
  std::vector<std::uint8_t> tail_;
  WaveHeader header_{};
  bool headerGiven_ = false;
};

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A sample format at 44100 Hz whose valid bits fill the container.
SampleFormat MakeFormat(SampleType type, int bits, int channels);

// A whole WAV file of any format with a plain 16-byte fmt chunk (tag 3 for float, 1 otherwise)
// around interleaved sample values: integers in steps of the sample (8-bit around its centre,
// wrapped to the container), floats as numbers.
std::vector<std::uint8_t> FormatWav(const SampleFormat& format, const std::vector<double>& samples);

// The bytes in front of `dataBytes` of samples of `format` as sox writes them: WAVE_FORMAT_EXTENSIBLE
// above 16 bits or 2 channels, an 18-byte fmt and a fact chunk for float, the plain fmt otherwise.
std::vector<std::uint8_t> SoxHeader(const SampleFormat& format, std::uint64_t dataBytes);

// A fresh folder under the system's temporary folder, removed with everything in it on
// destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace velmaris::testing

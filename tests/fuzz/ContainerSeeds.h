#pragma once

// Small files of the containers the command line decodes, encoded here by the libraries
// themselves (libFLAC's stream encoder, libwavpack's writer) into memory.

#include <cstdint>
#include <vector>

#include "Seeds.h"

namespace velmaris::fuzz {

struct EncodeSettings {
  int bits = 16;
  int channels = 2;
  unsigned blockFrames = 1152;
  bool md5 = true;           // native FLAC and WavPack
  bool ogg = false;          // FLAC only
  bool floats = false;       // WavPack only: the values are floats of full scale 1
  bool hybridLossy = false;  // WavPack only: hybrid, no correction file
};

// `values` interleaved, integers in steps of the sample (signed, also for 8 bits).
std::vector<std::uint8_t> EncodeFlac(const std::vector<double>& values, const EncodeSettings& settings);
std::vector<std::uint8_t> EncodeWavPack(const std::vector<double>& values, const EncodeSettings& settings);

// The seeds of the containers target: WAV masters paired with FLAC, Ogg FLAC and WavPack copies
// (identical, changed, broken, cut short), and the first bytes of forms that are refused.
std::vector<Seed> ContainerSeeds();

}  // namespace velmaris::fuzz

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "run/AnalysisPair.h"
#include "run/modAnalysis.h"
#include "support/FakeHost.h"
#include "support/WavWriter.h"

namespace velmaris::testing {

// What the window program's report box holds after an analysis of the pair: the same
// AnalyseFiles, run here through a FakeHost whose clock stands still as SOURCE_DATE_EPOCH makes
// the command-line program's clock stand.
inline FakeHost WindowAnalysis(const std::string& master, const std::string& copy,
                               const std::string& separator = ".", std::deque<MessageAnswer> answers = {}) {
  AnalysisPair state;
  state.NewLine = "\r\n";
  state.FileNames(1) = master;
  state.FileNames(2) = copy;
  FakeHost host;
  host.separator = separator;
  host.answers = std::move(answers);
  AnalyseFiles(state, host);
  return host;
}

// Interleaved samples that are never 0 and differ from seed to seed.
inline std::vector<std::int16_t> NoiseSamples(std::size_t frames, unsigned seed) {
  std::vector<std::int16_t> samples;
  unsigned x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < 2 * frames; ++i) {
    x = x * 1103515245u + 12345u;
    samples.push_back(static_cast<std::int16_t>((x >> 8) % 20000 + 1));
  }
  return samples;
}

inline WavBuilder Noise(std::size_t frames, unsigned seed) {
  WavBuilder builder;
  builder.Samples(NoiseSamples(frames, seed));
  return builder;
}

// The same noise with the samples at `positions` (interleaved index) negated.
inline WavBuilder WithChangedSamples(std::size_t frames, unsigned seed,
                                     const std::vector<std::size_t>& positions) {
  std::vector<std::int16_t> samples = NoiseSamples(frames, seed);
  for (std::size_t p : positions) samples.at(p) = static_cast<std::int16_t>(-samples.at(p));
  WavBuilder builder;
  builder.Samples(samples);
  return builder;
}

// The command-line program's LF lines as the window's box holds them.
inline std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A canonical 44-byte WAV file turned round: "RIFX", every size and fmt field and every sample
// of `sampleBytes` big-endian.
inline std::vector<std::uint8_t> RifxOf(std::vector<std::uint8_t> wav, std::size_t sampleBytes) {
  std::copy_n("RIFX", 4, wav.begin());
  for (const auto& [at, size] : std::vector<std::pair<std::size_t, std::size_t>>{
           {4, 4}, {16, 4}, {20, 2}, {22, 2}, {24, 4}, {28, 4}, {32, 2}, {34, 2}, {40, 4}}) {
    std::reverse(wav.begin() + static_cast<std::ptrdiff_t>(at),
                 wav.begin() + static_cast<std::ptrdiff_t>(at + size));
  }
  for (std::size_t at = 44; at + sampleBytes <= wav.size(); at += sampleBytes) {
    std::reverse(wav.begin() + static_cast<std::ptrdiff_t>(at),
                 wav.begin() + static_cast<std::ptrdiff_t>(at + sampleBytes));
  }
  return wav;
}

}  // namespace velmaris::testing

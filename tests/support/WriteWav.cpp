// The WAV files the shell scripts need (the Xvfb smoke test, the screenshots), written by the
// test support's writer instead of a writer of their own.
//   velmaris_write_wav constant FILE FRAMES VALUE   16-bit stereo, every sample VALUE
//   velmaris_write_wav chord FILE [--clicks]        a second of a chord; with clicks and a silent end

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "support/WavWriter.h"

namespace {

using velmaris::testing::WavBuilder;

std::vector<std::int16_t> Chord(bool clicks) {
  std::vector<std::int16_t> samples;
  samples.reserve(2 * 44100);
  for (int i = 0; i < 44100; ++i) {
    const double t = i / 44100.0;
    const auto tone = [t](double a, double b) {
      return 9000 * std::sin(2 * std::numbers::pi * a * t) + 4000 * std::sin(2 * std::numbers::pi * b * t);
    };
    auto left = static_cast<std::int16_t>(tone(220, 330));
    auto right = static_cast<std::int16_t>(tone(277, 440));
    if (clicks && i >= 20000 && i < 20100 && i % 7 == 0) left = 32000;
    if (clicks && i >= 44000) left = right = 0;
    samples.push_back(left);
    samples.push_back(right);
  }
  return samples;
}

int Usage() {
  std::fputs("usage: velmaris_write_wav constant FILE FRAMES VALUE | chord FILE [--clicks]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "constant") {
    const auto frames = static_cast<std::size_t>(std::stoul(args[2]));
    const auto value = static_cast<std::int16_t>(std::stoi(args[3]));
    WavBuilder().Samples(std::vector<std::int16_t>(2 * frames, value)).WriteTo(args[1]);
    return 0;
  }
  if ((args.size() == 2 || (args.size() == 3 && args[2] == "--clicks")) && args[0] == "chord") {
    WavBuilder().Samples(Chord(args.size() == 3)).WriteTo(args[1]);
    return 0;
  }
  return Usage();
}

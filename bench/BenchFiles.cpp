#include "BenchFiles.h"

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include "compare/CompareKernel.h"

namespace velmaris::bench {

namespace {

constexpr std::size_t kWriteFrames = 1 << 16;  // 256 KiB of samples per write

void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> Header(std::int64_t frames) {
  const auto dataBytes = static_cast<std::uint32_t>(frames * 4);
  std::vector<std::uint8_t> h;
  for (char c : std::string("RIFF")) h.push_back(static_cast<std::uint8_t>(c));
  Put(h, dataBytes + 36, 4);
  for (char c : std::string("WAVEfmt ")) h.push_back(static_cast<std::uint8_t>(c));
  Put(h, 16, 4);
  Put(h, 1, 2);
  Put(h, 2, 2);
  Put(h, 44100, 4);
  Put(h, 44100 * 4, 4);
  Put(h, 4, 2);
  Put(h, 16, 2);
  for (char c : std::string("data")) h.push_back(static_cast<std::uint8_t>(c));
  Put(h, dataBytes, 4);
  return h;
}

// xorshift64*: fast, and good enough that no two streams or blocks look alike.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed | 1) {}
  std::uint16_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const auto bits = static_cast<std::uint16_t>((state_ * 2685821657736338717ull) >> 48);
    return bits == 0 ? 1 : bits;
  }

 private:
  std::uint64_t state_;
};

struct Output {
  std::FILE* file = nullptr;
  std::vector<std::uint8_t> buffer;
  ~Output() {
    if (file) std::fclose(file);
  }
  void Open(const std::string& path) {
    file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
  }
  void Write(const std::uint8_t* bytes, std::size_t size) {
    if (std::fwrite(bytes, 1, size, file) != size) throw std::runtime_error("write failed");
  }
};

void PutSample(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t sample) {
  out[at] = static_cast<std::uint8_t>(sample);
  out[at + 1] = static_cast<std::uint8_t>(sample >> 8);
}

// Frame 0 is the first non-zero frame; the comparison's blocks start behind it.
bool InChangedBlock(std::int64_t frame) {
  if (frame < 1) return false;
  return ((frame - 1) / static_cast<std::int64_t>(kFramesPerBlock)) % 37 == 36;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::filesystem::path& parent) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = parent / ("velmaris-bench-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a folder in " + parent.string());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteNoiseFiles(const std::string& masterPath, std::int64_t frames, std::vector<CopySpec>& copies) {
  const std::vector<std::uint8_t> header = Header(frames);
  Output master;
  master.Open(masterPath);
  master.Write(header.data(), header.size());
  std::vector<Output> outputs(copies.size());
  for (std::size_t c = 0; c < copies.size(); ++c) {
    outputs[c].Open(copies[c].path);
    outputs[c].Write(header.data(), header.size());
    copies[c].differingSamples = 0;
  }
  Noise masterNoise(0x9E3779B97F4A7C15ull);
  Noise copyNoise(0xD1B54A32D192ED03ull);
  master.buffer.resize(kWriteFrames * 4);
  for (auto& output : outputs) output.buffer.resize(kWriteFrames * 4);

  for (std::int64_t done = 0; done < frames;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kWriteFrames, frames - done));
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t frame = done + static_cast<std::int64_t>(i);
      for (std::size_t s = 0; s < 2; ++s) {
        const std::size_t at = 4 * i + 2 * s;
        const std::uint16_t sample = masterNoise.Next();
        const std::uint16_t other = copyNoise.Next();
        PutSample(master.buffer, at, sample);
        for (std::size_t c = 0; c < copies.size(); ++c) {
          std::uint16_t copied = sample;
          if (copies[c].kind == CopyKind::Every37thBlock && InChangedBlock(frame)) copied ^= 1;
          if (copies[c].kind == CopyKind::Independent) copied = other;
          copies[c].differingSamples += copied != sample;
          PutSample(outputs[c].buffer, at, copied);
        }
      }
    }
    master.Write(master.buffer.data(), 4 * count);
    for (auto& output : outputs) output.Write(output.buffer.data(), 4 * count);
    done += static_cast<std::int64_t>(count);
  }
}

}  // namespace velmaris::bench

/*
 * Generates noise files from fixed seeds, so repeated runs write the same samples. WriteNoiseFiles
 * and WriteFormatNoise fill a buffer and write it round by round, while WriteNoiseTrees builds one
 * whole file in memory and writes it to both sides. In each, the header goes out first with the
 * final size, so frame counts must be known before any sample is made. Failed opens and writes
 * throw, and Output closes its file on the way out.
 */
#include "BenchFiles.h"

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

#include "compare/CompareKernel.h"
#include "support/WavWriter.h"

namespace velmaris::bench {

namespace {

constexpr std::size_t kWriteFrames = 1 << 16;  // 256 KiB of samples per write
constexpr std::int64_t kLateFrames = 44100;    // a Late copy's second of other noise

// A frame is 4 bytes, and the product has to fit a signed 32-bit size: at most 536870911 frames.
std::vector<std::uint8_t> Header(std::int64_t frames) {
  return testing::EncodeHeader(testing::CanonicalHeader(static_cast<std::int32_t>(frames * 4)));
}

// xorshift64*: fast, and good enough that no two streams or blocks look alike.
class Noise {
 public:
  // A state of zero would stay zero under the shifts and xors, so the lowest bit is forced on.
  explicit Noise(std::uint64_t seed) : state_(seed | 1) {}
  std::uint16_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const auto bits = static_cast<std::uint16_t>((state_ * 2685821657736338717ull) >> 48);
    // Zero is replaced so that frame 0 is never silent; InChangedBlock counts its blocks from
    // that.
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
  // Blocks count from 0, so block 36 is the first changed one: frames 36 * kFramesPerBlock + 1 to
  // 37 * kFramesPerBlock. A shorter file has no changed sample.
  return ((frame - 1) / static_cast<std::int64_t>(kFramesPerBlock)) % 37 == 36;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::filesystem::path& parent) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = parent / ("velmaris-bench-" + std::to_string(random()));
    // False means the name is already taken, so another is tried; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a folder in " + parent.string());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void WriteNoiseFiles(const std::string& masterPath, std::int64_t frames, std::vector<CopyPlan>& copies) {
  const std::vector<std::uint8_t> header = Header(frames);
  Output master;
  master.Open(masterPath);
  master.Write(header.data(), header.size());
  // Sized once and never grown: copying an Output would copy its FILE pointer, and both would
  // close it.
  std::vector<Output> outputs(copies.size());
  Noise masterNoise(0x9E3779B97F4A7C15ull);
  Noise copyNoise(0xD1B54A32D192ED03ull);
  for (std::size_t c = 0; c < copies.size(); ++c) {
    outputs[c].Open(copies[c].path);
    copies[c].differingSamples = 0;
    if (copies[c].kind != CopyKind::Late) {
      outputs[c].Write(header.data(), header.size());
      continue;
    }
    // The header counts the lead as well: 44100 more frames, or 176400 bytes.
    const std::vector<std::uint8_t> lateHeader = Header(frames + kLateFrames);
    outputs[c].Write(lateHeader.data(), lateHeader.size());
    std::vector<std::uint8_t> lead(kLateFrames * 4);
    for (std::size_t at = 0; at < lead.size(); at += 2) PutSample(lead, at, copyNoise.Next());
    outputs[c].Write(lead.data(), lead.size());
  }
  master.buffer.resize(kWriteFrames * 4);
  for (auto& output : outputs) output.buffer.resize(kWriteFrames * 4);

  for (std::int64_t done = 0; done < frames;) {
    // The last round takes what is left: 70000 frames go out as 65536 and 4464.
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kWriteFrames, frames - done));
    for (std::size_t i = 0; i < count; ++i) {
      const std::int64_t frame = done + static_cast<std::int64_t>(i);
      for (std::size_t s = 0; s < 2; ++s) {
        const std::size_t at = 4 * i + 2 * s;
        const std::uint16_t sample = masterNoise.Next();
        // Drawn once per sample outside the loop over the copies, so Independent copies written
        // together share the same noise.
        const std::uint16_t other = copyNoise.Next();
        PutSample(master.buffer, at, sample);
        for (std::size_t c = 0; c < copies.size(); ++c) {
          std::uint16_t copied = sample;
          // Flipping the lowest bit changes the value by exactly one: 6 becomes 7, and 7 becomes
          // 6.
          if (copies[c].kind == CopyKind::Every37thBlock && InChangedBlock(frame)) copied ^= 1;
          if (copies[c].kind == CopyKind::Independent) copied = other;
          // Adds 0 or 1 for each sample, not each frame, so a stereo frame can count twice.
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

void WriteNoiseTrees(const std::filesystem::path& root, int pairs, std::int64_t frames) {
  std::vector<std::uint8_t> bytes = Header(frames);
  const std::size_t headerBytes = bytes.size();
  bytes.resize(headerBytes + static_cast<std::size_t>(frames) * 4);
  for (int i = 0; i < pairs; ++i) {
    Noise noise(std::uint64_t{0x9E3779B97F4A7C15} + static_cast<std::uint64_t>(i));
    // Only the samples are refilled; the header in front serves all pairs.
    for (std::size_t at = headerBytes; at < bytes.size(); at += 2) PutSample(bytes, at, noise.Next());
    char relative[64];
    // Take 123 goes to disc-01/side-2/take-0123.wav: 123 / 100 is 1, and 12 % 10 is 2.
    std::snprintf(relative, sizeof relative, "disc-%02d/side-%d/take-%04d.wav", i / 100, i / 10 % 10, i);
    for (const char* side : {"masters", "copies"}) {
      const std::filesystem::path path = root / side / relative;
      std::filesystem::create_directories(path.parent_path());
      Output out;
      out.Open(path.string());
      out.Write(bytes.data(), bytes.size());
    }
  }
}

void WriteFormatNoise(const std::string& path, const SampleFormat& format, std::int64_t frames) {
  const std::uint64_t dataBytes = static_cast<std::uint64_t>(frames) * format.FrameBytes();
  const std::vector<std::uint8_t> header = testing::SoxHeader(format, dataBytes);
  Output out;
  out.Open(path);
  out.Write(header.data(), header.size());
  Noise noise(0x9E3779B97F4A7C15ull);
  out.buffer.resize(kWriteFrames * 4);
  for (std::uint64_t done = 0; done < dataBytes;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(out.buffer.size(), dataBytes - done));
    // The noise is laid down in 16-bit units whatever the sample width. An odd count, possible
    // only in the last round, leaves its final byte as the buffer held it.
    for (std::size_t at = 0; at + 1 < count; at += 2) PutSample(out.buffer, at, noise.Next());
    out.Write(out.buffer.data(), count);
    done += count;
  }
}

}  // namespace velmaris::bench

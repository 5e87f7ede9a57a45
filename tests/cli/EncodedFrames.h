#pragma once

// Where the frames of files written by flac and wavpack lie, for tests that damage one of them.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ExternalTools.h"
#include "core/LittleEndian.h"

namespace velmaris::testing {

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct EncodedFrame {
  std::uint64_t offset;  // its first byte in the file
  std::uint64_t size;    // its bytes
  std::int64_t firstFrame;
  std::int64_t frames;
};

// The frames of a FLAC file as flac's own analysis lists them.
inline std::vector<EncodedFrame> FlacFrames(const std::string& path) {
  const std::optional<std::string> listing = ToolOutput({"flac", "-s", "-a", "-c", path});
  if (!listing) return {};
  // Lines of the form "frame=N<TAB>offset=O<TAB>bits=B<TAB>blocksize=S<TAB>...".
  std::vector<EncodedFrame> frames;
  std::int64_t next = 0;
  std::istringstream lines(*listing);
  for (std::string line; std::getline(lines, line);) {
    const auto field = [&line](const std::string& name) -> std::optional<std::uint64_t> {
      const std::size_t at = line.find("\t" + name + "=");
      if (line.rfind("frame=", 0) != 0 || at == std::string::npos) return std::nullopt;
      return std::stoull(line.substr(at + name.size() + 2));
    };
    const std::optional<std::uint64_t> offset = field("offset");
    const std::optional<std::uint64_t> blockSize = field("blocksize");
    if (!offset || !blockSize) continue;
    if (!frames.empty()) frames.back().size = *offset - frames.back().offset;
    frames.push_back({*offset, 0, next, static_cast<std::int64_t>(*blockSize)});
    next += static_cast<std::int64_t>(*blockSize);
  }
  return frames;
}

// The blocks of a WavPack file as their headers list them.
inline std::vector<EncodedFrame> WavPackBlocks(const std::vector<std::uint8_t>& file) {
  std::vector<EncodedFrame> blocks;
  for (std::size_t at = 0; at + 32 <= file.size();) {
    const std::size_t size = le::U32(&file[at + 4]) + 8;
    blocks.push_back({at, size, le::U32(&file[at + 16]), le::U32(&file[at + 20])});
    at += size;
  }
  return blocks;
}

}  // namespace velmaris::testing

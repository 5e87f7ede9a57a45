#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmaris {

// Values held once per file, indexed by the file number: 1 the master, 2 the copy.
template <typename T>
class PerFile {
 public:
  T& operator()(int fileNumber) { return values_.at(Index(fileNumber)); }
  const T& operator()(int fileNumber) const { return values_.at(Index(fileNumber)); }

 private:
  static std::size_t Index(int fileNumber) { return static_cast<std::size_t>(fileNumber - 1); }
  std::array<T, 2> values_{};
};

// The state that outlives a single call. The program creates one at start-up and hands it to the
// analysis and the windows; each test builds its own.
struct AppState {
  std::string NewLine;             // "\r\n" once start-up has run
  PerFile<std::string> FileNames;  // full paths as chosen
  PerFile<std::string> PrevFileNames;
  std::int16_t SelCount = 0;  // files chosen so far in the selection dialog
  bool FirstOpen = false;     // true until the first analysis starts

  // Format values of the last header read for each file.
  PerFile<std::int16_t> Channels;
  PerFile<std::int16_t> BitsPerSample;
  PerFile<std::int32_t> SampleRate;
  // 64 bits: a 4 GiB file of narrow samples holds more frames than a signed 32-bit count can.
  PerFile<std::int64_t> SampleFrames;
};

}  // namespace velmaris

#pragma once

#include <array>
#include <cstddef>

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

}  // namespace velmaris

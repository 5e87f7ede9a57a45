#pragma once

// Sees the samples that make a pair different, as the comparison meets them: each piece of the
// compared part that differs, and each piece of the overhang or of a lead-in that holds sound. Equal blocks and
// silent overhang never reach it, so that watching costs nothing where the files agree.

#include <cstddef>
#include <cstdint>

namespace velmaris {

class DifferenceObserver {
 public:
  virtual ~DifferenceObserver() = default;
  // `frames` frames of each file side by side, as compared (filler silence where a read ran past
  // the end); `masterFrame` numbers the first of them in the master's data.
  virtual void Differing(const std::uint8_t* master, const std::uint8_t* copy, std::size_t frames,
                         std::int64_t masterFrame) = 0;
  // `frames` frames of the longer file behind the compared part, at least one sample of them not
  // silent; `fileFrame` numbers the first in that file's data.
  virtual void Overhang(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) = 0;
  // The same for frames in front of a file's start frame, where an alignment starts it later.
  virtual void LeadIn(int fileNumber, const std::uint8_t* bytes, std::size_t frames, std::int64_t fileFrame) = 0;
};

}  // namespace velmaris

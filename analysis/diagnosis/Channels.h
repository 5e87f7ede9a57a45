#pragma once

// Which channel a sample of interleaved frames belongs to, and where a swap puts it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnosis/ChangeModel.h"

namespace velmaris::diagnosis {

// The other channel of a swapped pair; every other channel stays.
inline std::size_t SwappedChannel(const ChangeParams& params, std::size_t channel) {
  if (channel == static_cast<std::size_t>(params.swapped[0])) return static_cast<std::size_t>(params.swapped[1]);
  if (channel == static_cast<std::size_t>(params.swapped[1])) return static_cast<std::size_t>(params.swapped[0]);
  return channel;
}

// The channel of each sample of a piece, worked out once for the longest piece asked: a division
// per sample would cost more than the rest of a sample's work.
class ChannelTable {
 public:
  explicit ChannelTable(std::size_t channels) : channels_(channels == 0 ? 1 : channels) {}

  const std::uint16_t* For(std::size_t samples) {
    for (std::size_t i = channelOf_.size(); i < samples; ++i) {
      channelOf_.push_back(static_cast<std::uint16_t>(i % channels_));
    }
    return channelOf_.data();
  }

 private:
  std::size_t channels_;
  std::vector<std::uint16_t> channelOf_;
};

}  // namespace velmaris::diagnosis

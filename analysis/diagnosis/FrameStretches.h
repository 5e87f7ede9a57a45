#pragma once

// The stretches of master frames where the comparison met differences, for a pass at another
// offset: neighbours that touch become one, and when there are too many, each two neighbours
// merge with the equal frames between them, so that memory stays bounded.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velmaris {

// Master frames [first, second).
using FrameStretch = std::pair<std::int64_t, std::int64_t>;

class FrameStretches {
 public:
  static constexpr std::size_t kMost = 1 << 16;

  void Add(std::int64_t masterFrame, std::size_t frames) {
    const std::int64_t end = masterFrame + static_cast<std::int64_t>(frames);
    if (!stretches_.empty() && stretches_.back().second == masterFrame) {
      stretches_.back().second = end;
      return;
    }
    stretches_.emplace_back(masterFrame, end);
    if (stretches_.size() > kMost) Halve();
  }

  const std::vector<FrameStretch>& All() const { return stretches_; }

 private:
  // A later pass reads the equal frames between two merged neighbours too, which costs time but
  // finds nothing there.
  void Halve() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < stretches_.size(); i += 2) {
      const std::int64_t end = i + 1 < stretches_.size() ? stretches_[i + 1].second : stretches_[i].second;
      stretches_[kept++] = {stretches_[i].first, end};
    }
    stretches_.resize(kept);
  }

  std::vector<FrameStretch> stretches_;
};

}  // namespace velmaris

#pragma once

#include <algorithm>
#include <cstdio>
#include <string>

namespace velmaris::cli {

// One line of progress on standard error, rewritten in place: blanks cover what a longer line
// before left behind, and clearing leaves the cursor at the start of an empty line.
class StatusLine {
 public:
  void Show(const std::string& text) {
    std::string line(1, '\r');
    line += text;
    if (text.size() < width_) line.append(width_ - text.size(), ' ');
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    width_ = std::max(width_, text.size());
  }

  void Clear() {
    if (width_ == 0) return;
    std::string blank(width_ + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    std::fputs(blank.c_str(), stderr);
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  std::size_t width_ = 0;  // characters now on the terminal
};

}  // namespace velmaris::cli

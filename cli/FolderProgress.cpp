/*
 * Builds the progress text from the counts, bytes and seconds passed in alone, keeping nothing
 * between calls.
 */
#include "FolderProgress.h"

#include <cmath>

#include "report/ReportText.h"

namespace velmaris::cli {

namespace {

std::string Fixed1(double value, const std::string& separator) {
  std::string out = FixedText(value, 1);
  const auto point = out.find('.');
  if (point != std::string::npos) out.replace(point, 1, separator);
  return out;
}

std::string TwoDigits(std::uint64_t value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string Duration(double seconds) {
  // Rounding up before the split lets it carry: 3599.2 seconds become 3600 and read 1:00:00.
  const auto whole = static_cast<std::uint64_t>(std::ceil(seconds));
  const std::uint64_t hours = whole / 3600;
  const std::uint64_t minutes = whole / 60 % 60;
  if (hours == 0) return std::to_string(minutes) + ":" + TwoDigits(whole % 60);
  return std::to_string(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(whole % 60);
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, std::uint64_t doneBytes, std::uint64_t totalBytes,
                         double seconds, const std::string& separator) {
  // A rate of 0 stands for "not known yet" and keeps both this division and the one by the rate
  // from dividing by zero.
  const double rate = seconds > 0 && doneBytes > 0 ? static_cast<double>(doneBytes) / seconds : 0;
  // Unsigned, so a done count above the total would wrap to a huge rest without this test.
  const std::uint64_t bytesLeft = totalBytes > doneBytes ? totalBytes - doneBytes : 0;
  std::string left = "--:--";
  // Tested before the rate, so that a list with no bytes at all reads 0:00.
  if (bytesLeft == 0) {
    left = Duration(0);
  } else if (rate > 0) {
    left = Duration(static_cast<double>(bytesLeft) / rate);
  }
  return std::to_string(done) + " of " + std::to_string(total) + " pairs, " + Fixed1(rate / 1e6, separator) +
         " MB/s, " + left + " left";
}

}  // namespace velmaris::cli

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmaris::cli {

// The progress line of folder mode, for example "12 of 1000 pairs, 85.3 MB/s, 0:41 left":
// pairs done of the total, the bytes of the pairs done per second of folder mode so far (MB is
// 1,000,000 bytes, one decimal with `separator`), and the time the bytes left take at that rate
// (minutes:seconds, hours:minutes:seconds from an hour, rounded up). Before any byte is done
// the rate reads 0.0 and the time "--:--".
std::string ProgressLine(std::size_t done, std::size_t total, std::uint64_t doneBytes, std::uint64_t totalBytes,
                         double seconds, const std::string& separator);

}  // namespace velmaris::cli

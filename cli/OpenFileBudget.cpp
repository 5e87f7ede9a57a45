#include "OpenFileBudget.h"

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>

#if defined(__linux__)
#include <dirent.h>

#include <cstdlib>
#endif

#include "AudioNames.h"

namespace velmaris::cli {

namespace {

// Descriptors for what else an analysis run opens while pairs are open: OpenSSL reads its settings
// through three at its first hash.
constexpr std::size_t kReserve = 4;
// Above this the descriptors numbered higher are not counted: no run holds that many.
constexpr std::uint64_t kHighestCounted = 1 << 16;

struct PathDescriptors {
  std::size_t held;     // while the pair is compared
  std::size_t opening;  // more while a container reader recognises the file
};

// A RIFF file is read through its one descriptor; any other form is opened again by its reader
// beside a probe, and WavPack's correction file (.wvc) is held beside its .wv.
PathDescriptors DescriptorsOf(std::string_view path) {
  const std::string extension = ExtensionOf(path);
  if (extension == "wav") return {1, 0};
  if (extension == "wv") return {2, 2};
  return {1, 2};
}

// Descriptors open below `limit`: only those take numbers the limit allows.
std::size_t OpenBelow(std::uint64_t limit) {
  const std::uint64_t highest = std::min(limit, kHighestCounted);
#if defined(__linux__)
  if (DIR* listing = ::opendir("/proc/self/fd")) {
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(listing)) {
      if (entry->d_name[0] == '.') continue;
      const unsigned long fd = std::strtoul(entry->d_name, nullptr, 10);
      if (fd < highest && static_cast<int>(fd) != ::dirfd(listing)) ++count;
    }
    ::closedir(listing);
    return count;
  }
#endif
  std::size_t count = 0;
  for (std::uint64_t fd = 0; fd < highest; ++fd) {
    if (::fcntl(static_cast<int>(fd), F_GETFD) >= 0) ++count;
  }
  return count;
}

}  // namespace

std::size_t PairDescriptors(std::string_view master, std::string_view copy, bool diagnosis) {
  const PathDescriptors m = DescriptorsOf(master);
  const PathDescriptors c = DescriptorsOf(copy);
  const std::size_t opening = m.held + c.held + std::max(m.opening, c.opening);
  const std::size_t again = m.held + 2 * c.held + c.opening;
  return diagnosis ? std::max(opening, again) : opening;
}

std::optional<DescriptorRoom> RoomForDescriptors() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > kHighestCounted * 16)
    return std::nullopt;
  DescriptorRoom room;
  room.limit = limit.rlim_cur;
  const std::uint64_t used = OpenBelow(room.limit) + kReserve;
  room.spare = room.limit > used ? static_cast<std::size_t>(room.limit - used) : 0;
  return room;
}

std::size_t OpenFileBudget::Take(std::size_t count) {
  count = std::min(count, total_);
  std::unique_lock lock(mutex_);
  const std::uint64_t ticket = nextTicket_++;
  changed_.wait(lock, [&] { return serving_ == ticket && free_ >= count; });
  free_ -= count;
  ++serving_;
  changed_.notify_all();
  return count;
}

void OpenFileBudget::Give(std::size_t count) {
  {
    const std::lock_guard lock(mutex_);
    free_ += count;
  }
  changed_.notify_all();
}

}  // namespace velmaris::cli

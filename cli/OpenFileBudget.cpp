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

// Each file is opened once, by the file layer, and its reader reads through that descriptor; a
// WavPack file holds its correction file (.wvc) beside it, counted whether there is one or not.
std::size_t DescriptorsOf(std::string_view path) { return ExtensionOf(path) == "wv" ? 2 : 1; }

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
  const std::size_t copyDescriptors = DescriptorsOf(copy);
  return DescriptorsOf(master) + copyDescriptors + (diagnosis ? copyDescriptors : 0);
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

// Preloaded into velmaris-cli by the tests: cuts one file short at its first read from an offset
// in [VELMARIS_SHRINK_AT, VELMARIS_SHRINK_BEFORE), as a copy shrinks while it is compared, without
// depending on timing. VELMARIS_SHRINK_PATH names the file, VELMARIS_SHRINK_TO its new length.
#include <dlfcn.h>
#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

bool done = false;

std::string PathOf(int fd) {
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t size = ::readlink(proc.c_str(), link, sizeof link - 1);
  return size > 0 ? std::string(link, static_cast<std::size_t>(size)) : std::string();
}

void ShrinkAtItsOffset(int fd) {
  const char* path = std::getenv("VELMARIS_SHRINK_PATH");
  const char* at = std::getenv("VELMARIS_SHRINK_AT");
  const char* before = std::getenv("VELMARIS_SHRINK_BEFORE");
  const char* to = std::getenv("VELMARIS_SHRINK_TO");
  if (done || !path || !at || !before || !to) return;
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < std::strtoll(at, nullptr, 10) || position >= std::strtoll(before, nullptr, 10)) return;
  if (PathOf(fd) != path) return;
  done = true;
  if (::truncate(path, std::strtoll(to, nullptr, 10)) != 0) std::abort();
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  ShrinkAtItsOffset(fd);
  return next(fd, buffer, size);
}

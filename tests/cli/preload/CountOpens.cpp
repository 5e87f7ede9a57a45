// Preloaded into velmaris-cli by the tests: appends the path of every file the program opens,
// one a line, to the file VELMARIS_OPEN_LOG names, so that a test counts how often each input
// file is opened whatever library opens it.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

OpenFunction RealOpen() {
  static const auto real = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "open"));
  return real;
}

void Log(const char* path) {
  const char* log = std::getenv("VELMARIS_OPEN_LOG");
  if (!log || !path || std::strcmp(path, log) == 0) return;
  const int fd = RealOpen()(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  const std::string line = std::string(path) + "\n";
  // One write a line: lines of threads that open at once do not mix.
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::abort();
  ::close(fd);
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  Log(path);
  return RealOpen()(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto real = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "open64"));
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  Log(path);
  return real(path, flags, mode);
}

extern "C" int openat(int directory, const char* path, int flags, ...) {
  static const auto real = reinterpret_cast<OpenAtFunction>(::dlsym(RTLD_NEXT, "openat"));
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  Log(path);
  return real(directory, path, flags, mode);
}

extern "C" int openat64(int directory, const char* path, int flags, ...) {
  static const auto real = reinterpret_cast<OpenAtFunction>(::dlsym(RTLD_NEXT, "openat64"));
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  Log(path);
  return real(directory, path, flags, mode);
}

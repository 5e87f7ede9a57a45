/*
 * Runs the command-line program as a child process and hands back its exit status and what it
 * wrote. RunCli opens a pipe for standard output and a pipe or pseudo terminal for standard error,
 * builds the arguments and environment, spawns the child, reads both streams until each ends, and
 * only then collects the exit status. A failure to set up the streams, spawn or poll is thrown by
 * Check.
 */
#include "CliProcess.h"

#include "JsonSchemaCheck.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace velmaris::testing {

namespace {

// Reads errno, so it must come straight after the call that failed, before another call can change
// it.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

std::vector<std::string> ChildEnvironment(const CliEnvironment& environment) {
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "LANG" || name.rfind("LC_", 0) == 0 || environment.variables.count(name)) continue;
    entries.push_back(entry);
  }
  // Inherited entries of the same names were left out above, so each name reaches the child once:
  // TZ=UTC replaces the parent's TZ instead of standing beside it.
  for (const auto& [name, value] : environment.variables) entries.push_back(name + "=" + value);
  return entries;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const CliEnvironment& environment) {
  int outPipe[2];
  int errPipe[2];
  Check(pipe2(outPipe, O_CLOEXEC) == 0, "pipe");
  int errRead = -1;
  int errWrite = -1;
  if (environment.stderrIsTerminal) {
    errRead = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    Check(errRead >= 0 && grantpt(errRead) == 0 && unlockpt(errRead) == 0, "pseudo terminal");
    errWrite = open(ptsname(errRead), O_RDWR | O_NOCTTY | O_CLOEXEC);
    Check(errWrite >= 0, "open pseudo terminal");
  } else {
    Check(pipe2(errPipe, O_CLOEXEC) == 0, "pipe");
    errRead = errPipe[0];
    errWrite = errPipe[1];
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
  if (!environment.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, environment.workingDirectory.c_str());
  }

  std::vector<std::string> argStrings{VELMARIS_CLI_PATH};
  if (!environment.ulimit.empty()) {
    // The shell gets the program's path as $0 and the arguments as $@; quoted, they pass
    // unchanged, spaces included. exec puts the program in the shell's place, so the status waited
    // for is the program's own.
    argStrings = {"/bin/sh", "-c", "ulimit " + environment.ulimit + " && exec \"$0\" \"$@\"", VELMARIS_CLI_PATH};
  }
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = ChildEnvironment(environment);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must go, or the reads below would never see the end of the output.
  close(outPipe[1]);
  close(errWrite);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errRead);
    // posix_spawn returns its error number rather than setting errno, which Check reads.
    errno = spawned;
    Check(false, "spawn velmaris-cli");
  }

  CliRun run;
  // Both streams are read as they fill: draining one first could block a child that has filled the
  // other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errRead, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Check(false, "poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        // End of a pipe, or EIO once the last writer of a pseudo terminal has gone.
        close(fds[i].fd);
        // poll skips a negative descriptor, so the other stream can still be waited for.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  KeepJsonOutput(args, run.out);
  return run;
}

}  // namespace velmaris::testing

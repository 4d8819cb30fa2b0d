#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

// A file descriptor that closes itself.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Both ends of a close-on-exec pipe; `ok()` is false when the system had none left.
struct Pipe {
  Pipe();
  bool ok() const { return read && write; }
  OwnedFd read;
  OwnedFd write;
};

// What a child is given: its program and arguments, an environment built from nothing, and
// exactly five descriptors — stdin, stdout, stderr (/dev/null) and two more at 3 and 4 (the
// runner's service channel; a browser's DevTools pipe). Every other descriptor of the parent,
// listening sockets included, stays behind. -1 gives /dev/null.
struct RunnerLaunch {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // NAME=value
  int stdin_fd = -1;
  int stdout_fd = -1;
  int fd3 = -1;
  int fd4 = -1;
  // A process group of its own (the runner), or the caller's (the browser a runner starts,
  // so that stopping the runner's group stops the browser too).
  bool own_group = true;
};

// A started child (the runner, or the browser it drives): its own process group, so
// everything it starts leaves with it.
class RunnerProcess {
 public:
  static Result<RunnerProcess> spawn(const RunnerLaunch& launch);
  RunnerProcess(RunnerProcess&& other) noexcept;
  RunnerProcess& operator=(RunnerProcess&&) = delete;
  RunnerProcess(const RunnerProcess&) = delete;
  ~RunnerProcess();

  pid_t pid() const { return pid_; }
  // Waits up to `limit` for the runner to exit; when it has, kills whatever it left in its
  // group and returns its exit code (128 + signal for a signal). Nothing when it is still
  // running at the deadline.
  std::optional<int> wait_for(std::chrono::milliseconds limit);
  // SIGTERM to the group, SIGKILL after `grace`; always returns the exit code.
  int stop(std::chrono::milliseconds grace);

 private:
  RunnerProcess(pid_t pid, int pidfd, bool own_group)
      : pid_(pid), pidfd_(pidfd), own_group_(own_group) {}
  bool exited_within(std::chrono::milliseconds limit);
  int reap_group();
  // To its whole group when it has one of its own, else to it alone.
  void signal(int number);

  pid_t pid_ = -1;
  OwnedFd pidfd_;
  bool own_group_ = true;
  bool reaped_ = false;
};

// The environment a runner gets: PATH, HOME and TMPDIR pointing where it may work, the
// locale and time zone — and nothing else of the server's (no tokens, no keys).
std::vector<std::string> runner_environment(const std::filesystem::path& home,
                                            const std::filesystem::path& temporary);

}  // namespace korvane::server

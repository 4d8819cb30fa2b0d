#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace korvane::server::testing {

// The time zone every test server runs in unless a test says otherwise. Far from UTC (UTC+14),
// so a calendar day taken from the test machine's clock instead of the server's shows up.
inline constexpr const char* test_time_zone = "Pacific/Kiritimati";

// The real korvane-server binary (or a copy of it, `program`) as a child process on a free
// port (PORT=0; the port is read from its "listening on" line) with the given data folder and
// extra environment.
class ServerProcess {
 public:
  using Environment = std::map<std::string, std::string>;

  ServerProcess(std::filesystem::path data_dir, Environment extra = {},
                std::filesystem::path program = binary());
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the child and waits until it listens. False when it exited or stayed silent.
  bool start();
  // SIGTERM and wait.
  void stop();
  // SIGKILL and wait: no chance to flush or close anything.
  void kill_hard();
  // Waits for the child to end on its own; its exit status, or nothing on time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout);
  // How the last run ended, once it has.
  std::optional<int> exit_status() const { return exit_status_; }

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The most resident memory the process has used so far (VmHWM), in KiB.
  std::size_t peak_memory_kib() const;
  // Processor time the process has used so far (user and system), in clock ticks.
  long cpu_ticks() const;
  std::string url(const std::string& path) const;
  std::string standard_error() const;
  const std::filesystem::path& data_dir() const { return data_dir_; }

  static std::filesystem::path binary();

 private:
  std::filesystem::path data_dir_;
  Environment extra_;
  std::filesystem::path program_;
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  std::uint16_t port_ = 0;
  std::filesystem::path stderr_path_;
};

}  // namespace korvane::server::testing

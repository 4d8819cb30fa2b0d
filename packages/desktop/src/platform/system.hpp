#pragma once

// Everything the host needs from the operating system, behind one interface so the
// start-up logic above it can be tested with fakes (a crashing child, a declined
// installer, a clock that jumps). One backend per platform implements it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.hpp"

namespace korvane::desktop::platform {

// Ordered name/value pairs; later entries override earlier ones of the same name.
using Environment = std::vector<std::pair<std::string, std::string>>;

struct ExitStatus {
  std::int32_t code = 0;   // exit code, or the signal number when `by_signal`
  bool by_signal = false;  // POSIX only: the process was ended by a signal
};

struct SpawnRequest {
  // A path, or a bare program name looked up on the search path.
  std::filesystem::path program;
  std::vector<std::string> args{};
  std::optional<std::filesystem::path> working_dir = std::nullopt;  // inherited when empty
  std::optional<Environment> environment = std::nullopt;            // inherited when empty
  bool null_stdin = true;            // false: inherit the host's standard input
  bool hide_console_window = false;  // Windows CREATE_NO_WINDOW; no effect elsewhere
};

// A started child. Destroying it releases the handles and never ends the process.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;
  // Without blocking: the exit status once the child has ended, nothing while it runs.
  virtual Result<std::optional<ExitStatus>> try_wait() = 0;
  // Forcible termination; ErrorKind::invalid_input when the process is already gone.
  virtual Status kill() = 0;
  virtual Result<ExitStatus> wait() = 0;
};

struct CapturedRun {
  ExitStatus status;
  std::string standard_output;
};

enum class MessageIcon { error, warning };
enum class MessageButtons { ok, yes_no };
enum class MessageAnswer { ok, yes, no };

struct DialogRequest {
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::error;
  MessageButtons buttons = MessageButtons::ok;
};

// Modal message dialogs: the system message box before the window exists, the
// framework's window-modal dialog afterwards.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Blocks until the user has answered.
  virtual MessageAnswer show(const DialogRequest& box) = 0;
};

class System : public Dialogs {
 public:
  // The value when set and valid Unicode, nothing otherwise.
  virtual std::optional<std::string> env(std::string_view name) const = 0;
  virtual Environment environment() const = 0;

  virtual Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request) = 0;
  // Null standard input, standard output captured, standard error discarded.
  virtual Result<CapturedRun> run_captured(const std::string& program,
                                           const std::vector<std::string>& args) = 0;

  // `count` bytes from the system's cryptographically secure random source.
  virtual Result<std::string> random_bytes(std::size_t count) = 0;

  // One connection attempt; the connection is closed at once.
  virtual bool tcp_connect(const std::string& host, std::uint16_t port) = 0;

  // The whole file as bytes; errors carry the system's text.
  virtual Result<std::string> read_file(const std::filesystem::path& path) const = 0;
  virtual Result<std::filesystem::path> executable_path() const = 0;
  virtual Result<std::filesystem::path> current_dir() const = 0;
  virtual std::filesystem::path temp_dir() const = 0;

  virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
  virtual void sleep_for(std::chrono::milliseconds duration) = 0;
  // Whole seconds since 1970-01-01 UTC; negative when the clock reads earlier.
  virtual std::int64_t unix_time_seconds() const = 0;

  // Fixed names of the build target, written into the start-up log.
  virtual std::string_view target_os() const = 0;
  virtual std::string_view target_arch() const = 0;
  // True where the web-view runtime is linked into the host and needs no check.
  virtual bool webview_runtime_linked() const = 0;
};

// The backend compiled into this executable.
std::unique_ptr<System> make_system();

}  // namespace korvane::desktop::platform

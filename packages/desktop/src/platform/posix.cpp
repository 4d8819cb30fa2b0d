// POSIX backend of the platform layer (Linux).

#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/gtk_dialog.hpp"
#include "platform/standard_clocks.hpp"
#include "text/utf8.hpp"

extern char** environ;

namespace korvane::desktop::platform {
namespace {

std::string os_error_text(int code) {
  std::array<char, 256> buffer{};
  // GNU strerror_r returns the message, which may not live in `buffer`.
  const char* text = strerror_r(code, buffer.data(), buffer.size());
  return std::string(text) + " (os error " + std::to_string(code) + ")";
}

std::unexpected<Error> os_error(int code) {
  return fail(os_error_text(code));
}

ExitStatus decode_wait_status(int status) {
  if (WIFSIGNALED(status)) return ExitStatus{WTERMSIG(status), true};
  return ExitStatus{WEXITSTATUS(status), false};
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// posix_spawn's C structures, released on every path.
class SpawnSetup {
 public:
  SpawnSetup() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnSetup() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// argv/envp arrays pointing into owned strings.
class CStringArray {
 public:
  void add(std::string value) { strings_.push_back(std::move(value)); }
  char** data() {
    pointers_.clear();
    for (auto& value : strings_) pointers_.push_back(value.data());
    pointers_.push_back(nullptr);
    return pointers_.data();
  }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

CStringArray environment_block(const Environment& environment) {
  // The last value of a name wins, as if each entry were set in turn.
  std::vector<std::pair<std::string, std::string>> merged;
  for (const auto& [name, value] : environment) {
    auto existing = std::find_if(merged.begin(), merged.end(),
                                 [&](const auto& entry) { return entry.first == name; });
    if (existing != merged.end()) {
      existing->second = value;
    } else {
      merged.emplace_back(name, value);
    }
  }
  CStringArray block;
  for (const auto& [name, value] : merged) block.add(name + "=" + value);
  return block;
}

Result<pid_t> spawn_process(const SpawnRequest& request, SpawnSetup& setup) {
  std::string program = request.program.string();
  const bool search_path = program.find('/') == std::string::npos;
  // The working-directory change happens before exec, so a relative program path
  // must not be read relative to the new directory.
  if (!search_path && request.program.is_relative()) {
    program = std::filesystem::absolute(request.program).string();
  }

  if (request.null_stdin) {
    posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (request.working_dir) {
    posix_spawn_file_actions_addchdir_np(setup.actions(), request.working_dir->c_str());
  }

  CStringArray argv;
  argv.add(program);
  for (const auto& arg : request.args) argv.add(arg);
  CStringArray envp =
      request.environment ? environment_block(*request.environment) : CStringArray{};
  char** env = request.environment ? envp.data() : environ;

  pid_t pid = 0;
  const int error =
      search_path ? posix_spawnp(&pid, program.c_str(), setup.actions(), nullptr, argv.data(), env)
                  : posix_spawn(&pid, program.c_str(), setup.actions(), nullptr, argv.data(), env);
  if (error != 0) return os_error(error);
  return pid;
}

Result<int> wait_blocking(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return os_error(errno);
  }
  return status;
}

class PosixChild final : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}

  // The child is not reaped here: it keeps running and its zombie is collected by
  // whoever waits for it, or by init once the host has ended.
  ~PosixChild() override = default;

  Result<std::optional<ExitStatus>> try_wait() override {
    if (status_) return status_;
    int status = 0;
    const pid_t result = ::waitpid(pid_, &status, WNOHANG);
    if (result < 0) return os_error(errno);
    if (result == 0) return std::optional<ExitStatus>{};
    status_ = decode_wait_status(status);
    return status_;
  }

  Status kill() override {
    if (status_)
      return fail("invalid argument: can't kill an exited process", ErrorKind::invalid_input);
    if (::kill(pid_, SIGKILL) != 0) {
      const int error = errno;
      if (error == ESRCH) return fail(os_error_text(error), ErrorKind::invalid_input);
      return os_error(error);
    }
    return {};
  }

  Result<ExitStatus> wait() override {
    if (status_) return *status_;
    auto status = wait_blocking(pid_);
    if (!status) return std::unexpected(status.error());
    status_ = decode_wait_status(*status);
    return *status_;
  }

 private:
  pid_t pid_;
  std::optional<ExitStatus> status_;
};

class PosixSystem final : public StandardClocks {
 public:
  MessageAnswer show(const DialogRequest& box) override { return show_gtk_system_message_box(box); }

  std::optional<std::string> env(std::string_view name) const override {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr || !text::is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
  }

  Environment environment() const override {
    Environment result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string_view text(*entry);
      const auto equals = text.find('=');
      if (equals == std::string_view::npos) continue;
      result.emplace_back(std::string(text.substr(0, equals)),
                          std::string(text.substr(equals + 1)));
    }
    return result;
  }

  Result<std::unique_ptr<ChildProcess>> spawn(const SpawnRequest& request) override {
    SpawnSetup setup;
    auto pid = spawn_process(request, setup);
    if (!pid) return std::unexpected(pid.error());
    return std::make_unique<PosixChild>(*pid);
  }

  Result<CapturedRun> run_captured(const std::string& program,
                                   const std::vector<std::string>& args) override {
    std::array<int, 2> pipe_fds{};
    if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return os_error(errno);
    UniqueFd read_end(pipe_fds[0]);
    UniqueFd write_end(pipe_fds[1]);

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(setup.actions(), write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(setup.actions(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto pid = spawn_process(SpawnRequest{.program = program, .args = args}, setup);
    if (!pid) return std::unexpected(pid.error());
    write_end.reset();

    CapturedRun run;
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t count = ::read(read_end.get(), buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      run.standard_output.append(buffer.data(), static_cast<std::size_t>(count));
    }
    auto status = wait_blocking(*pid);
    if (!status) return std::unexpected(status.error());
    run.status = decode_wait_status(*status);
    return run;
  }

  Result<std::string> random_bytes(std::size_t count) override {
    std::string bytes(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
      const ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return os_error(errno);
      filled += static_cast<std::size_t>(got);
    }
    return bytes;
  }

  bool tcp_connect(const std::string& host, std::uint16_t port) override {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) {
      return false;
    }
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(addresses, ::freeaddrinfo);
    for (const addrinfo* address = addresses; address != nullptr; address = address->ai_next) {
      UniqueFd socket(
          ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol));
      if (socket.get() < 0) continue;
      if (::connect(socket.get(), address->ai_addr, address->ai_addrlen) == 0) return true;
    }
    return false;
  }

  Result<std::string> read_file(const std::filesystem::path& path) const override {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return os_error(errno);
    std::string content;
    std::array<char, 8192> buffer{};
    for (;;) {
      const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return os_error(errno);
      if (count == 0) return content;
      content.append(buffer.data(), static_cast<std::size_t>(count));
    }
  }

  Result<std::filesystem::path> executable_path() const override {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return os_error(error.value());
    return path;
  }

  Result<std::filesystem::path> current_dir() const override {
    std::error_code error;
    auto path = std::filesystem::current_path(error);
    if (error) return os_error(error.value());
    return path;
  }

  std::filesystem::path temp_dir() const override {
    const char* value = std::getenv("TMPDIR");
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path("/tmp");
  }

  std::string_view target_os() const override { return "linux"; }

  std::string_view target_arch() const override {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#else
    return "unknown";
#endif
  }

  // WebKitGTK is linked into the executable, so it is present whenever the host runs.
  bool webview_runtime_linked() const override {
    return true;
  }
};

}  // namespace

std::unique_ptr<System> make_system() {
  return std::make_unique<PosixSystem>();
}

}  // namespace korvane::desktop::platform

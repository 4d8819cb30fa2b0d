#include "automation/runner_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace korvane::server {
namespace {

using Clock = std::chrono::steady_clock;

// Above the five descriptors the child ends up with, so no dup2 overwrites a source.
constexpr int first_staging_fd = 10;

// Through the system call: Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int exit_code(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Pipe::Pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    read = OwnedFd(ends[0]);
    write = OwnedFd(ends[1]);
  }
}

Result<RunnerProcess> RunnerProcess::spawn(const RunnerLaunch& launch) {
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return fail(Status::unavailable("/dev/null cannot be opened"));
  OwnedFd null_device(null_fd);
  // Child descriptor ← parent descriptor; -1 stays /dev/null.
  const std::array<int, 5> wanted{launch.stdin_fd, launch.stdout_fd, null_fd, launch.fd3,
                                  launch.fd4};
  std::array<OwnedFd, 5> staged;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const int source = wanted[i] >= 0 ? wanted[i] : null_fd;
    staged[i] = OwnedFd(::fcntl(source, F_DUPFD_CLOEXEC, first_staging_fd));
    if (!staged[i]) return fail(Status::unavailable("No descriptors left to start the runner"));
  }

  const std::string program = launch.program.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& entry : launch.environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  std::array<int, 5> sources{};
  for (std::size_t i = 0; i < staged.size(); ++i) sources[i] = staged[i].get();

  // The child reports a failed exec through this pipe; a successful exec closes it empty.
  Pipe exec_report;
  // Above the descriptors the child is given, so that none of its dup2s overwrites it.
  OwnedFd report(::fcntl(exec_report.write.get(), F_DUPFD_CLOEXEC, first_staging_fd));
  exec_report.write.reset();
  if (!exec_report.read || !report) {
    return fail(Status::unavailable("No pipes left to start the runner"));
  }
  const pid_t parent = ::getpid();
  // fork rather than posix_spawn: only the child itself can ask to die with its parent, and
  // that is what keeps a runner (and the browser it drives) from outliving a killed server.
  const pid_t pid = ::fork();
  if (pid < 0) {
    return fail(Status::unavailable("the script runner " + program +
                                    " could not be started: " + std::strerror(errno)));
  }
  if (pid == 0) {
    // Between fork and exec of a threaded parent: async-signal-safe calls only.
    auto give_up = [&](int error) {
      (void)!::write(report.get(), &error, sizeof error);
      ::_exit(127);
    };
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) give_up(errno);
    if (::getppid() != parent) ::_exit(127);  // the parent died before the request took
    if (launch.own_group && ::setpgid(0, 0) != 0) give_up(errno);
    for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
      if (::dup2(sources[static_cast<std::size_t>(i)], i) < 0) give_up(errno);
    }
    // Whatever the parent holds open — sockets, the database, other runs' pipes — stays
    // there. The report pipe is close-on-exec and sits above 4, so it goes at exec.
    for (int fd = static_cast<int>(sources.size()); fd < report.get(); ++fd) ::close(fd);
    if (::close_range(static_cast<unsigned>(report.get()) + 1, ~0U, 0) != 0) give_up(errno);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    give_up(errno);
  }
  report.reset();
  int error = 0;
  ssize_t got = 0;
  while ((got = ::read(exec_report.read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got > 0) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return fail(Status::unavailable("the script runner " + program +
                                    " could not be started: " + std::strerror(error)));
  }
  return RunnerProcess(pid, open_pidfd(pid), launch.own_group);
}

RunnerProcess::RunnerProcess(RunnerProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::move(other.pidfd_)),
      own_group_(other.own_group_),
      reaped_(std::exchange(other.reaped_, true)) {}

RunnerProcess::~RunnerProcess() {
  if (pid_ > 0 && !reaped_) stop(std::chrono::milliseconds(0));
}

bool RunnerProcess::exited_within(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    // WNOWAIT leaves the runner a zombie: its process group id stays reserved until the
    // group has been killed, so the kill can never reach a stranger's group.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid_) {
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (pidfd_) {
      pollfd ready{pidfd_.get(), POLLIN, 0};
      (void)::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
}

void RunnerProcess::signal(int number) {
  ::kill(own_group_ ? -pid_ : pid_, number);
}

int RunnerProcess::reap_group() {
  signal(SIGKILL);  // in its own group, helpers it started go with it
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  return exit_code(status);
}

std::optional<int> RunnerProcess::wait_for(std::chrono::milliseconds limit) {
  if (reaped_) return std::nullopt;
  if (!exited_within(limit)) return std::nullopt;
  return reap_group();
}

int RunnerProcess::stop(std::chrono::milliseconds grace) {
  if (reaped_) return -1;
  signal(SIGTERM);
  if (!exited_within(grace)) signal(SIGKILL);
  (void)exited_within(std::chrono::hours(1));  // SIGKILL cannot be refused
  return reap_group();
}

std::vector<std::string> runner_environment(const std::filesystem::path& home,
                                            const std::filesystem::path& temporary) {
  std::vector<std::string> environment{"PATH=/usr/local/bin:/usr/bin:/bin",
                                       "HOME=" + home.string(), "TMPDIR=" + temporary.string()};
  // Dates and text: the user's time zone and locale, nothing that names a secret.
  for (const char* name : {"TZ", "LANG", "LC_ALL"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  return environment;
}

}  // namespace korvane::server

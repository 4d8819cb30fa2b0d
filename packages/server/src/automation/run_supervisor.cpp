#include "automation/run_supervisor.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "automation/run_protocol.hpp"
#include "core/crypto.hpp"
#include "core/log.hpp"
#include "gamification/activity.hpp"
#include "sockets/run_event_hub.hpp"
#include "storage/database.hpp"
#include "storage/run_store.hpp"

extern char** environ;

namespace korvane::server {
namespace {

// A run that succeeded is part of the activity history the dashboard shows.
Outcome record_success(Connection& connection, const std::string& run_id) {
  auto status = run_status(connection, run_id);
  if (!status) return fail(status.error());
  if (*status != "success") return {};
  auto recorded = record_action(connection,
                                {.action = actions::automation_run_completed,
                                 .category = action_category::engagement,
                                 .subject = run_id},
                                std::chrono::system_clock::now());
  if (!recorded) return fail(recorded.error());
  return {};
}

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t max_event_line = 1024 * 1024;

// A pipe whose ends close themselves.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
  bool ok() const { return read >= 0 && write >= 0; }
};

// Starts the runner in its own process group with the given stdin and stdout.
Result<pid_t> spawn_runner(const RunnerSettings& settings, int stdin_fd, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const std::string program = settings.program.string();
  const std::string entrypoint = settings.entrypoint ? settings.entrypoint->string() : "";
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  if (settings.entrypoint) argv.push_back(const_cast<char*>(entrypoint.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    return fail(Status::unavailable("the script runner " + program +
                                    " could not be started: " + std::strerror(error)));
  }
  return pid;
}

// The exit code of the child, waiting for it.
std::optional<int> reap(pid_t pid, bool block) {
  int status = 0;
  const pid_t done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  if (done != pid) return std::nullopt;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// SIGTERM to the whole group, SIGKILL after the grace period.
std::optional<int> terminate(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(-pid, SIGTERM);
  const auto deadline = Clock::now() + grace;
  while (Clock::now() < deadline) {
    if (auto code = reap(pid, false)) return code;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  return reap(pid, true);
}

bool is_run_type(std::string_view type) {
  return std::ranges::find(run_types, type) != run_types.end();
}

}  // namespace

struct RunSupervisor::ActiveRun {
  Pipe wake;  // written to on cancel, so the watcher notices at once
  std::atomic<bool> cancel_requested{false};
  bool done = false;
  std::thread thread;
};

RunSupervisor::RunSupervisor(Database& database, RunEventHub& hub, RunnerSettings settings)
    : database_(database), hub_(hub), settings_(std::move(settings)) {}

RunSupervisor::~RunSupervisor() {
  std::vector<ActiveRun*> runs;
  {
    std::scoped_lock lock(mutex_);
    for (auto& [id, run] : active_) runs.push_back(run.get());
  }
  for (auto* run : runs) {
    run->cancel_requested = true;
    (void)::write(run->wake.write, "x", 1);
  }
  for (auto* run : runs) {
    if (run->thread.joinable()) run->thread.join();
  }
}

void RunSupervisor::reap_finished() {
  std::vector<std::unique_ptr<ActiveRun>> finished;
  {
    std::scoped_lock lock(mutex_);
    for (auto it = active_.begin(); it != active_.end();) {
      if (it->second->done) {
        finished.push_back(std::move(it->second));
        it = active_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& run : finished) run->thread.join();
}

Result<json> RunSupervisor::start(RunStart start) {
  if (!is_run_type(start.type)) {
    return fail(Status::invalid("type must be one of scrape, job_apply, email"));
  }
  reap_finished();
  const RunRequest request{"run_" + random_token(16), start.type, start.input};
  {
    std::scoped_lock lock(mutex_);
    if (static_cast<int>(active_.size()) >= settings_.max_concurrent) {
      return fail(Status::conflict("Too many automation runs at once (at most " +
                                   std::to_string(settings_.max_concurrent) + ")"));
    }
  }
  auto record = database_.write([&](Connection& connection) -> Result<json> {
    if (auto inserted =
            insert_run(connection, {request.run_id, request.type, request.input, start.job_id});
        !inserted) {
      return fail(inserted.error());
    }
    return load_run(connection, request.run_id);
  });
  if (!record) return record;
  std::scoped_lock lock(mutex_);
  auto& run = active_[request.run_id];
  run = std::make_unique<ActiveRun>();
  run->thread = std::thread([this, request, timeout = start.timeout, active = run.get()] {
    supervise(request, timeout, *active);
    {
      std::scoped_lock done_lock(mutex_);
      active->done = true;
    }
    finished_.notify_all();
  });
  return record;
}

Outcome RunSupervisor::cancel(const std::string& run_id) {
  std::scoped_lock lock(mutex_);
  auto found = active_.find(run_id);
  if (found == active_.end() || found->second->done) {
    return fail(Status::not_found("No active automation run " + run_id));
  }
  found->second->cancel_requested = true;
  (void)::write(found->second->wake.write, "x", 1);
  return {};
}

bool RunSupervisor::wait(const std::string& run_id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, timeout, [&] {
    auto found = active_.find(run_id);
    return found == active_.end() || found->second->done;
  });
}

void RunSupervisor::publish(const std::string& run_id, const json& event) {
  hub_.publish(run_id, event.dump());
}

void RunSupervisor::record_own_event(const std::string& run_id, std::string_view code,
                                     const std::string& message) {
  auto stored = database_.write([&](Connection& connection) -> Result<json> {
    auto last = last_run_sequence(connection, run_id);
    if (!last) return fail(last.error());
    auto event = error_event(run_id, *last + 1, code, message.substr(0, 2000), "korvane-server");
    auto parsed = parse_run_event(event.dump(), run_id);
    if (!parsed) return fail(parsed.error());
    if (auto recorded = record_run_event(connection, *parsed); !recorded) {
      return fail(recorded.error());
    }
    return event;
  });
  if (!stored) {
    log_info("automation run {}: cannot record its end: {}", run_id, stored.error().message());
    return;
  }
  publish(run_id, *stored);
}

Outcome RunSupervisor::recover_interrupted() {
  auto ids = database_.read([](Connection& connection) { return interrupted_runs(connection); });
  if (!ids) return fail(ids.error());
  for (const auto& id : *ids) {
    record_own_event(id, "AUTOMATION_RUNTIME_ERROR",
                     "The server stopped while this run was in progress");
    auto ended = database_.write(
        [&](Connection& connection) { return finish_run(connection, id, RunEnding{}); });
    if (!ended) return ended;
  }
  return {};
}

void RunSupervisor::supervise(const RunRequest& request, std::chrono::milliseconds timeout,
                              ActiveRun& run) {
  const auto& run_id = request.run_id;
  const auto started = Clock::now();
  RunEnding ending;
  const auto finish = [&] {
    ending.execution_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    auto done = database_.write([&](Connection& connection) -> Outcome {
      if (auto ended = finish_run(connection, run_id, ending); !ended) return ended;
      return record_success(connection, run_id);
    });
    if (!done)
      log_info("automation run {}: cannot store its end: {}", run_id, done.error().message());
  };

  Pipe input;
  Pipe output;
  if (!input.ok() || !output.ok()) {
    record_own_event(run_id, "AUTOMATION_RUNTIME_ERROR", "No pipes left to start the runner");
    return finish();
  }
  auto pid = spawn_runner(settings_, input.read, output.write);
  input.close_read();
  output.close_write();
  if (!pid) {
    record_own_event(run_id, "AUTOMATION_RUNTIME_ERROR", pid.error().message());
    return finish();
  }
  (void)database_.write(
      [&](Connection& connection) { return mark_run_started(connection, run_id); });

  // A runner that exits before reading gets EPIPE here, not a signal (SIGPIPE is ignored).
  const auto line = request.to_line() + "\n";
  (void)!::write(input.write, line.data(), line.size());
  input.close_write();

  bool ended_by_event = false;
  std::optional<std::string> invalid_output;
  std::string buffer;
  const auto deadline = started + timeout;
  enum class Stop { eof, timeout, cancelled, invalid } stop = Stop::eof;

  while (true) {
    if (run.cancel_requested) {
      stop = Stop::cancelled;
      break;
    }
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
      stop = Stop::timeout;
      break;
    }
    pollfd descriptors[2] = {{output.read, POLLIN, 0}, {run.wake.read, POLLIN, 0}};
    const int ready =
        ::poll(descriptors, 2, static_cast<int>(std::min<long long>(remaining.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (descriptors[1].revents & POLLIN) continue;  // loop head sees the cancel
    char chunk[8192];
    const ssize_t n = ::read(output.read, chunk, sizeof chunk);
    if (n <= 0) break;  // the runner closed its output
    buffer.append(chunk, static_cast<std::size_t>(n));
    for (auto newline = buffer.find('\n'); newline != std::string::npos;
         newline = buffer.find('\n')) {
      const std::string event_line = buffer.substr(0, newline);
      buffer.erase(0, newline + 1);
      if (event_line.find_first_not_of(" \t\r") == std::string::npos) continue;
      auto event = parse_run_event(event_line, run_id);
      if (!event) {
        invalid_output = event.error().message();
        break;
      }
      auto stored = database_.write(
          [&](Connection& connection) { return record_run_event(connection, *event); });
      if (!stored) {
        invalid_output = stored.error().message();
        break;
      }
      publish(run_id, event->body);
      ended_by_event |= event->type != "progress";
    }
    if (!invalid_output && buffer.size() > max_event_line)
      invalid_output = "an event line is too long";
    if (invalid_output) {
      stop = Stop::invalid;
      break;
    }
  }

  // A run that already reported its end keeps it; a runner that then hangs is only stopped.
  switch (stop) {
    case Stop::eof:
      ending.exit_code = reap(*pid, true);
      if (!ended_by_event) {
        record_own_event(run_id, "SCRIPT_PROTOCOL_ERROR",
                         fmt::format("The runner ended (exit code {}) without reporting a result",
                                     ending.exit_code.value_or(-1)));
      }
      break;
    case Stop::timeout:
      ending.exit_code = terminate(*pid, settings_.kill_grace);
      if (!ended_by_event) {
        ending.timed_out = true;
        record_own_event(run_id, "AUTOMATION_TIMEOUT",
                         fmt::format("The run did not finish within {:g} seconds",
                                     static_cast<double>(timeout.count()) / 1000.0));
      }
      break;
    case Stop::cancelled:
      ending.exit_code = terminate(*pid, settings_.kill_grace);
      if (!ended_by_event) {
        ending.aborted = true;
        ending.final_status = "cancelled";
        record_own_event(run_id, "AUTOMATION_CANCELLED", "The run was cancelled");
      }
      break;
    case Stop::invalid:
      ending.exit_code = terminate(*pid, settings_.kill_grace);
      record_own_event(run_id, "SCRIPT_OUTPUT_INVALID",
                       "The runner wrote an invalid event: " + *invalid_output);
      break;
  }
  finish();
}

}  // namespace korvane::server

#include "automation/run_supervisor.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "automation/run_protocol.hpp"
#include "automation/runner_process.hpp"
#include "core/crypto.hpp"
#include "core/log.hpp"
#include "gamification/activity.hpp"
#include "sockets/run_event_hub.hpp"
#include "storage/database.hpp"
#include "storage/run_store.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t max_line = 1024 * 1024;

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

bool is_run_type(std::string_view type) {
  return std::ranges::find(run_types, type) != run_types.end();
}

// Splits a byte stream into lines.
class LineReader {
 public:
  void append(const char* data, std::size_t size) { buffer_.append(data, size); }
  std::optional<std::string> next() {
    const auto newline = buffer_.find('\n');
    if (newline == std::string::npos) return std::nullopt;
    std::string line = buffer_.substr(0, newline);
    buffer_.erase(0, newline + 1);
    return line;
  }
  bool overlong() const { return buffer_.size() > max_line; }

 private:
  std::string buffer_;
};

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

std::chrono::milliseconds until(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

// Writes everything to a pipe the runner reads, giving up at the deadline or when `wake`
// becomes readable (a cancel): a runner that never reads must not hold the server.
bool write_all(int fd, std::string_view data, Clock::time_point deadline, int wake) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left = until(deadline);
    if (left.count() == 0) return false;
    pollfd ready[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    if (::poll(ready, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) > 0 &&
        (ready[1].revents & POLLIN)) {
      return false;
    }
  }
  return true;
}

void make_folder(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
}

}  // namespace

struct RunSupervisor::ActiveRun {
  Pipe wake;  // written to on cancel, so the watcher notices at once
  std::atomic<bool> cancel_requested{false};
  bool done = false;
  std::thread thread;
};

RunSupervisor::RunSupervisor(Database& database, RunEventHub& hub, RunHooks& hooks,
                             RunnerSettings settings)
    : database_(database), hub_(hub), hooks_(hooks), settings_(std::move(settings)) {}

RunSupervisor::~RunSupervisor() {
  std::vector<ActiveRun*> runs;
  {
    std::scoped_lock lock(mutex_);
    for (auto& [id, run] : active_) runs.push_back(run.get());
  }
  for (auto* run : runs) {
    run->cancel_requested = true;
    (void)!::write(run->wake.write.get(), "x", 1);
  }
  for (auto* run : runs) {
    if (run->thread.joinable()) run->thread.join();
  }
}

void RunSupervisor::on_finished(std::function<void(const std::string&)> listener) {
  std::scoped_lock lock(mutex_);
  on_finished_ = std::move(listener);
}

std::size_t RunSupervisor::active_count() {
  std::scoped_lock lock(mutex_);
  return static_cast<std::size_t>(std::ranges::count_if(
      active_, [](const auto& entry) { return !entry.second->done; }));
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
  for (auto& run : finished) {
    if (run->thread.joinable()) run->thread.join();
  }
}

// The slot is taken under the same lock that counts the slots, so two starts can never
// both see the last free one.
Outcome RunSupervisor::reserve(const std::string& run_id, int limit) {
  reap_finished();
  std::scoped_lock lock(mutex_);
  const auto busy = std::ranges::count_if(active_, [](const auto& entry) {
    return !entry.second->done;
  });
  if (busy >= limit) {
    return fail(Status::conflict(
        fmt::format("Too many automation runs at once (at most {})", std::max(limit, 0))));
  }
  if (active_.contains(run_id)) return fail(Status::conflict("The run is already active"));
  active_[run_id] = std::make_unique<ActiveRun>();
  return {};
}

void RunSupervisor::release(const std::string& run_id) {
  std::scoped_lock lock(mutex_);
  active_.erase(run_id);
}

Result<json> RunSupervisor::start(RunStart start, int limit) {
  if (!is_run_type(start.type)) {
    return fail(Status::invalid("type must be one of scrape, job_apply, email"));
  }
  const std::string run_id = "run_" + random_token(16);
  if (auto reserved = reserve(run_id, limit); !reserved) return fail(reserved.error());
  auto inserted = database_.write([&](Connection& connection) {
    return insert_run(connection, {run_id, start.type, start.input, start.job_id});
  });
  if (!inserted) {
    release(run_id);
    return fail(inserted.error());
  }
  release(run_id);  // launch takes it again, with the run recorded
  if (auto launched = launch(run_id, limit); !launched) return fail(launched.error());
  return database_.read([&](Connection& connection) { return load_run(connection, run_id); });
}

Outcome RunSupervisor::launch(const std::string& run_id, int limit) {
  if (auto reserved = reserve(run_id, limit); !reserved) return reserved;
  auto claimed = database_.write(
      [&](Connection& connection) { return claim_pending_run(connection, run_id); });
  if (!claimed) {
    release(run_id);
    return fail(claimed.error());
  }
  RunInfo info{.id = run_id,
               .type = claimed->type,
               .input = claimed->input,
               .job_id = claimed->job_id,
               .work_dir = settings_.work_root / run_id};
  std::scoped_lock lock(mutex_);
  ActiveRun* active = active_.at(run_id).get();
  active->thread = std::thread([this, info = std::move(info), active] {
    supervise(info, *active);
    std::function<void(const std::string&)> listener;
    {
      std::scoped_lock done_lock(mutex_);
      active->done = true;
      ++finish_generation_;
      listener = on_finished_;
    }
    finished_.notify_all();
    if (listener) listener(info.id);
  });
  return {};
}

Outcome RunSupervisor::cancel(const std::string& run_id) {
  {
    std::scoped_lock lock(mutex_);
    auto found = active_.find(run_id);
    if (found != active_.end() && !found->second->done) {
      found->second->cancel_requested = true;
      (void)!::write(found->second->wake.write.get(), "x", 1);
      return {};
    }
  }
  // Not started: the cancellation event ends it, in the same transaction that checks it still
  // waits, so the scheduler cannot start it meanwhile.
  auto event = database_.write([&](Connection& connection) -> Result<json> {
    auto pending = run_is_pending(connection, run_id);
    if (!pending) return fail(pending.error());
    if (!*pending) return fail(Status::not_found("No active automation run " + run_id));
    auto last = last_run_sequence(connection, run_id);
    if (!last) return fail(last.error());
    auto numbered = error_event(run_id, *last + 1, "AUTOMATION_CANCELLED",
                                "The run was cancelled before it started", "korvane-server");
    auto parsed = parse_run_event(numbered.dump(), run_id);
    if (!parsed) return fail(parsed.error());
    if (auto recorded = record_run_event(connection, *parsed); !recorded) {
      return fail(recorded.error());
    }
    return numbered;
  });
  if (!event) return fail(event.error());
  hub_.publish(run_id, event->dump());
  {
    std::scoped_lock lock(mutex_);
    ++finish_generation_;
  }
  finished_.notify_all();
  return {};
}

bool RunSupervisor::wait(const std::string& run_id, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return finished_.wait_for(lock, timeout, [&] {
    auto found = active_.find(run_id);
    return found == active_.end() || found->second->done;
  });
}

Result<json> RunSupervisor::wait_for_end(const std::string& run_id,
                                         std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  while (true) {
    // Any run ending moves the generation; one that ends while the record is read is seen.
    const auto seen = finish_generation_;
    lock.unlock();
    auto run = database_.read([&](Connection& connection) { return load_run(connection, run_id); });
    lock.lock();
    if (!run) return run;
    const auto status = (*run)["status"].get<std::string>();
    if ((status != "pending" && status != "running") || Clock::now() >= deadline) return run;
    finished_.wait_until(lock, deadline, [&] { return finish_generation_ != seen; });
  }
}

void RunSupervisor::record_own_event(const std::string& run_id, const json& event) {
  auto stored = database_.write([&](Connection& connection) -> Result<json> {
    auto last = last_run_sequence(connection, run_id);
    if (!last) return fail(last.error());
    json numbered = event;
    numbered["sequence"] = *last + 1;
    auto parsed = parse_run_event(numbered.dump(), run_id);
    if (!parsed) return fail(parsed.error());
    if (auto recorded = record_run_event(connection, *parsed); !recorded) {
      return fail(recorded.error());
    }
    return numbered;
  });
  if (!stored) {
    log_info("automation run {}: cannot record an event: {}", run_id, stored.error().message());
    return;
  }
  hub_.publish(run_id, stored->dump());
}

void RunSupervisor::record_error(const std::string& run_id, std::string_view code,
                                 const std::string& message) {
  record_own_event(run_id, error_event(run_id, 0, code, message, "korvane-server"));
}

Outcome RunSupervisor::recover_interrupted() {
  auto runs = database_.read([](Connection& connection) { return interrupted_runs(connection); });
  if (!runs) return fail(runs.error());
  for (const auto& run : *runs) {
    record_error(run.id, "AUTOMATION_RUNTIME_ERROR",
                 run.started ? "The server stopped while this run was in progress"
                             : "The server stopped before this run could start");
    auto ended = database_.write(
        [&](Connection& connection) { return finish_run(connection, run.id, RunEnding{}); });
    if (!ended) return ended;
  }
  return {};
}

void RunSupervisor::supervise(const RunInfo& run, ActiveRun& active) {
  const auto& run_id = run.id;
  const auto started = Clock::now();
  RunEnding ending;
  const auto finish = [&] {
    ending.execution_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    auto done = database_.write([&](Connection& connection) -> Outcome {
      if (auto ended = finish_run(connection, run_id, ending); !ended) return ended;
      return record_success(connection, run_id);
    });
    if (!done) {
      log_info("automation run {}: cannot store its end: {}", run_id, done.error().message());
    }
    // The browser profile and temporary files go; screenshots stay with the run.
    std::error_code ignored;
    std::filesystem::remove_all(run.work_dir / "home", ignored);
    std::filesystem::remove_all(run.work_dir / "tmp", ignored);
  };

  auto plan = hooks_.prepare(run);
  if (!plan) {
    record_error(run_id, "AUTOMATION_RUNTIME_ERROR", plan.error().message());
    return finish();
  }
  make_folder(run.work_dir / "home");
  make_folder(run.work_dir / "tmp");

  Pipe input, output, requests, answers;
  if (!input.ok() || !output.ok() || !requests.ok() || !answers.ok()) {
    record_error(run_id, "AUTOMATION_RUNTIME_ERROR", "No pipes left to start the runner");
    return finish();
  }
  RunnerLaunch launch{.program = settings_.program,
                      .environment = runner_environment(run.work_dir / "home", run.work_dir / "tmp"),
                      .stdin_fd = input.read.get(),
                      .stdout_fd = output.write.get(),
                      .fd3 = requests.write.get(),
                      .fd4 = answers.read.get()};
  if (settings_.entrypoint) launch.arguments.push_back(settings_.entrypoint->string());
  auto process = RunnerProcess::spawn(launch);
  // The child holds its own copies now; the server keeps only its ends, so the runner's exit
  // shows as end of file.
  input.read.reset();
  output.write.reset();
  requests.write.reset();
  answers.read.reset();
  if (!process) {
    record_error(run_id, "AUTOMATION_RUNTIME_ERROR", process.error().message());
    return finish();
  }

  const auto deadline = started + plan->timeout;
  const RunRequest request{run_id, run.type, run.input, plan->context};
  // A runner that exits before reading gets EPIPE here, not a signal (SIGPIPE is ignored).
  (void)write_all(input.write.get(), request.to_line() + "\n", deadline, active.wake.read.get());
  input.write.reset();

  enum class Stop { eof, result, ended, timeout, cancelled, invalid } stop = Stop::eof;
  std::optional<RunEvent> held_result;
  std::string invalid_output;
  LineReader events;
  LineReader service_lines;
  bool services_open = true;

  const auto handle_event_line = [&](const std::string& line) -> std::optional<Stop> {
    if (blank(line)) return std::nullopt;
    auto event = parse_run_event(line, run_id);
    if (!event) {
      invalid_output = event.error().message();
      return Stop::invalid;
    }
    // The result waits until the server has applied it: what the socket shows as finished
    // is already in the workspace.
    if (event->type == "result") {
      held_result = std::move(*event);
      return Stop::result;
    }
    auto stored = database_.write(
        [&](Connection& connection) { return record_run_event(connection, *event); });
    if (!stored) {
      invalid_output = stored.error().message();
      return Stop::invalid;
    }
    hub_.publish(run_id, event->body.dump());
    if (event->type == "error") return Stop::ended;
    return std::nullopt;
  };
  const auto handle_service_line = [&](const std::string& line) {
    if (blank(line)) return;
    auto parsed = parse_service_request(line);
    const auto id = parsed ? parsed->id : 0;
    const Result<json> answer = parsed ? hooks_.serve(run, *parsed) : fail(parsed.error());
    (void)write_all(answers.write.get(), service_answer_line(id, answer), deadline,
                    active.wake.read.get());
  };

  while (true) {
    if (active.cancel_requested) {
      stop = Stop::cancelled;
      break;
    }
    const auto remaining = until(deadline);
    if (remaining.count() <= 0) {
      stop = Stop::timeout;
      break;
    }
    pollfd descriptors[3] = {{output.read.get(), POLLIN, 0},
                             {active.wake.read.get(), POLLIN, 0},
                             {services_open ? requests.read.get() : -1, POLLIN, 0}};
    const int ready =
        ::poll(descriptors, 3, static_cast<int>(std::min<long long>(remaining.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0 || (descriptors[1].revents & POLLIN)) continue;  // loop head sees cancel
    char chunk[8192];
    if (descriptors[2].revents & (POLLIN | POLLHUP)) {
      const ssize_t n = ::read(requests.read.get(), chunk, sizeof chunk);
      if (n <= 0) {
        services_open = false;
      } else {
        service_lines.append(chunk, static_cast<std::size_t>(n));
        while (auto line = service_lines.next()) handle_service_line(*line);
        if (service_lines.overlong()) services_open = false;
      }
    }
    if (!(descriptors[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::read(output.read.get(), chunk, sizeof chunk);
    if (n <= 0) break;  // the runner closed its output
    events.append(chunk, static_cast<std::size_t>(n));
    std::optional<Stop> stopped;
    while (!stopped) {
      auto line = events.next();
      if (!line) break;
      stopped = handle_event_line(*line);
    }
    if (!stopped && events.overlong()) {
      invalid_output = "an event line is too long";
      stopped = Stop::invalid;
    }
    if (stopped) {
      stop = *stopped;
      break;
    }
  }

  // A runner that reported its end gets a moment to exit; one that hangs is stopped.
  const auto reap = [&] {
    auto code = process->wait_for(settings_.kill_grace);
    return code ? *code : process->stop(settings_.kill_grace);
  };
  switch (stop) {
    case Stop::result: {
      ending.exit_code = reap();
      auto kept = hooks_.complete(run, held_result->body["result"], [&](const ProgressUpdate& update) {
        record_own_event(run_id, progress_event(run_id, 0, update));
      });
      if (kept) {
        record_own_event(run_id, result_event(run_id, 0, *kept));
      } else {
        record_error(run_id, "OUTPUT_PERSISTENCE_ERROR", kept.error().message());
      }
      break;
    }
    case Stop::ended:
      ending.exit_code = reap();
      break;
    case Stop::eof:
      ending.exit_code = reap();
      record_error(run_id, "SCRIPT_PROTOCOL_ERROR",
                   fmt::format("The runner ended (exit code {}) without reporting a result",
                               ending.exit_code.value_or(-1)));
      break;
    case Stop::timeout:
      ending.exit_code = process->stop(settings_.kill_grace);
      ending.timed_out = true;
      record_error(run_id, "AUTOMATION_TIMEOUT",
                   fmt::format("The run did not finish within {:g} seconds",
                               static_cast<double>(plan->timeout.count()) / 1000.0));
      break;
    case Stop::cancelled:
      ending.exit_code = process->stop(settings_.kill_grace);
      ending.aborted = true;
      ending.final_status = "cancelled";
      record_error(run_id, "AUTOMATION_CANCELLED", "The run was cancelled");
      break;
    case Stop::invalid:
      ending.exit_code = process->stop(settings_.kill_grace);
      record_error(run_id, "SCRIPT_OUTPUT_INVALID",
                   "The runner wrote an invalid event: " + invalid_output);
      break;
  }
  finish();
}

}  // namespace korvane::server

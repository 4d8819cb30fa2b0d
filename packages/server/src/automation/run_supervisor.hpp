#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "automation/run_hooks.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Database;
class RunEventHub;

struct RunnerSettings {
  std::filesystem::path program;                    // KOR_SCRIPT_RUNNER_PATH
  std::optional<std::filesystem::path> entrypoint;  // passed as the first argument
  std::filesystem::path work_root;                  // each run gets <work_root>/<run id>/
  std::chrono::milliseconds kill_grace{2000};       // SIGTERM, then SIGKILL after this
};

struct RunStart {
  std::string type;  // scrape, job_apply, email
  nlohmann::json input = nlohmann::json::object();
  std::optional<std::string> job_id;
};

// Starts automation runs in the script runner and watches them: one child process per run
// (its own process group, a minimal environment, no descriptor of the server), a time-out,
// cancellation, and every event line checked, stored and passed to the automation socket. A
// runner that crashes, hangs or writes garbage ends its run as an error; the server carries
// on. What each kind of run needs from the server comes from its RunHooks.
class RunSupervisor {
 public:
  RunSupervisor(Database& database, RunEventHub& hub, RunHooks& hooks, RunnerSettings settings);
  ~RunSupervisor();
  RunSupervisor(const RunSupervisor&) = delete;
  RunSupervisor& operator=(const RunSupervisor&) = delete;

  // Records a run and starts it at once; returns the run record. Fails with `invalid` for an
  // unknown type and `conflict` when `limit` runs are active already.
  Result<nlohmann::json> start(RunStart start, int limit);
  // Starts a recorded pending run. `conflict` when `limit` runs are active; `not_found` when
  // the run is no longer pending (cancelled meanwhile, or started by another caller).
  Outcome launch(const std::string& run_id, int limit);
  // Stops an active run, or ends a run still waiting for its start; either way it ends as
  // cancelled. not_found when the run is neither.
  Outcome cancel(const std::string& run_id);
  // Ends, as errors with the reason, runs that a previous server process left running or
  // queued; scheduled runs that never started stay for the scheduler.
  Outcome recover_interrupted();
  // Waits until the run is no longer active; false on time-out.
  bool wait(const std::string& run_id, std::chrono::milliseconds timeout);
  // Waits until the run has ended — also a run still queued or scheduled — or the time-out
  // has passed; answers the stored run either way.
  Result<nlohmann::json> wait_for_end(const std::string& run_id, std::chrono::milliseconds timeout);
  std::size_t active_count();
  // Called (on the run's thread) after each run has ended and freed its slot.
  void on_finished(std::function<void(const std::string& run_id)> listener);

  // Stores one event the server itself writes about a run and publishes it.
  void record_own_event(const std::string& run_id, const nlohmann::json& event_without_sequence);

 private:
  struct ActiveRun;
  void supervise(const RunInfo& run, ActiveRun& active);
  void record_error(const std::string& run_id, std::string_view code, const std::string& message);
  Outcome reserve(const std::string& run_id, int limit);
  void release(const std::string& run_id);
  void reap_finished();

  Database& database_;
  RunEventHub& hub_;
  RunHooks& hooks_;
  RunnerSettings settings_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::uint64_t finish_generation_ = 0;
  std::map<std::string, std::unique_ptr<ActiveRun>> active_;
  std::function<void(const std::string&)> on_finished_;
};

}  // namespace korvane::server

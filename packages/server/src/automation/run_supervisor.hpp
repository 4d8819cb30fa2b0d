#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/status.hpp"

namespace korvane::server {

class Database;
class RunEventHub;
struct RunRequest;

struct RunnerSettings {
  std::filesystem::path program;                    // KOR_SCRIPT_RUNNER_PATH
  std::optional<std::filesystem::path> entrypoint;  // passed as the first argument
  std::chrono::milliseconds kill_grace{2000};       // SIGTERM, then SIGKILL after this
  int max_concurrent = 5;
};

struct RunStart {
  std::string type;  // scrape, job_apply, email
  nlohmann::json input = nlohmann::json::object();
  std::optional<std::string> job_id;
  std::chrono::milliseconds timeout{90'000};
};

// Starts automation runs in the script runner and watches them: one child process per run
// (in its own process group, so whatever it starts goes with it), a time-out, cancellation,
// and every event line checked, stored and passed to the automation socket. A runner that
// crashes, hangs or writes garbage ends its run as an error; the server carries on.
class RunSupervisor {
 public:
  RunSupervisor(Database& database, RunEventHub& hub, RunnerSettings settings);
  ~RunSupervisor();
  RunSupervisor(const RunSupervisor&) = delete;
  RunSupervisor& operator=(const RunSupervisor&) = delete;

  // Records a pending run and starts its runner; returns the run record. Fails with
  // `invalid` for an unknown type and `conflict` when too many runs are active.
  Result<nlohmann::json> start(RunStart start);
  // Stops an active run; it ends as cancelled. not_found when the run is not active.
  Outcome cancel(const std::string& run_id);
  // Ends, as errors, runs that a previous server process left pending or running.
  Outcome recover_interrupted();
  // Waits until the run is no longer active; false on time-out.
  bool wait(const std::string& run_id, std::chrono::milliseconds timeout);

 private:
  struct ActiveRun;
  void supervise(const RunRequest& request, std::chrono::milliseconds timeout, ActiveRun& run);
  // Stores one event the server itself writes (the runner could not) and publishes it.
  void record_own_event(const std::string& run_id, std::string_view code,
                        const std::string& message);
  void publish(const std::string& run_id, const nlohmann::json& event);
  void reap_finished();

  Database& database_;
  RunEventHub& hub_;
  RunnerSettings settings_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::map<std::string, std::unique_ptr<ActiveRun>> active_;
};

}  // namespace korvane::server

#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "automation/run_supervisor.hpp"
#include "core/clock.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Database;

// Starts recorded runs when their time has come and a slot is free. Runs live in the
// database, so a run scheduled before a restart still starts after it (at once when its time
// passed while the server was down). Queued runs start oldest first; when the limit of runs
// at once is reached, the next one waits for a run to end.
class RunScheduler {
 public:
  // `limit` answers how many runs may be active at once (read at every dispatch, so a
  // settings change applies to the next start).
  RunScheduler(Database& database, RunSupervisor& supervisor, std::function<int()> limit);
  ~RunScheduler();
  RunScheduler(const RunScheduler&) = delete;
  RunScheduler& operator=(const RunScheduler&) = delete;

  // Starts dispatching on a thread of its own.
  void start();
  // Records a run: queued to start as soon as a slot is free, or, with `run_at`, scheduled
  // for then. Returns the run record. `conflict` when too many runs wait already.
  Result<nlohmann::json> submit(RunStart start, std::optional<SystemTime> run_at = std::nullopt);
  // Looks for runs to start now (after anything that may have freed a slot or added a run).
  void wake();

 private:
  void dispatch_loop(std::stop_token stop);
  // Starts what is due; answers when to look again (nothing: when woken).
  std::optional<SystemTime> dispatch();

  Database& database_;
  RunSupervisor& supervisor_;
  std::function<int()> limit_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool woken_ = false;
  std::jthread thread_;
};

}  // namespace korvane::server

#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "automation/run_protocol.hpp"
#include "core/status.hpp"

namespace korvane::server {

class Connection;

struct NewRun {
  std::string id;
  std::string type;
  nlohmann::json input = nlohmann::json::object();
  std::optional<std::string> job_id;
  std::optional<std::string> run_at;  // ISO-8601 UTC: a scheduled run waits until then
};

// What the runner of a claimed run is started with.
struct ClaimedRun {
  std::string type;
  nlohmann::json input;
  std::optional<std::string> job_id;
};

// A run a stopped server left behind; `started` when its runner had been running.
struct InterruptedRun {
  std::string id;
  bool started = false;
};

struct RunFilter {
  std::optional<std::string> type;
  std::optional<std::string> status;
  std::size_t limit = 200;
};

// How the runner process ended.
struct RunEnding {
  std::optional<int> exit_code;
  bool timed_out = false;
  bool aborted = false;
  std::int64_t execution_ms = 0;
  std::optional<std::string> final_status;  // overrides the status the events left
};

Outcome insert_run(Connection& connection, const NewRun& run);
// Moves a pending run to running (started now); not_found when it is no longer pending.
Result<ClaimedRun> claim_pending_run(Connection& connection, const std::string& run_id);
Result<bool> run_is_pending(Connection& connection, const std::string& run_id);

// Stores the event and applies it to the run: progress moves steps and percent (a running run
// never falls back to pending, and only a result finishes it), a result finishes it as success
// or error, an error event finishes it as error (as cancelled for AUTOMATION_CANCELLED). Fails with `conflict` when the sequence does
// not increase.
Outcome record_run_event(Connection& connection, const RunEvent& event);

Outcome finish_run(Connection& connection, const std::string& run_id, const RunEnding& ending);

// The highest sequence stored for the run, or -1.
Result<std::int64_t> last_run_sequence(Connection& connection, const std::string& run_id);
// The status of the run; not_found when there is none.
Result<std::string> run_status(Connection& connection, const std::string& run_id);

// The run record as the client reads it.
Result<nlohmann::json> load_run(Connection& connection, const std::string& run_id);

// The events stored for a run, in sequence order.
Result<nlohmann::json> run_events(Connection& connection, const std::string& run_id);

// Runs, newest first, filtered by type and status.
Result<nlohmann::json> list_runs(Connection& connection, const RunFilter& filter);

// Pending runs whose time has come (queued runs and scheduled runs due at `now`), oldest
// first.
Result<std::vector<std::string>> due_runs(Connection& connection, const std::string& now);
// The earliest time a pending scheduled run waits for, when one does.
Result<std::optional<std::string>> next_scheduled_time(Connection& connection);

// Runs a previous server process left running, or queued to start at once: their runner or
// their caller died with it. Scheduled runs that never started are not among them.
Result<std::vector<InterruptedRun>> interrupted_runs(Connection& connection);

}  // namespace korvane::server

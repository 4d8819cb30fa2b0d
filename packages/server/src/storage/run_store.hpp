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
Outcome mark_run_started(Connection& connection, const std::string& run_id);

// Stores the event and applies it to the run: progress moves steps and percent (a running run
// never falls back to pending, and only a result finishes it), a result finishes it as success
// or error, an error event finishes it as error. Fails with `conflict` when the sequence does
// not increase.
Outcome record_run_event(Connection& connection, const RunEvent& event);

Outcome finish_run(Connection& connection, const std::string& run_id, const RunEnding& ending);

// The highest sequence stored for the run, or -1.
Result<std::int64_t> last_run_sequence(Connection& connection, const std::string& run_id);
// The status of the run; not_found when there is none.
Result<std::string> run_status(Connection& connection, const std::string& run_id);

// The run record as the client reads it.
Result<nlohmann::json> load_run(Connection& connection, const std::string& run_id);

// Runs a previous server process left pending or running: their runner died with it.
Result<std::vector<std::string>> interrupted_runs(Connection& connection);

}  // namespace korvane::server

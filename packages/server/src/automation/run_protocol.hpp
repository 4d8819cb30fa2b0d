#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The process protocol between the server and the script runner (korvane-runner or any
// program that speaks it):
//   stdin  one line: {"protocolVersion":"1.0","runId":…,"type":…,"input":{…},"context":{…}}
//          `input` is the request as the user made it (stored with the run); `context` is
//          what the server adds for this execution (settings, files, a delivery password)
//          and is never stored or shown.
//   stdout one run event per line (the same events the automation socket carries)
//   fd 3/4 the service channel, optional: one request line {"id":n,"service":…,"payload":…}
//          written to 3, one answer line {"id":n,"ok":true,"data":…} or
//          {"id":n,"ok":false,"error":…} read from 4 — what the runner cannot do alone
//          (asking the AI provider, whose keys stay in the server).
//   exit   0 after a result event; anything else is a failure.
inline constexpr std::string_view run_protocol_version = "1.0";

inline constexpr std::array<std::string_view, 3> run_types{"scrape", "job_apply", "email"};
inline constexpr std::array<std::string_view, 5> run_statuses{"pending", "running", "success",
                                                              "error", "cancelled"};
inline constexpr std::array<std::string_view, 9> runner_error_codes{
    "AUTOMATION_RUNTIME_ERROR", "AUTOMATION_TIMEOUT",    "AUTOMATION_CANCELLED",
    "SCRIPT_PROTOCOL_ERROR",    "SCRIPT_OUTPUT_INVALID", "OUTPUT_PERSISTENCE_ERROR",
    "OUTPUT_VALIDATION_ERROR",  "NETWORK_ERROR",         "UNKNOWN_ERROR"};

struct RunRequest {
  std::string run_id;
  std::string type;
  nlohmann::json input = nlohmann::json::object();
  nlohmann::json context = nlohmann::json::object();

  std::string to_line() const;
};

// Reads the request line; `invalid` names what is wrong.
Result<RunRequest> parse_run_request(std::string_view line);

// A checked run event.
struct RunEvent {
  std::string type;  // progress, result, error
  std::int64_t sequence = 0;
  std::string timestamp;
  nlohmann::json body;  // the whole event object
};

// Checks one event line against the run event rules (fields, types and limits) and that it
// belongs to `run_id`.
Result<RunEvent> parse_run_event(std::string_view line, std::string_view run_id);

// One request over the service channel.
struct ServiceRequest {
  std::int64_t id = 0;
  std::string service;
  nlohmann::json payload = nlohmann::json::object();
};

Result<ServiceRequest> parse_service_request(std::string_view line);
std::string service_answer_line(std::int64_t id, const Result<nlohmann::json>& answer);

// Builders for the events both sides write.
struct ProgressUpdate {
  std::string action;
  std::string status = "running";
  std::string message;
  std::optional<std::int64_t> step;
  std::optional<std::int64_t> total_steps;
};
nlohmann::json progress_event(std::string_view run_id, std::int64_t sequence,
                              const ProgressUpdate& update);
nlohmann::json error_event(std::string_view run_id, std::int64_t sequence, std::string_view code,
                           std::string_view message, std::string_view source);
nlohmann::json result_event(std::string_view run_id, std::int64_t sequence,
                            const nlohmann::json& result);

}  // namespace korvane::server

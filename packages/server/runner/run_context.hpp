#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/run_protocol.hpp"
#include "core/status.hpp"

namespace korvane::runner {

using server::Outcome;
using server::Result;
using server::Status;
using server::fail;

// Writes the run's events to standard output, numbered, one flushed line each, so the server
// sees progress the moment it happens.
class EventWriter {
 public:
  explicit EventWriter(std::string run_id) : run_id_(std::move(run_id)) {}

  void progress(const server::ProgressUpdate& update);
  void error(std::string_view code, std::string_view message);
  void result(const nlohmann::json& result);
  const std::string& run_id() const { return run_id_; }

 private:
  void emit(const nlohmann::json& event);
  std::string run_id_;
  std::int64_t sequence_ = 0;
};

// The steps a run went through, for its result.
class StepLog {
 public:
  void ok(std::string action, std::string message = {}) { add(std::move(action), "ok", std::move(message)); }
  void error(std::string action, std::string message) { add(std::move(action), "error", std::move(message)); }
  void skipped(std::string action, std::string message) { add(std::move(action), "skipped", std::move(message)); }
  const nlohmann::json& steps() const { return steps_; }

 private:
  void add(std::string action, std::string status, std::string message);
  nlohmann::json steps_ = nlohmann::json::array();
};

// The server's services, asked over descriptors 3 and 4. Without them (the runner started by
// hand) every request fails with a clear message.
class ServiceClient {
 public:
  ServiceClient(int requests_fd = 3, int answers_fd = 4);
  Result<nlohmann::json> call(std::string_view service, const nlohmann::json& payload);

 private:
  int requests_fd_;
  int answers_fd_;
  std::int64_t next_id_ = 1;
  std::string buffer_;
};

// Everything a run kind works with.
struct RunContext {
  server::RunRequest request;
  EventWriter& events;
  ServiceClient& services;
};

// The exit codes of the runner.
inline constexpr int exit_ok = 0;
inline constexpr int exit_bad_request = 2;
inline constexpr int exit_run_failed = 3;

}  // namespace korvane::runner

#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "automation/run_protocol.hpp"
#include "core/status.hpp"

namespace korvane::server {

// A recorded run as the supervisor hands it to the server-side half of its kind.
struct RunInfo {
  std::string id;
  std::string type;
  nlohmann::json input = nlohmann::json::object();
  std::optional<std::string> job_id;
  std::filesystem::path work_dir;  // the run's own folder: screenshots, files for the runner
};

// What one execution of a run needs beyond its stored input.
struct RunPlan {
  nlohmann::json context = nlohmann::json::object();  // given to the runner, never stored
  std::chrono::milliseconds timeout{90'000};
};

// Each call reports one progress step of the server's own work on a run.
using ProgressSink = std::function<void(const ProgressUpdate&)>;

// The server's half of each kind of run: what the runner is given, what it may ask for, and
// what becomes of its result. Called on the run's own thread, never on a network thread.
class RunHooks {
 public:
  virtual ~RunHooks() = default;
  // Before the runner starts. A failure ends the run with that message, no runner started.
  virtual Result<RunPlan> prepare(const RunInfo& run) = 0;
  // A request from the runner over its service channel.
  virtual Result<nlohmann::json> serve(const RunInfo& run, const ServiceRequest& request) = 0;
  // The result the runner reported; answers the result to keep, after applying it to the
  // workspace (new jobs stored, the application recorded…). A failure ends the run as an
  // OUTPUT_PERSISTENCE_ERROR.
  virtual Result<nlohmann::json> complete(const RunInfo& run, nlohmann::json result,
                                          const ProgressSink& progress) = 0;
};

// For runs that need nothing from the server: an empty context, no services, the result
// kept as reported.
class PlainRunHooks : public RunHooks {
 public:
  explicit PlainRunHooks(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  Result<RunPlan> prepare(const RunInfo&) override { return RunPlan{.timeout = timeout_}; }
  Result<nlohmann::json> serve(const RunInfo&, const ServiceRequest& request) override {
    return fail(Status::invalid("No service " + request.service + " is offered to this run"));
  }
  Result<nlohmann::json> complete(const RunInfo&, nlohmann::json result,
                                  const ProgressSink&) override {
    return result;
  }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace korvane::server

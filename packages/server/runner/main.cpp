// korvane-runner: executes one automation run for the server, isolated in its own process so
// that a crash or a hang never takes the server down. Speaks the run protocol
// (automation/run_protocol.hpp): one request line on stdin, run events on stdout.
//
// Arguments are accepted and ignored: the server passes KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH as
// the first one so that a generic script runtime can stand in for this program.
#include <cstdio>
#include <iostream>
#include <string>

#include "automation/run_protocol.hpp"

namespace {

using namespace korvane::server;

constexpr std::size_t max_request_bytes = 1024 * 1024;
constexpr int exit_bad_request = 2;
constexpr int exit_run_failed = 3;

// Writes numbered events, one line each, flushed so the server sees progress at once.
class EventWriter {
 public:
  explicit EventWriter(std::string run_id) : run_id_(std::move(run_id)) {}

  void progress(std::string_view action, std::string_view status, std::string_view message) {
    emit(progress_event(run_id_, sequence_++, action, status, message));
  }
  void error(std::string_view code, std::string_view message) {
    emit(error_event(run_id_, sequence_++, code, message, "korvane-runner"));
  }

 private:
  static void emit(const nlohmann::json& event) { std::cout << event.dump() << '\n' << std::flush; }
  std::string run_id_;
  std::int64_t sequence_ = 0;
};

}  // namespace

int main() {
  std::string line;
  if (!std::getline(std::cin, line) || line.size() > max_request_bytes) {
    std::fputs("korvane-runner: expected one run request line on standard input\n", stderr);
    return exit_bad_request;
  }
  auto request = parse_run_request(line);
  if (!request) {
    // Without a valid run id no event can be addressed; standard error and the exit code tell.
    std::fprintf(stderr, "korvane-runner: bad run request: %s\n",
                 request.error().message().c_str());
    return exit_bad_request;
  }
  EventWriter events(request->run_id);
  events.progress("runner.start", "running", "Runner started for a " + request->type + " run");
  // Run kinds (scrape, job_apply, email) are added to the runner one by one; until a kind is
  // here, a run of it ends with a clear failure instead of pretending to work.
  events.error("AUTOMATION_RUNTIME_ERROR",
               "Run type '" + request->type + "' is not supported by this runner");
  return exit_run_failed;
}

// korvane-runner: executes one automation run for the server, isolated in its own process so
// that a crash or a hang never takes the server down. Speaks the run protocol
// (automation/run_protocol.hpp): one request line on stdin, run events on stdout, the
// server's services on descriptors 3 and 4.
//
// Arguments are accepted and ignored: the server passes KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH as
// the first one so that a generic script runtime can stand in for this program.
#include <curl/curl.h>
#include <libxml/parser.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "apply/apply_run.hpp"
#include "automation/run_protocol.hpp"
#include "email/email_run.hpp"
#include "scrapers/scrape_run.hpp"
#include "run_context.hpp"

namespace {

using namespace korvane::runner;

constexpr std::size_t max_request_bytes = 4 * 1024 * 1024;

int run_kind(RunContext& run) {
  const auto& type = run.request.type;
  if (type == "email") return run_email(run);
  if (type == "scrape") return run_scrape(run);
  if (type == "job_apply") return run_job_apply(run);
  run.events.error("AUTOMATION_RUNTIME_ERROR",
                   "Run type '" + type + "' is not supported by this runner");
  return exit_run_failed;
}

}  // namespace

int main() {
  // A runner outlives nothing: when the server thread that started it ends — the server
  // killed — the runner goes too, and takes its browser (same process group) with it.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) return exit_run_failed;
  xmlInitParser();
  // A server that goes away mid-answer must give an error here, not end the run silently.
  ::signal(SIGPIPE, SIG_IGN);
  std::string line;
  if (!std::getline(std::cin, line) || line.size() > max_request_bytes) {
    std::fputs("korvane-runner: expected one run request line on standard input\n", stderr);
    return exit_bad_request;
  }
  auto request = korvane::server::parse_run_request(line);
  if (!request) {
    // Without a valid run id no event can be addressed; standard error and the exit code tell.
    std::fprintf(stderr, "korvane-runner: bad run request: %s\n",
                 request.error().message().c_str());
    return exit_bad_request;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  EventWriter events(request->run_id);
  ServiceClient services;
  RunContext run{*request, events, services};
  events.progress({.action = "runner.start",
                   .message = "Runner started for a " + request->type + " run"});
  const int code = run_kind(run);
  curl_global_cleanup();
  return code;
}

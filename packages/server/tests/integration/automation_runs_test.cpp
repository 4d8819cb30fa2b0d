/*
 * Runs automation jobs end to end over HTTP and WebSocket, with a small shell script playing the
 * runner. A test writes a script body behind the shared head, starts the server with that script's
 * path, then starts or schedules a run and reads back its status, error or events. The script and
 * the pid file it writes sit in the fixture's temp folder, which is how a test finds the runner
 * process. The server has to be up before a key is minted, and that key stays in use across
 * restarts.
 */
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <thread>

#include "support/process_state.hpp"
#include "support/server_fixture.hpp"
#include "support/websocket_client.hpp"

namespace korvane::server::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Shell runners playing one behaviour each; they read the request and answer for its run.
constexpr const char* runner_head = R"sh(#!/bin/sh
read -r line
id=$(printf '%s' "$line" | sed 's/.*"runId":"\([^"]*\)".*/\1/')
echo $$ > "$(dirname "$0")/runner.pid"
event() { printf '{"protocolVersion":"1.0","runId":"%s","sequence":%s,"timestamp":"2030-01-01T00:00:00.000Z",%s}\n' "$id" "$1" "$2"; }
progress() { event "$1" '"eventType":"progress","action":"step","status":"running","step":'"$1"',"totalSteps":'"$2"; }
)sh";

class AutomationRunsTest : public ServerTest {
 protected:
  // The body is shell code that calls the head's functions: "progress 0 2" prints an event with
  // sequence 0, step 0 and totalSteps 2. The path is the same on each call, so a later call
  // replaces the earlier script.
  std::string runner(const std::string& body) {
    const auto path = temp.path() / "runner.sh";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and handed to the server.
    std::ofstream(path) << runner_head << body;
    ::chmod(path.c_str(), 0700);
    return path.string();
  }
  // Mints a key on the first start only. After a restart the tests read the earlier run with the
  // same key, so a second mint would blur what the restart itself preserved.
  void start_with(const std::string& runner_path) {
    start_server({{"KOR_SCRIPT_RUNNER_PATH", runner_path}, {"KOR_SCRAPER_DIR", temp.path().string()}});
    if (key.empty()) key = mint_key();
  }
  std::string schedule_studios(std::chrono::milliseconds from_now) {
    const auto at = std::chrono::system_clock::now() + from_now;
    const auto answer = send_as(key, "POST", "/api/automation/scrape/schedule",
                                {{"target", "studios"}, {"runAt", iso(at)}});
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. On failure the
    // caller gets an empty id or one it cannot use.
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.json().value("id", "");
  }
  // UTC with milliseconds, which strftime cannot print, so they are appended: 1500 ms after the
  // epoch becomes 1970-01-01T00:00:01.500Z. The fixed width lets two such texts be compared as
  // strings in time order.
  static std::string iso(std::chrono::system_clock::time_point at) {
    const auto seconds = std::chrono::system_clock::to_time_t(at);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::gmtime(&seconds));
    char full[80];
    std::snprintf(full, sizeof full, "%s.%03lldZ", text, static_cast<long long>(millis));
    return full;
  }
  // Waits (bounded) until the run's status is one of `wanted`; the run as last read.
  json wait_for_status(const std::string& id, std::initializer_list<const char*> wanted,
                       std::chrono::milliseconds limit = 20s) {
    // The steady clock keeps the limit right even if the wall clock is adjusted during the wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    json run;
    while (std::chrono::steady_clock::now() < deadline) {
      run = get_as(key, "/api/automation/runs/" + id).json();
      for (const char* status : wanted) {
        if (run.value("status", "") == status) return run;
      }
      std::this_thread::sleep_for(50ms);
    }
    // Running out of time is not reported here; the caller has to check the status of the returned
    // run.
    return run;
  }
  // Gives 0 while the file is missing or still empty, since the failed read leaves pid untouched.
  // The shell creates the file before echo fills it, so both states can be seen.
  int runner_pid() {
    int pid = 0;
    std::ifstream(temp.path() / "runner.pid") >> pid;
    return pid;
  }
  std::string key;
};

// Sequence 2 follows the two progress events (0 and 1) of the restart test. The single quotes
// carry the JSON through the shell as one argument with its double quotes intact.
constexpr const char* studio_result =
    R"(event 2 '"eventType":"result","result":{"success":true,"target":"studios","visited":0,"profiles":[],"steps":[{"action":"scrape","status":"ok"}]}')";

TEST_F(AutomationRunsTest, AScheduledRunStillStartsAfterARestart) {
  start_with(runner(std::string("progress 0 2\nprogress 1 2\n") + studio_result + "\n"));
  // Three seconds leave room to stop and restart the server before the run is due; the "pending"
  // check below depends on that.
  const auto id = schedule_studios(3s);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(get_as(key, "/api/automation/runs/" + id).json()["input"]["schedule"].contains("runAt"), true);
  server->stop();
  // Taken after the stop and before the new start, so a later startedAt shows that the second
  // server started the run.
  const auto restarted = std::chrono::system_clock::now();
  start_with(runner(std::string("progress 0 2\nprogress 1 2\n") + studio_result + "\n"));
  EXPECT_EQ(get_as(key, "/api/automation/runs/" + id).json()["status"], "pending");
  const auto run = wait_for_status(id, {"success", "error"});
  EXPECT_EQ(run["status"], "success") << run.dump();
  EXPECT_GT(run["startedAt"].get<std::string>(), iso(restarted));
  EXPECT_EQ(run["output"]["target"], "studios");
}

TEST_F(AutomationRunsTest, ARunInterruptedByAServerCrashEndsAsAnErrorAtTheNextStart) {
  // The sleep keeps the run in progress until the server is killed.
  start_with(runner("progress 0 3\nsleep 60\n"));
  const auto id = schedule_studios(500ms);
  wait_for_status(id, {"running"});
  // The run can read as "running" before the script has written its pid, so this waits up to 200 ×
  // 25 ms, or 5 seconds.
  for (int waited = 0; runner_pid() == 0 && waited < 200; ++waited) std::this_thread::sleep_for(25ms);
  server->kill_hard();
  // The runner goes with the server that started it.
  const int pid = runner_pid();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(process_ends_within(pid, 5s));

  // The run is read once, without polling, so the interrupted run must already be marked as failed
  // when the restarted server answers.
  start_with(runner(studio_result));
  const auto run = get_as(key, "/api/automation/runs/" + id).json();
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_RUNTIME_ERROR");
  EXPECT_EQ(run["error"]["message"], "The server stopped while this run was in progress");
}

TEST_F(AutomationRunsTest, ACrashingRunnerFailsItsRunAndTheServerCarriesOn) {
  start_with(runner("progress 0 2\nkill -SEGV $$\n"));
  // This route answers with the finished run, so no polling is needed. The request itself succeeds
  // with 200 even though the run in its body failed.
  const auto answer = send_as(key, "POST", "/api/automation/scrape", {{"target", "studios"}});
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto run = answer.json();
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["error"]["code"], "SCRIPT_PROTOCOL_ERROR");
  // The script kills its own shell, so there is no ordinary exit status; the run reports 128 plus
  // the signal number, 139 where SIGSEGV is 11.
  EXPECT_EQ(run["exitCode"], 128 + SIGSEGV);
  EXPECT_EQ(get("/api/health").status, 200);
  EXPECT_EQ(send_as(key, "POST", "/api/automation/scrape", {{"target", "studios"}}).status, 200);
}

TEST_F(AutomationRunsTest, EventsReachTheRunsSubscribersInSequence) {
  std::string body;
  for (int step = 0; step < 40; ++step) body += "progress " + std::to_string(step) + " 40\n";
  body += std::string(R"(event 40 '"eventType":"result","result":{"success":true,"target":"studios","visited":0,"profiles":[]}')") + "\n";
  // The second of sleep, on top of the 300 ms before the run is due, gives the socket time to
  // subscribe before the first event.
  start_with(runner("sleep 1\n" + body));
  const auto id = schedule_studios(300ms);
  WebSocketClient socket;
  const auto ticket = send("POST", "/api/auth/ws-ticket", "", bearer(key)).json()["ticket"].get<std::string>();
  ASSERT_EQ(socket.connect(server->port(), "/api/ws/automation?ticket=" + ticket), 101);
  ASSERT_TRUE(socket.send_text(json{{"type", "subscribe"}, {"runId", id}}.dump()));
  std::vector<json> frames;
  // Ends at the first frame that is not progress, or when no frame arrives in time. The server's
  // own step has to be a progress event too, or the loop would stop before the result.
  while (auto frame = socket.receive_text(15000)) {
    frames.push_back(json::parse(*frame));
    if (frames.back()["eventType"] != "progress") break;
  }
  // 40 progress events from the runner, one step from the server and the result. The runner
  // numbers its result 40, but it arrives as 41 because the server's step takes 40.
  ASSERT_GE(frames.size(), 42u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i]["runId"], id);
    // Matching the index rules out gaps, repeats and reordering in one check.
    EXPECT_EQ(frames[i]["sequence"], i) << frames[i].dump();
  }
  // The server's own step (storing the result) comes between the runner's last progress and
  // the result, numbered after them.
  EXPECT_EQ(frames.back()["eventType"], "result");
  EXPECT_EQ(frames.back()["result"]["target"], "studios");

  // A subscriber that comes late gets the stored events, in order, before anything else.
  WebSocketClient late;
  const auto second = send("POST", "/api/auth/ws-ticket", "", bearer(key)).json()["ticket"].get<std::string>();
  ASSERT_EQ(late.connect(server->port(), "/api/ws/automation?ticket=" + second), 101);
  ASSERT_TRUE(late.send_text(json{{"type", "subscribe"}, {"runId", id}}.dump()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto frame = late.receive_text(5000);
    ASSERT_TRUE(frame.has_value()) << i;
    EXPECT_EQ(json::parse(*frame)["sequence"], i);
  }
}

TEST_F(AutomationRunsTest, CancellingAWaitingRunAndListingRuns) {
  start_with(runner(studio_result));
  // An hour ahead, so the run is still waiting when it is cancelled.
  const auto id = schedule_studios(1h);
  const auto cancelled = send_as(key, "POST", "/api/automation/runs/" + id + "/cancel", json::object());
  ASSERT_EQ(cancelled.status, 200) << cancelled.body;
  EXPECT_EQ(cancelled.json()["status"], "cancelled");
  // A run that is already cancelled answers 404, not a second success.
  EXPECT_EQ(send_as(key, "POST", "/api/automation/runs/" + id + "/cancel", json::object()).status, 404);
  ASSERT_EQ(send_as(key, "POST", "/api/automation/scrape", {{"target", "studios"}}).status, 200);
  const auto all = get_as(key, "/api/automation/runs").json();
  // The cancelled run and the one just made; both are scrapes, so the email filter below finds
  // none.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(get_as(key, "/api/automation/runs?status=cancelled").json().size(), 1u);
  EXPECT_EQ(get_as(key, "/api/automation/runs?type=email").json().size(), 0u);
  // An unknown status is refused, whereas a valid filter without matches gives an empty list.
  EXPECT_EQ(get_as(key, "/api/automation/runs?status=nonsense").status, 400);
  EXPECT_EQ(get_as(key, "/api/automation/runs/run_doesnotexist").status, 404);
  EXPECT_EQ(send_as(key, "POST", "/api/automation/scrape/schedule",
                    {{"target", "studios"}, {"runAt", "2001-01-01T00:00:00Z"}})
                .status,
            400);
  EXPECT_EQ(send_as(key, "POST", "/api/automation/scrape", {{"target", "jobs_myspace"}}).status, 400);
}

}  // namespace
}  // namespace korvane::server::testing

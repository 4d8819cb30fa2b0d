/*
 * Runs small shell scripts, and in places the real runner binary, as child processes and checks
 * what the server makes of them. Most tests go through `run_with`: it stores a run, subscribes the
 * shared peer, launches the program, waits for the end and returns the run as the database then
 * holds it. Two views are compared, the stored row and the frames the peer received. Tests that
 * need other hooks, a chosen limit or a run that never launches build their own supervisor on the
 * same database and hub. The last test leaves the supervisor out and pipes bad requests straight
 * into the runner.
 */
#include "automation/run_supervisor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "sockets/run_event_hub.hpp"
#include "storage/run_store.hpp"
#include "storage/test_database.hpp"
#include "support/process_state.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using testing::TestDatabase;
using namespace std::chrono_literals;

// Collects what the automation socket would send.
class RecordingPeer : public SocketPeer {
 public:
  void send(std::string text) override {
    {
      // Frames can arrive on another thread than the test's, so the vector is touched only under
      // the lock. The notify comes after the lock is released, so a woken waiter need not block on
      // it at once.
      std::scoped_lock lock(mutex);
      frames.push_back(json::parse(text));
    }
    arrived.notify_all();
  }
  void close() override {}
  // Hands out a copy, so a test can walk the frames without the lock while more arrive.
  std::vector<json> received() {
    std::scoped_lock lock(mutex);
    return frames;
  }
  // Waits (bounded) until `count` frames have come.
  bool wait_for_frames(std::size_t count, std::chrono::milliseconds limit = 10s) {
    // The predicate is checked under the lock before sleeping, so frames that came earlier count
    // too. At the limit the result is false if there are still too few.
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, limit, [&] { return frames.size() >= count; });
  }
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<json> frames;
};

// Shell runners that play one behaviour each; they read the request and take its run id.
constexpr const char* read_request = R"sh(#!/bin/sh
read -r line
id=$(printf '%s' "$line" | sed 's/.*"runId":"\([^"]*\)".*/\1/')
ts=2025-01-01T00:00:00.000Z
event() { printf '{"protocolVersion":"1.0","runId":"%s","sequence":%s,"timestamp":"%s",%s}\n' "$id" "$1" "$ts" "$2"; }
)sh";

// GoogleTest builds a new fixture for each test, so database, hub and peer start empty every time.
// Supervisors are locals of a test or of `run_with`, and so are gone before the members they refer
// to.
class RunSupervisorTest : public ::testing::Test {
 protected:
  // Puts `read_request` in front of the body, so a body can use `$line`, `$id`, `$ts` and `event`.
  // The stream is a temporary and closes at the end of its statement; Linux refuses to execute a
  // file that is still open for writing.
  std::filesystem::path script(const std::string& name, const std::string& body) {
    const auto path = database.folder() / name;
    std::ofstream(path) << read_request << body;
    ::chmod(path.c_str(), 0700);
    return path;
  }

  // Starts one run with the program and waits for it to end; returns the stored run.
  json run_with(const std::filesystem::path& program, std::chrono::milliseconds timeout = 10s,
                const std::function<void(RunSupervisor&, const std::string&)>& meanwhile = {},
                const json& input = {{"target", "studios"}}) {
    // Declared before the supervisor, which uses it, so that it is destroyed after it.
    PlainRunHooks hooks(timeout);
    RunSupervisor supervisor(*database, hub, hooks,
                             {.program = program, .work_root = database.folder() / "runs",
                              .kill_grace = 200ms});
    // Recorded and subscribed to before it starts, so no event can pass unseen.
    const std::string id = "run_test" + std::to_string(++runs_started);
    // `launch` takes only an id, so the run has to be in the database first.
    EXPECT_TRUE(database->write([&](Connection& connection) {
      return insert_run(connection, {id, "scrape", input});
    }));
    hub.subscribe(id, peer);
    EXPECT_TRUE(supervisor.launch(id, 5).has_value());
    // Called on the test's own thread once the launch has returned, which is where a test can act
    // on a live run.
    if (meanwhile) meanwhile(supervisor, id);
    // The bound is above the default timeout of 10s, so a hanging runner is ended by its own
    // timeout before this wait gives up.
    EXPECT_TRUE(supervisor.wait(id, 20s));
    return *database->read([&](Connection& connection) { return load_run(connection, id); });
  }

  // Turns one run's frames into short names in order of arrival, with the code added to those that
  // carry an error, as in "error:AUTOMATION_RUNTIME_ERROR". The run id filter matters because the
  // peer is shared by all runs of a test.
  std::vector<std::string> event_types(const std::string& run_id) {
    std::vector<std::string> types;
    for (const auto& frame : peer->received()) {
      if (frame["runId"] == run_id) {
        types.push_back(
            frame["eventType"].get<std::string>() +
            (frame.contains("error") ? ":" + frame["error"]["code"].get<std::string>() : ""));
      }
    }
    return types;
  }

  // Makes the ids of one test distinct: its first run is "run_test1", its second "run_test2".
  int runs_started = 0;
  TestDatabase database;
  RunEventHub hub;
  std::shared_ptr<RecordingPeer> peer = std::make_shared<RecordingPeer>();
};

// Uses the real runner, which has to describe the failure itself: its own message and exit code 3
// reach the stored run.
TEST_F(RunSupervisorTest, TheRunnerReportsWhatItCannotDoAsFailures) {
  // A run stored by a newer server, for a target this runner does not know.
  const auto run = run_with(KORVANE_RUNNER_BINARY, 10s, {}, {{"target", "calendar"}});
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["exitCode"], 3);
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_RUNTIME_ERROR");
  EXPECT_NE(run["error"]["message"].get<std::string>().find("'calendar'"), std::string::npos);
  EXPECT_FALSE(run["startedAt"].is_null());
  EXPECT_FALSE(run["completedAt"].is_null());
  EXPECT_EQ(event_types(run["id"]),
            (std::vector<std::string>{"progress", "error:AUTOMATION_RUNTIME_ERROR"}));
  // The query has no run filter, so it also shows that nothing was stored beyond the two events
  // the peer saw.
  EXPECT_EQ(database.count("SELECT count(*) FROM automation_run_events"), 2);
}

TEST_F(RunSupervisorTest, EventsDriveTheRunToItsResult) {
  const auto run = run_with(script("ok.sh", R"sh(
event 0 '"eventType":"progress","action":"open","status":"running","step":1,"totalSteps":3'
event 1 '"eventType":"progress","action":"scan","status":"success","step":2,"totalSteps":3'
event 2 '"eventType":"result","result":{"success":true,"screenshots":["a.png"],"steps":[{"action":"open","status":"ok"},{"action":"scan","status":"ok"}]}'
)sh"));
  EXPECT_EQ(run["status"], "success");
  EXPECT_EQ(run["exitCode"], 0);
  // The last progress event stood at step 2 of 3, so the 100 comes from the successful result and
  // not from the steps.
  EXPECT_EQ(run["progress"], 100);
  EXPECT_EQ(run["currentStep"], 2);
  EXPECT_EQ(run["screenshots"], json({"a.png"}));
  EXPECT_EQ(run["output"]["success"], true);
  EXPECT_TRUE(run["error"].is_null());
  EXPECT_EQ(run["timedOut"], false);
  EXPECT_GE(run["executionMs"].get<int>(), 0);
  EXPECT_EQ(event_types(run["id"]), (std::vector<std::string>{"progress", "progress", "result"}));
  EXPECT_EQ(database.count("SELECT count(*) FROM activity_events "
                           "WHERE action = 'automation_run_completed'"),
            1);
}

// Each script breaks the protocol in its own way. The first three go on sleeping for 30s after the
// bad line, so the run must end because of that line: waiting for the 10s timeout would give
// AUTOMATION_TIMEOUT instead. "other run" overwrites `$id`, which makes `event` stamp a foreign
// run id, and "sequence backwards" sends 5 and then 4. The last two end without having sent a
// result.
TEST_F(RunSupervisorTest, BrokenRunnersEndTheirRunAsErrors) {
  static const struct {
    const char* name;
    const char* body;
    const char* code;
  } cases[] = {
      {"garbage", "echo 'hello, I am not JSON'\nsleep 30\n", "SCRIPT_OUTPUT_INVALID"},
      {"other run",
       "id=run_someoneelse\nevent 0 "
       "'\"eventType\":\"progress\",\"action\":\"a\",\"status\":\"running\"'\nsleep 30\n",
       "SCRIPT_OUTPUT_INVALID"},
      {"sequence backwards",
       "event 5 '\"eventType\":\"progress\",\"action\":\"a\",\"status\":\"running\"'\n"
       "event 4 '\"eventType\":\"progress\",\"action\":\"b\",\"status\":\"running\"'\nsleep 30\n",
       "SCRIPT_OUTPUT_INVALID"},
      {"silent exit", "exit 1\n", "SCRIPT_PROTOCOL_ERROR"},
      {"crash", "kill -SEGV $$\n", "SCRIPT_PROTOCOL_ERROR"},
  };
  for (const auto& c : cases) {
    const auto run = run_with(script(std::string(c.name) + ".sh", c.body));
    EXPECT_EQ(run["status"], "error") << c.name;
    EXPECT_EQ(run["error"]["code"], c.code) << c.name << " " << run.dump();
    // Tells the server's own verdict from an error that a runner reported.
    EXPECT_EQ(run["error"]["source"], "korvane-server") << c.name;
  }
}

// The script writes its own pid, starts a sleeping child and waits for it. With a timeout of 500ms
// and a kill grace of 200ms the run ends long before the 30s sleep would.
TEST_F(RunSupervisorTest, HungRunnersTimeOutAndAreKilled) {
  const auto pid_file = database.folder() / "pid";
  const auto started = std::chrono::steady_clock::now();
  const auto run =
      run_with(script("hang.sh", "echo $$ > " + pid_file.string() + "\nsleep 30 & wait\n"), 500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["timedOut"], true);
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_TIMEOUT");
  // Stays 0 if the file is missing or empty, and the assertion below then stops the test before a
  // meaningless pid is checked.
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(testing::process_ends_within(pid, 5s));  // with its children (own group)
}

// The timeout is 30s here, so neither it nor the script's own end can stop the run before the
// cancel does.
TEST_F(RunSupervisorTest, CancelStopsARun) {
  const auto run = run_with(
      script("slow.sh",
             "event 0 '\"eventType\":\"progress\",\"action\":\"a\",\"status\":\"running\"'\nsleep "
             "30\n"),
      30s, [&](RunSupervisor& supervisor, const std::string& id) {
        // An assertion that fails here leaves only the lambda; `run_with` still waits for the run
        // and loads it.
        ASSERT_TRUE(peer->wait_for_frames(1));  // the runner is up and talking
        EXPECT_TRUE(supervisor.cancel(id).has_value());
      });
  EXPECT_EQ(run["status"], "cancelled");
  EXPECT_EQ(run["aborted"], true);
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_CANCELLED");
}

// The launch itself succeeds, as `run_with` expects. The failed exec is reported back by
// `RunnerProcess::spawn` with the program's path in the message, and it ends up as the error of
// the run.
TEST_F(RunSupervisorTest, AMissingRunnerFailsTheRunNotTheServer) {
  const auto run = run_with(database.folder() / "no-such-runner");
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_RUNTIME_ERROR");
  EXPECT_NE(run["error"]["message"].get<std::string>().find("no-such-runner"), std::string::npos);
}

TEST_F(RunSupervisorTest, RefusesUnknownTypesAndTooManyRuns) {
  PlainRunHooks hooks(30s);
  RunSupervisor supervisor(*database, hub, hooks,
                           {.program = script("sleep.sh", "sleep 30\n"),
                            .work_root = database.folder() / "runs",
                            .kill_grace = 100ms});
  EXPECT_EQ(supervisor.start({.type = "mine_bitcoin"}, 1).error().code(), Status::Code::invalid);
  // The second argument is the number of runs that may be active at once. The script sleeps for
  // 30s, so this run keeps the only slot while the next start is tried.
  auto first = supervisor.start({.type = "email"}, 1);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(supervisor.start({.type = "email"}, 1).error().code(), Status::Code::conflict);
  EXPECT_EQ(supervisor.cancel("run_unknown").error().code(), Status::Code::not_found);
}

// Eight threads compete for two slots. If checking for a free slot and taking it were separate
// steps, a third start could slip in between.
TEST_F(RunSupervisorTest, TheLastSlotGoesToExactlyOneOfManyStarts) {
  PlainRunHooks hooks(30s);
  RunSupervisor supervisor(*database, hub, hooks,
                           {.program = script("sleep.sh", "sleep 30\n"),
                            .work_root = database.folder() / "runs",
                            .kill_grace = 100ms});
  std::atomic<int> started{0};
  std::vector<std::jthread> callers;
  for (int i = 0; i < 8; ++i) {
    callers.emplace_back([&] {
      if (supervisor.start({.type = "email"}, 2)) ++started;
    });
  }
  // Destroying a `std::jthread` joins it, so every start has returned before the counts are read.
  callers.clear();
  EXPECT_EQ(started, 2);
  // Both scripts are still sleeping, so the number of active runs must match the number of starts
  // that succeeded.
  EXPECT_EQ(supervisor.active_count(), 2u);
}

TEST_F(RunSupervisorTest, TheRunnerGetsAMinimalEnvironmentAndNoServerDescriptors) {
  const auto report = database.folder() / "seen";
  ::setenv("KOR_AUTH_SETUP_TOKEN", "do-not-leak-this-token-0123456789abcdef", 1);
  // A descriptor the server holds open without close-on-exec, as a listening socket would be.
  const int leaked = ::open("/dev/null", O_RDONLY);
  // Has to run while the variable is set and the descriptor is open, since the child can only
  // inherit what exists at the fork. The script writes its environment and its descriptor numbers
  // to files, as its output belongs to the protocol.
  const auto run = run_with(script("env.sh", "env > " + report.string() + ".env\n" +
                                                 "ls /proc/self/fd > " + report.string() + ".fd\n" +
                                                 "exit 1\n"));
  ::close(leaked);
  ::unsetenv("KOR_AUTH_SETUP_TOKEN");
  std::ifstream env_file(report.string() + ".env");
  const std::string env((std::istreambuf_iterator<char>(env_file)), {});
  EXPECT_EQ(env.find("do-not-leak"), std::string::npos) << env;
  // The home lies in a folder named after the run, below the work root.
  EXPECT_NE(env.find("HOME=" + (database.folder() / "runs" / run["id"].get<std::string>() /
                                "home").string()),
            std::string::npos)
      << env;
  std::ifstream fd_file(report.string() + ".fd");
  std::set<int> descriptors;
  for (int fd; fd_file >> fd;) descriptors.insert(fd);
  // stdin, stdout, stderr, the service channel (3, 4) and the one `ls` opened itself.
  EXPECT_LE(descriptors.size(), 6u);
  EXPECT_FALSE(descriptors.contains(leaked)) << leaked;
  // The count alone would accept one stray high number, so each descriptor must also be among 0 to
  // 5.
  for (int fd : descriptors) EXPECT_LT(fd, 6) << fd;
}

// The sleeping child writes to /dev/null and the shell closes its own output, so the server sees
// the end of the output while both still live. The pid file holds `$!`, the child's pid and not
// the shell's, so the last check shows that the whole group was killed.
TEST_F(RunSupervisorTest, ARunnerThatClosesItsOutputButHangsIsKilledWithItsGroup) {
  const auto pid_file = database.folder() / "child";
  const auto started = std::chrono::steady_clock::now();
  const auto run = run_with(
      script("linger.sh", "sleep 60 >/dev/null &\necho $! > " + pid_file.string() + "\nexec >&-\nwait\n"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(run["error"]["code"], "SCRIPT_PROTOCOL_ERROR");
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(testing::process_ends_within(pid, 5s));
}

// Answers "echo" over the service channel and rewrites results, reporting its own progress.
class EchoHooks : public PlainRunHooks {
 public:
  EchoHooks() : PlainRunHooks(10s) {}
  // The context travels in the request line: the script looks for the secret there and exits with
  // 9 if it is absent.
  Result<RunPlan> prepare(const RunInfo&) override {
    return RunPlan{.context = {{"secret", "only-for-the-runner"}}, .timeout = 10s};
  }
  Result<json> serve(const RunInfo&, const ServiceRequest& request) override {
    if (request.service != "echo") return fail(Status::invalid("unknown service"));
    return request.payload;
  }
  // Runs between the runner's result and its storage. What it returns becomes the run's output,
  // and what it reports through `progress` goes out as an event of the same run.
  Result<json> complete(const RunInfo&, json result, const ProgressSink& progress) override {
    progress({.action = "store", .message = "Storing what the runner found"});
    result["stored"] = true;
    return result;
  }
};

// The script asks on descriptor 3, reads the answer on 4 and puts it, with its quotes escaped,
// into the message of its first event. It does not use `run_with`, because that always supplies
// `PlainRunHooks`.
TEST_F(RunSupervisorTest, ServicesAnswerTheRunnerAndTheServerCompletesItsResult) {
  EchoHooks hooks;
  RunSupervisor supervisor(*database, hub, hooks,
                           {.program = script("service.sh", R"sh(
case "$line" in *only-for-the-runner*) ;; *) exit 9 ;; esac
printf '{"id":1,"service":"echo","payload":{"word":"hello"}}\n' >&3
read -r answer <&4
event 0 '"eventType":"progress","action":"asked","status":"running","message":"'"$(printf '%s' "$answer" | sed 's/"/\\"/g')"'"'
event 1 '"eventType":"result","result":{"success":true,"steps":[{"action":"asked","status":"ok"}]}'
)sh"),
                            .work_root = database.folder() / "runs",
                            .kill_grace = 200ms});
  const std::string id = "run_service1";
  ASSERT_TRUE(database->write([&](Connection& connection) {
    return insert_run(connection, {id, "scrape", {{"target", "studios"}}});
  }));
  hub.subscribe(id, peer);
  ASSERT_TRUE(supervisor.launch(id, 1).has_value());
  ASSERT_TRUE(supervisor.wait(id, 20s));
  const auto run = *database->read([&](Connection& connection) { return load_run(connection, id); });
  EXPECT_EQ(run["status"], "success") << run.dump();
  EXPECT_EQ(run["output"]["stored"], true);
  // The context is for the runner alone and must not show up in the stored input.
  EXPECT_EQ(run["input"].dump().find("only-for-the-runner"), std::string::npos);
  const auto frames = peer->received();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_NE(frames[0]["message"].get<std::string>().find(R"("word":"hello")"), std::string::npos);
  EXPECT_EQ(frames[1]["action"], "store");
  EXPECT_EQ(frames[2]["eventType"], "result");
  // The runner numbered its events 0 and 1, but the server's "store" event comes between them. So
  // the frames carry 0 for "asked", 1 for "store" and 2 for the result, with no gap or repeat.
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i]["sequence"], i);
}

TEST_F(RunSupervisorTest, AWaitingRunIsCancelledWithoutStarting) {
  PlainRunHooks hooks(10s);
  RunSupervisor supervisor(*database, hub, hooks,
                           {.program = "/bin/false", .work_root = database.folder() / "runs"});
  // The start time lies far ahead, so the run is pending and has no process when it is cancelled.
  ASSERT_TRUE(database->write([&](Connection& connection) {
    return insert_run(connection, {"run_waiting1", "email", json::object(), std::nullopt,
                                   "2099-01-01T00:00:00.000Z"});
  }));
  ASSERT_TRUE(supervisor.cancel("run_waiting1").has_value());
  const auto run = *supervisor.wait_for_end("run_waiting1", 1s);
  EXPECT_EQ(run["status"], "cancelled");
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_CANCELLED");
  // A cancelled run cannot be launched afterwards; the answer is the same code that cancelling an
  // unknown id gets.
  EXPECT_EQ(supervisor.launch("run_waiting1", 1).error().code(), Status::Code::not_found);
}

// The four rows cover the choices of the recovery. A running one and a pending one without
// `run_at` become errors with different messages, a pending one with `run_at` keeps waiting, and a
// finished one is left as it is.
TEST_F(RunSupervisorTest, RunsLeftByAStoppedServerEndAsErrorsButScheduledOnesWait) {
  database.exec(
      "INSERT INTO automation_runs (id, type, status, run_at, started_at, created_at, "
      "updated_at) VALUES "
      "('run_leftover1', 'scrape', 'running', NULL, 'd', 'd', 'd'), "
      "('run_queued01', 'email', 'pending', NULL, NULL, 'd', 'd'), "
      "('run_later001', 'email', 'pending', '2099-01-01T00:00:00.000Z', NULL, 'd', 'd'), "
      "('run_finished1', 'scrape', 'success', NULL, 'd', 'd', 'd')");
  PlainRunHooks hooks(1s);
  RunSupervisor supervisor(*database, hub, hooks,
                           {.program = "/bin/true", .work_root = database.folder() / "runs"});
  ASSERT_TRUE(supervisor.recover_interrupted().has_value());
  const auto load = [&](const char* id) {
    return *database->read([&](Connection& connection) { return load_run(connection, id); });
  };
  EXPECT_EQ(load("run_leftover1")["status"], "error");
  EXPECT_EQ(load("run_leftover1")["error"]["message"],
            "The server stopped while this run was in progress");
  EXPECT_EQ(load("run_queued01")["status"], "error");
  EXPECT_EQ(load("run_queued01")["error"]["message"],
            "The server stopped before this run could start");
  EXPECT_EQ(load("run_later001")["status"], "pending");
  EXPECT_EQ(load("run_finished1")["status"], "success");
}

}  // namespace
}  // namespace korvane::server

namespace korvane::server {
namespace {

// The inputs sit between single quotes in a shell command, so none may contain one. The empty
// input still sends a newline, so the runner reads an empty line and not the end of the input.
TEST(RunnerTest, RefusesABadRequestWithExitCode2) {
  for (const char* input :
       {"not json", R"({"protocolVersion":"1.0","runId":"x","type":"scrape"})", ""}) {
    const std::string command =
        std::string("printf '%s\\n' '") + input + "' | " + KORVANE_RUNNER_BINARY + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    // Error output goes to /dev/null, so anything read here was written to standard output, where
    // a refused request must leave nothing.
    const bool wrote_something = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    // The shell's status is that of the last command in the pipeline, which is the runner.
    const int status = ::pclose(pipe);
    EXPECT_FALSE(wrote_something) << input;
    EXPECT_EQ(WEXITSTATUS(status), 2) << input;
  }
}

}  // namespace
}  // namespace korvane::server

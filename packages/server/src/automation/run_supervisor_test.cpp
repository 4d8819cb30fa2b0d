#include "automation/run_supervisor.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "sockets/run_event_hub.hpp"
#include "storage/run_store.hpp"
#include "storage/test_database.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;
using testing::TestDatabase;
using namespace std::chrono_literals;

// Collects what the automation socket would send.
class RecordingPeer : public SocketPeer {
 public:
  void send(std::string text) override {
    std::scoped_lock lock(mutex);
    frames.push_back(json::parse(text));
  }
  void close() override {}
  std::vector<json> received() {
    std::scoped_lock lock(mutex);
    return frames;
  }
  std::mutex mutex;
  std::vector<json> frames;
};

// Shell runners that play one behaviour each; they read the request and take its run id.
constexpr const char* read_request = R"sh(#!/bin/sh
read -r line
id=$(printf '%s' "$line" | sed 's/.*"runId":"\([^"]*\)".*/\1/')
ts=2025-01-01T00:00:00.000Z
event() { printf '{"protocolVersion":"1.0","runId":"%s","sequence":%s,"timestamp":"%s",%s}\n' "$id" "$1" "$ts" "$2"; }
)sh";

class RunSupervisorTest : public ::testing::Test {
 protected:
  std::filesystem::path script(const std::string& name, const std::string& body) {
    const auto path = database.folder() / name;
    std::ofstream(path) << read_request << body;
    ::chmod(path.c_str(), 0700);
    return path;
  }

  // Starts one run with the program and waits for it to end; returns the stored run.
  json run_with(const std::filesystem::path& program, std::chrono::milliseconds timeout = 10s,
                const std::function<void(RunSupervisor&, const std::string&)>& meanwhile = {}) {
    RunSupervisor supervisor(*database, hub, {.program = program, .kill_grace = 200ms});
    auto started =
        supervisor.start({.type = "scrape", .input = {{"target", "studios"}}, .timeout = timeout});
    EXPECT_TRUE(started.has_value());
    const auto id = (*started)["id"].get<std::string>();
    EXPECT_EQ((*started)["status"], "pending");
    hub.subscribe(id, peer);
    if (meanwhile) meanwhile(supervisor, id);
    EXPECT_TRUE(supervisor.wait(id, 20s));
    return *database->read([&](Connection& connection) { return load_run(connection, id); });
  }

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

  TestDatabase database;
  RunEventHub hub;
  std::shared_ptr<RecordingPeer> peer = std::make_shared<RecordingPeer>();
};

TEST_F(RunSupervisorTest, TheRunnerReportsUnsupportedKindsAsFailures) {
  const auto run = run_with(KORVANE_RUNNER_BINARY);
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["exitCode"], 3);
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_RUNTIME_ERROR");
  EXPECT_NE(run["error"]["message"].get<std::string>().find("'scrape'"), std::string::npos);
  EXPECT_FALSE(run["startedAt"].is_null());
  EXPECT_FALSE(run["completedAt"].is_null());
  EXPECT_EQ(event_types(run["id"]),
            (std::vector<std::string>{"progress", "error:AUTOMATION_RUNTIME_ERROR"}));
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
    EXPECT_EQ(run["error"]["source"], "korvane-server") << c.name;
  }
}

TEST_F(RunSupervisorTest, HungRunnersTimeOutAndAreKilled) {
  const auto pid_file = database.folder() / "pid";
  const auto started = std::chrono::steady_clock::now();
  const auto run =
      run_with(script("hang.sh", "echo $$ > " + pid_file.string() + "\nsleep 30 & wait\n"), 500ms);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["timedOut"], true);
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_TIMEOUT");
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_NE(::kill(pid, 0), 0);  // gone, with its children (own process group)
}

TEST_F(RunSupervisorTest, CancelStopsARun) {
  const auto run = run_with(
      script("slow.sh",
             "event 0 '\"eventType\":\"progress\",\"action\":\"a\",\"status\":\"running\"'\nsleep "
             "30\n"),
      30s, [](RunSupervisor& supervisor, const std::string& id) {
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(supervisor.cancel(id).has_value());
      });
  EXPECT_EQ(run["status"], "cancelled");
  EXPECT_EQ(run["aborted"], true);
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_CANCELLED");
}

TEST_F(RunSupervisorTest, AMissingRunnerFailsTheRunNotTheServer) {
  const auto run = run_with(database.folder() / "no-such-runner");
  EXPECT_EQ(run["status"], "error");
  EXPECT_EQ(run["error"]["code"], "AUTOMATION_RUNTIME_ERROR");
  EXPECT_NE(run["error"]["message"].get<std::string>().find("no-such-runner"), std::string::npos);
}

TEST_F(RunSupervisorTest, RefusesUnknownTypesAndTooManyRuns) {
  RunSupervisor supervisor(
      *database, hub,
      {.program = script("sleep.sh", "sleep 30\n"), .kill_grace = 100ms, .max_concurrent = 1});
  EXPECT_EQ(supervisor.start({.type = "mine_bitcoin"}).error().code(), Status::Code::invalid);
  auto first = supervisor.start({.type = "email"});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(supervisor.start({.type = "email"}).error().code(), Status::Code::conflict);
  EXPECT_EQ(supervisor.cancel("run_unknown").error().code(), Status::Code::not_found);
}

TEST_F(RunSupervisorTest, RunsLeftByAStoppedServerEndAsErrors) {
  database.exec(
      "INSERT INTO automation_runs (id, type, status, created_at, updated_at) VALUES "
      "('run_leftover1', 'scrape', 'running', 'd', 'd'), "
      "('run_finished1', 'scrape', 'success', 'd', 'd')");
  RunSupervisor supervisor(*database, hub, {.program = "/bin/true"});
  ASSERT_TRUE(supervisor.recover_interrupted().has_value());
  EXPECT_EQ(database.count("SELECT count(*) FROM automation_runs WHERE status = 'error'"), 1);
  EXPECT_EQ(database.count("SELECT count(*) FROM automation_runs WHERE status = 'success'"), 1);
  EXPECT_EQ(database.count("SELECT count(*) FROM automation_run_events WHERE run_id = "
                           "'run_leftover1' AND event_type = 'error'"),
            1);
}

}  // namespace
}  // namespace korvane::server

namespace korvane::server {
namespace {

TEST(RunnerTest, RefusesABadRequestWithExitCode2) {
  for (const char* input :
       {"not json", R"({"protocolVersion":"1.0","runId":"x","type":"scrape"})", ""}) {
    const std::string command =
        std::string("printf '%s\\n' '") + input + "' | " + KORVANE_RUNNER_BINARY + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    const bool wrote_something = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    const int status = ::pclose(pipe);
    EXPECT_FALSE(wrote_something) << input;
    EXPECT_EQ(WEXITSTATUS(status), 2) << input;
  }
}

}  // namespace
}  // namespace korvane::server

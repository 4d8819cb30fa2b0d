#pragma once

// A scriptable platform for unit tests: environment, clock, ports, children, `reg` runs
// and dialogs are all plain data the test sets up and inspects afterwards.

#include <deque>
#include <functional>
#include <map>
#include <set>

#include "platform/system.hpp"

namespace korvane::desktop::testing {

// A child whose exit the test decides: still running until `exit_after_polls` polls.
class FakeChild final : public platform::ChildProcess {
 public:
  struct Script {
    std::optional<platform::ExitStatus> exits_with = std::nullopt;  // nothing: runs until killed
    int exit_after_polls = 0;
    std::optional<Error> poll_error = std::nullopt;
    std::optional<Error> kill_error = std::nullopt;
  };
  struct Record {
    int polls = 0;
    int kills = 0;
    int waits = 0;
    bool released = false;
  };

  FakeChild(Script script, std::shared_ptr<Record> record)
      : script_(std::move(script)), record_(std::move(record)) {}
  ~FakeChild() override { record_->released = true; }

  Result<std::optional<platform::ExitStatus>> try_wait() override {
    ++record_->polls;
    if (script_.poll_error) return std::unexpected(*script_.poll_error);
    if (script_.exits_with && record_->polls > script_.exit_after_polls) return script_.exits_with;
    return std::optional<platform::ExitStatus>{};
  }
  Status kill() override {
    ++record_->kills;
    if (script_.kill_error) return std::unexpected(*script_.kill_error);
    return {};
  }
  Result<platform::ExitStatus> wait() override {
    ++record_->waits;
    return script_.exits_with.value_or(platform::ExitStatus{1, false});
  }

 private:
  Script script_;
  std::shared_ptr<Record> record_;
};

class FakeSystem final : public platform::System {
 public:
  // --- set up by the test ---
  std::map<std::string, std::string, std::less<>> variables;
  std::set<std::uint16_t> listening_ports;
  // Ports that start answering once the clock has reached the given time.
  std::map<std::uint16_t, std::chrono::milliseconds> ports_opening_at;
  // Each connection attempt takes this long on the fake clock.
  std::chrono::milliseconds connect_duration{0};
  std::function<Result<platform::CapturedRun>(const std::vector<std::string>& args)> reg;
  FakeChild::Script next_child;
  std::optional<Error> spawn_error;
  std::deque<platform::MessageAnswer> answers;
  Result<std::filesystem::path> executable = std::filesystem::path("/opt/korvane/korvane");
  Result<std::filesystem::path> current = std::filesystem::path("/");
  std::filesystem::path temporary = "/tmp";
  std::map<std::filesystem::path, std::string> files;
  std::int64_t wall_clock = 1700000000;
  bool runtime_linked = false;
  // The random source: each call answers these bytes (cut or repeated to the length asked).
  std::string random_source = "\x01\x23\x45\x67\x89\xab\xcd\xef";
  std::optional<Error> random_error;

  // --- recorded for the test ---
  std::chrono::milliseconds elapsed{0};
  std::vector<std::pair<std::string, std::uint16_t>> connects;
  std::vector<platform::SpawnRequest> spawned;
  std::vector<std::shared_ptr<FakeChild::Record>> children;
  std::vector<std::vector<std::string>> reg_runs;
  std::vector<platform::DialogRequest> dialogs;
  // Each sleep in order, tagged with the number of connection attempts made before it.
  std::vector<std::size_t> sleeps_after_connects;

  platform::MessageAnswer show(const platform::DialogRequest& request) override {
    dialogs.push_back(request);
    if (answers.empty()) return platform::MessageAnswer::ok;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::optional<std::string> env(std::string_view name) const override {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  platform::Environment environment() const override {
    return platform::Environment(variables.begin(), variables.end());
  }

  Result<std::unique_ptr<platform::ChildProcess>> spawn(
      const platform::SpawnRequest& request) override {
    spawned.push_back(request);
    if (spawn_error) return std::unexpected(*spawn_error);
    children.push_back(std::make_shared<FakeChild::Record>());
    return std::make_unique<FakeChild>(next_child, children.back());
  }

  Result<platform::CapturedRun> run_captured(const std::string& program,
                                             const std::vector<std::string>& args) override {
    std::vector<std::string> run{program};
    run.insert(run.end(), args.begin(), args.end());
    reg_runs.push_back(run);
    if (!reg) return std::unexpected(Error{ErrorKind::other, "program not found"});
    return reg(args);
  }

  Result<std::string> random_bytes(std::size_t count) override {
    if (random_error) return std::unexpected(*random_error);
    std::string bytes;
    while (bytes.size() < count) bytes += random_source;
    return bytes.substr(0, count);
  }

  bool tcp_connect(const std::string& host, std::uint16_t port) override {
    connects.emplace_back(host, port);
    const auto now = elapsed;
    elapsed += connect_duration;
    if (listening_ports.contains(port)) return true;
    auto opening = ports_opening_at.find(port);
    return opening != ports_opening_at.end() && now >= opening->second;
  }

  Result<std::string> read_file(const std::filesystem::path& path) const override {
    auto it = files.find(path);
    if (it == files.end()) return std::unexpected(Error{ErrorKind::other, "No such file"});
    return it->second;
  }
  Result<std::filesystem::path> executable_path() const override { return executable; }
  Result<std::filesystem::path> current_dir() const override { return current; }
  std::filesystem::path temp_dir() const override { return temporary; }

  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::time_point(elapsed);
  }
  void sleep_for(std::chrono::milliseconds duration) override {
    sleeps_after_connects.push_back(connects.size());
    elapsed += duration;
  }
  std::int64_t unix_time_seconds() const override { return wall_clock; }

  std::string_view target_os() const override { return "linux"; }
  std::string_view target_arch() const override { return "x86_64"; }
  bool webview_runtime_linked() const override { return runtime_linked; }
};

}  // namespace korvane::desktop::testing

// ProcessManager and the POSIX backend on real child processes.

#include "startup/process_manager.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "fakes/stack_record.hpp"
#include "fakes/temp_folder.hpp"
#include "platform/system.hpp"

namespace korvane::desktop {
namespace {

using namespace std::chrono_literals;

class RealChildren : public ::testing::Test {
 protected:
  TempFolder folder;
  std::unique_ptr<platform::System> system = platform::make_system();
  std::ostringstream out, err;
  Console console{out, err};

  // A fake-stack child that records itself and then runs until killed (or exits).
  std::pair<std::unique_ptr<platform::ChildProcess>, int> start(const std::string& name,
                                                                platform::Environment extra = {}) {
    const auto record = folder.path() / (name + ".txt");
    auto environment = system->environment();
    environment.emplace_back("FAKE_STACK_RECORD", record.string());
    environment.emplace_back("PORT", "0");
    for (auto& entry : extra) environment.push_back(entry);
    auto child = system->spawn({.program = FAKE_STACK_PATH, .environment = environment});
    EXPECT_TRUE(child) << child.error().message;
    for (int i = 0; i < 200 && StackRecord::read(record).pid == 0; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    const int pid = StackRecord::read(record).pid;
    // A pid of 0 would make kill() reach the whole process group.
    if (pid <= 0) throw std::runtime_error("the child did not record itself");
    return {std::move(*child), pid};
  }
};

TEST_F(RealChildren, StopTerminatesAndReapsTheTrackedChild) {
  ProcessManager processes(console);
  auto [child, pid] = start("server");
  ASSERT_TRUE(process_exists(pid));
  processes.track(std::move(child));
  processes.stop();
  EXPECT_FALSE(process_exists(pid)) << "killed and reaped";
  processes.stop();  // empty slot: nothing happens
  EXPECT_EQ(err.str(), "");
}

// Whether the process has ended and waits to be collected by its parent.
bool is_zombie(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST_F(RealChildren, StopOnAChildThatAlreadyExitedPrintsNothing) {
  ProcessManager processes(console);
  auto [child, pid] = start("quick", {{"FAKE_STACK_EXIT", "3"}});
  for (int i = 0; i < 500 && !is_zombie(pid); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(is_zombie(pid)) << "the child should have exited by now";
  processes.track(std::move(child));
  processes.stop();
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(RealChildren, KillAfterTheExitWasCollectedIsTheInvalidInputKind) {
  auto [child, pid] = start("reaped", {{"FAKE_STACK_EXIT", "0"}});
  auto status = child->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  auto killed = child->kill();
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error().kind, ErrorKind::invalid_input);
}

TEST_F(RealChildren, TrackingASecondChildReleasesTheFirstWithoutEndingIt) {
  ProcessManager processes(console);
  auto [first, first_pid] = start("first");
  auto [second, second_pid] = start("second");
  processes.track(std::move(first));
  processes.track(std::move(second));
  processes.stop();
  EXPECT_TRUE(process_exists(first_pid)) << "the released child keeps running";
  EXPECT_FALSE(process_exists(second_pid));
  ::kill(first_pid, SIGKILL);
}

TEST_F(RealChildren, ExitStatusAndSignalsAreReported) {
  auto [exited, exited_pid] = start("exit7", {{"FAKE_STACK_EXIT", "7"}});
  auto status = exited->wait();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 7);
  EXPECT_FALSE(status->by_signal);

  auto [running, running_pid] = start("running");
  EXPECT_EQ(running->try_wait().value(), std::nullopt);
  ASSERT_TRUE(running->kill());
  status = running->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->by_signal);
  EXPECT_EQ(status->code, SIGKILL);
}

TEST_F(RealChildren, SpawnFailuresCarryTheSystemText) {
  auto missing = system->spawn({.program = folder.path() / "no-such-program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
  auto folder_instead = system->spawn({.program = folder.path()});
  ASSERT_FALSE(folder_instead);
  EXPECT_EQ(folder_instead.error().message, "Permission denied (os error 13)");
}

}  // namespace
}  // namespace korvane::desktop

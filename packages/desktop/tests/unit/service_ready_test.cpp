#include "stack/service_ready.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_system.hpp"

namespace korvane::desktop {
namespace {

using namespace std::chrono_literals;
using testing::FakeSystem;

TEST(ConnectTarget, ParsesLikeAResolverTarget) {
  const struct {
    std::string text;
    std::optional<std::pair<std::string, std::uint16_t>> target;
  } cases[] = {
      {"127.0.0.1:3000", std::pair<std::string, std::uint16_t>{"127.0.0.1", 3000}},
      {"localhost:0", std::pair<std::string, std::uint16_t>{"localhost", 0}},
      {"[::1]:3000", std::pair<std::string, std::uint16_t>{"::1", 3000}},
      {"::1:3000", std::nullopt},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto target = parse_connect_target(c.text);
    ASSERT_EQ(target.has_value(), c.target.has_value()) << c.text;
    if (target) {
      EXPECT_EQ(target->host, c.target->first) << c.text;
      EXPECT_EQ(target->port, c.target->second) << c.text;
    }
  }
}

TEST(WaitForService, ReturnsAfterTheFirstAttemptWithoutPausing) {
  FakeSystem system;
  system.listening_ports = {3000};
  EXPECT_TRUE(wait_for_service(system, "127.0.0.1", 3000));
  EXPECT_EQ(system.connects.size(), 1u);
  EXPECT_TRUE(system.sleeps_after_connects.empty());
}

TEST(WaitForService, RetriesEvery250MsUntilThePortOpens) {
  FakeSystem system;
  system.ports_opening_at[3000] = 1000ms;
  EXPECT_TRUE(wait_for_service(system, "127.0.0.1", 3000));
  EXPECT_EQ(system.connects.size(), 5u);  // at 0, 250, 500, 750 and 1000 ms
  EXPECT_EQ(system.elapsed, 1000ms);
}

TEST(WaitForService, TimesOutAfter120Seconds) {
  FakeSystem system;
  auto result = wait_for_service(system, "127.0.0.1", 3000);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::timed_out);
  EXPECT_EQ(result.error().message, "Timed out waiting for service on 127.0.0.1:3000");
  EXPECT_EQ(system.connects.size(), 480u);
  EXPECT_EQ(system.elapsed, 120s);
}

TEST(WaitForService, AcceptsAPortThatOpensOnTheLastAttemptBeforeTheDeadline) {
  FakeSystem system;
  system.ports_opening_at[3000] = 120s - 250ms;
  EXPECT_TRUE(wait_for_service(system, "127.0.0.1", 3000));
  EXPECT_EQ(system.connects.size(), 480u);
}

TEST(WaitForService, AnAttemptStartedBeforeTheDeadlineIsStillMade) {
  FakeSystem system;
  system.connect_duration = 300ms;  // attempts start every 550 ms; the last at 119.9 s
  system.ports_opening_at[3000] = 119'900ms;
  EXPECT_TRUE(wait_for_service(system, "127.0.0.1", 3000));
  EXPECT_GT(system.elapsed, 120s);
}

TEST(WaitForService, AnUnbracketedIpv6HostIsNeverReachable) {
  FakeSystem system;
  system.listening_ports = {3000};
  auto result = wait_for_service(system, "::1", 3000);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Timed out waiting for service on ::1:3000");
  EXPECT_TRUE(system.connects.empty());
}

TEST(WaitForChildService, ReportsAChildThatEndedBeforeItsPortOpened) {
  const struct {
    platform::ExitStatus status;
    std::string message;
  } cases[] = {
      {{1, false},
       "Bundled desktop server exited before opening 127.0.0.1:3000 with status code 1"},
      {{0, false},
       "Bundled desktop server exited before opening 127.0.0.1:3000 with status code 0"},
      {{static_cast<std::int32_t>(0xC000001DU), false},
       "Bundled desktop server exited before opening 127.0.0.1:3000 with status code -1073741795. "
       "Windows reported an illegal instruction while starting the bundled server."},
      {{static_cast<std::int32_t>(0xC000007BU), false},
       "Bundled desktop server exited before opening 127.0.0.1:3000 with status code -1073741701. "
       "Windows reported a bad image format (often a 32-bit/64-bit architecture mismatch)."},
      {{static_cast<std::int32_t>(0xC0000135U), false},
       "Bundled desktop server exited before opening 127.0.0.1:3000 with status code -1073741515. "
       "Windows could not find a required DLL for the bundled server executable."},
      {{9, true}, "Bundled desktop server exited before opening 127.0.0.1:3000 with signal 9"},
  };
  for (const auto& c : cases) {
    FakeSystem system;
    auto record = std::make_shared<testing::FakeChild::Record>();
    testing::FakeChild child({.exits_with = c.status, .exit_after_polls = 2}, record);
    auto result = wait_for_child_service(system, "127.0.0.1", 3000, child);
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(record->polls, 3);
    EXPECT_EQ(record->kills, 0) << "the wait only observes the child";
  }
}

TEST(WaitForChildService, AFailedExitQueryEndsTheWaitWithItsError) {
  FakeSystem system;
  auto record = std::make_shared<testing::FakeChild::Record>();
  testing::FakeChild child(
      {.poll_error = Error{ErrorKind::other, "Access is denied. (os error 5)"}}, record);
  auto result = wait_for_child_service(system, "127.0.0.1", 3000, child);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Access is denied. (os error 5)");
  EXPECT_EQ(system.connects.size(), 1u);
}

TEST(WaitForChildService, ARunningChildIsWaitedForUntilThePortAnswers) {
  FakeSystem system;
  system.ports_opening_at[4100] = 750ms;
  auto record = std::make_shared<testing::FakeChild::Record>();
  testing::FakeChild child({}, record);
  EXPECT_TRUE(wait_for_child_service(system, "localhost", 4100, child));
  EXPECT_EQ(record->polls, 3);  // after each of the three misses
}

}  // namespace
}  // namespace korvane::desktop

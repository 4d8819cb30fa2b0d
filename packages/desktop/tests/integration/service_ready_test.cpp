// Readiness waits against real sockets and real children.

#include "stack/service_ready.hpp"

#include <gtest/gtest.h>

#include "fakes/network.hpp"
#include "platform/system.hpp"

namespace korvane::desktop {
namespace {

TEST(RealService, ReachableOnlyWhileSomethingListens) {
  auto system = platform::make_system();
  Listener listener;
  EXPECT_TRUE(is_service_reachable(*system, "127.0.0.1", listener.port()));
  EXPECT_TRUE(is_service_reachable(*system, "localhost", listener.port()));
  EXPECT_TRUE(wait_for_service(*system, "127.0.0.1", listener.port()));
  listener.close();
  EXPECT_FALSE(is_service_reachable(*system, "127.0.0.1", listener.port()));
  EXPECT_FALSE(is_service_reachable(*system, "no-such-host.invalid", listener.port()));
}

TEST(RealService, ChildrenThatExitBeforeOpeningThePort) {
  const struct {
    platform::Environment environment;
    std::string status_text;
  } cases[] = {
      {{{"FAKE_STACK_EXIT", "1"}}, "status code 1"},
      {{{"FAKE_STACK_EXIT", "0"}}, "status code 0"},
      {{{"FAKE_STACK_SIGNAL", "6"}}, "signal 6"},
  };
  auto system = platform::make_system();
  const auto port = free_port();
  for (const auto& c : cases) {
    auto environment = system->environment();
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    auto child = system->spawn({.program = FAKE_STACK_PATH, .environment = environment});
    ASSERT_TRUE(child) << child.error().message;
    auto result = wait_for_child_service(*system, "127.0.0.1", port, **child);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Bundled desktop server exited before opening 127.0.0.1:" +
                                          std::to_string(port) + " with " + c.status_text);
  }
}

TEST(RealService, AChildThatOpensItsPortIsReady) {
  auto system = platform::make_system();
  const auto port = free_port();
  auto environment = system->environment();
  environment.emplace_back("PORT", std::to_string(port));
  environment.emplace_back("FAKE_STACK_DELAY_MS", "600");
  auto child = system->spawn({.program = FAKE_STACK_PATH, .environment = environment});
  ASSERT_TRUE(child);
  EXPECT_TRUE(wait_for_child_service(*system, "127.0.0.1", port, **child));
  ASSERT_TRUE((*child)->kill());
  (void)(*child)->wait();
}

}  // namespace
}  // namespace korvane::desktop

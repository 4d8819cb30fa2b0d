#include "auth/socket_tickets.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(SocketTicketsTest, TicketsWorkOnceAndOnlyBeforeTheyExpire) {
  auto now = std::chrono::steady_clock::time_point{};
  SocketTickets tickets([&] { return now; });
  const auto first = tickets.issue();
  const auto second = tickets.issue();
  EXPECT_NE(first, second);
  EXPECT_TRUE(tickets.consume(first));
  EXPECT_FALSE(tickets.consume(first));
  EXPECT_FALSE(tickets.consume("made-up"));
  now += SocketTickets::lifetime;
  EXPECT_FALSE(tickets.consume(second));
  const auto third = tickets.issue();
  now += SocketTickets::lifetime - std::chrono::seconds(1);
  EXPECT_TRUE(tickets.consume(third));
}

}  // namespace
}  // namespace korvane::server

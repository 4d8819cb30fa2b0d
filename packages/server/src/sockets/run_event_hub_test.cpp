#include "sockets/run_event_hub.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

class CollectingPeer : public SocketPeer {
 public:
  void send(std::string text) override { frames.push_back(std::move(text)); }
  void close() override { closed = true; }
  std::vector<std::string> frames;
  bool closed = false;
};

TEST(RunEventHubTest, AutomationChannelFollowsSubscriptions) {
  RunEventHub hub;
  auto peer = std::make_shared<CollectingPeer>();
  auto channel = automation_channel(hub)(peer);
  channel->on_message(R"({"type":"subscribe","runId":"run_aaaaaaaa"})");
  channel->on_message("not json");
  channel->on_message(R"({"type":"subscribe"})");
  hub.publish("run_aaaaaaaa", "one");
  hub.publish("run_bbbbbbbb", "other run");
  channel->on_message(R"({"type":"unsubscribe","runId":"run_aaaaaaaa"})");
  hub.publish("run_aaaaaaaa", "two");
  EXPECT_EQ(peer->frames, std::vector<std::string>{"one"});

  channel->on_message(R"({"type":"subscribe","runId":"run_aaaaaaaa"})");
  channel->on_close();
  hub.publish("run_aaaaaaaa", "after close");
  EXPECT_EQ(peer->frames.size(), 1u);
}

TEST(RunEventHubTest, GonePeersAreSkipped) {
  RunEventHub hub;
  auto kept = std::make_shared<CollectingPeer>();
  {
    auto gone = std::make_shared<CollectingPeer>();
    hub.subscribe("run_aaaaaaaa", gone);
  }
  hub.subscribe("run_aaaaaaaa", kept);
  hub.publish("run_aaaaaaaa", "frame");
  EXPECT_EQ(kept->frames, std::vector<std::string>{"frame"});
}

TEST(RunEventHubTest, UnavailableChannelAnswersWithAnErrorAndCloses) {
  auto peer = std::make_shared<CollectingPeer>();
  auto channel = unavailable_channel("Not here yet")(peer);
  channel->on_message(R"({"content":"hi"})");
  ASSERT_EQ(peer->frames.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(peer->frames[0]),
            (nlohmann::json{{"type", "error"}, {"message", "Not here yet"}}));
  EXPECT_TRUE(peer->closed);
}

}  // namespace
}  // namespace korvane::server

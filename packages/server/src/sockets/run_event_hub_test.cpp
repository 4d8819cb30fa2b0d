/*
 * These tests drive run event delivery through real channels and a hub, with a peer that records
 * frames instead of writing to a socket. A test makes a peer, builds a channel from a factory or
 * subscribes to the hub directly, feeds in frames and then counts or compares what the peer
 * collected. Since error replies and published events land in the same list, an unchanged count
 * shows both that a request was accepted without a reply and that an event did not arrive.
 */
#include "sockets/run_event_hub.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

// Implements just the two pure virtual members; the two-argument send of the base class forwards
// to this send, so frames sent either way are collected in order.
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
  channel->on_message(R"({"type":"subscribe","runId":"run_aaaaaaaa"})");  // once is enough
  hub.publish("run_aaaaaaaa", "one");
  hub.publish("run_bbbbbbbb", "other run");
  channel->on_message(R"({"type":"unsubscribe","runId":"run_aaaaaaaa"})");
  hub.publish("run_aaaaaaaa", "two");
  // One entry covers three rules: the repeated subscribe did not double the delivery, the other
  // run's frame stayed out, and nothing came after the unsubscribe.
  EXPECT_EQ(peer->frames, std::vector<std::string>{"one"});

  channel->on_message(R"({"type":"subscribe","runId":"run_aaaaaaaa"})");
  // The test still holds the peer here, so the silence afterwards comes from on_close dropping the
  // subscription and not from an expired weak pointer.
  channel->on_close();
  hub.publish("run_aaaaaaaa", "after close");
  EXPECT_EQ(peer->frames.size(), 1u);
}

TEST(RunEventHubTest, HostileFramesGetAnErrorFrameAndChangeNothing) {
  static const char* const frames[] = {
      "not json",
      "null",
      "[]",
      "42",
      "\"subscribe\"",
      R"({"type":7,"runId":"run_aaaaaaaa"})",
      R"({"type":null,"runId":"run_aaaaaaaa"})",
      R"({"type":["subscribe"],"runId":"run_aaaaaaaa"})",
      R"({"type":"subscribe"})",
      R"({"type":"subscribe","runId":12345678})",
      R"({"type":"subscribe","runId":""})",
      R"({"type":"subscribe","runId":{"id":"run_aaaaaaaa"}})",
      R"({"type":"launch","runId":"run_aaaaaaaa"})",
  };
  for (const char* text : frames) {
    SCOPED_TRACE(text);
    // A fresh hub and peer for each text keep one case's subscription or reply from hiding
    // another's.
    RunEventHub hub;
    auto peer = std::make_shared<CollectingPeer>();
    auto channel = automation_channel(hub)(peer);
    channel->on_message(text);
    ASSERT_EQ(peer->frames.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(peer->frames[0])["type"], "error");
    // Several of the frames name this very run, so a subscription made despite the error would
    // show up as a second frame.
    hub.publish("run_aaaaaaaa", "event");
    EXPECT_EQ(peer->frames.size(), 1u);
    EXPECT_FALSE(peer->closed);
  }
}

TEST(RunEventHubTest, SubscriptionsAreCappedPerSocketAndRunIdsInLength) {
  RunEventHub hub;
  auto peer = std::make_shared<CollectingPeer>();
  auto channel = automation_channel(hub)(peer);
  const auto subscribe = [&](const std::string& run_id) {
    channel->on_message(nlohmann::json{{"type", "subscribe"}, {"runId", run_id}}.dump());
  };
  // With 129 characters the id is one over the limit, and the reply it gets is the first collected
  // frame.
  subscribe(std::string(max_run_id_length + 1, 'r'));
  ASSERT_EQ(peer->frames.size(), 1u);
  for (std::size_t i = 0; i < max_subscriptions_per_socket; ++i) {
    subscribe("run_" + std::to_string(i));
  }
  // Still one frame: run_0 to run_31 were accepted without a reply, and the refused long id took
  // up none of the 32 places.
  EXPECT_EQ(peer->frames.size(), 1u);
  subscribe("run_one_too_many");
  ASSERT_EQ(peer->frames.size(), 2u);
  EXPECT_NE(peer->frames[1].find("at most"), std::string::npos);
  hub.publish("run_one_too_many", "event");
  EXPECT_EQ(peer->frames.size(), 2u);
  // Leaving one run makes room for another.
  channel->on_message(R"({"type":"unsubscribe","runId":"run_0"})");
  subscribe("run_one_too_many");
  hub.publish("run_one_too_many", "event");
  EXPECT_EQ(peer->frames.back(), "event");
}

TEST(RunEventHubTest, ALateSubscriberGetsTheStoredEventsFirst) {
  RunEventHub hub;
  // The history answers for whichever run is asked, so the prefix in the expected frames also
  // shows that the right id was passed.
  hub.set_history([](const std::string& run_id) {
    return std::vector<std::string>{run_id + ":0", run_id + ":1"};
  });
  auto peer = std::make_shared<CollectingPeer>();
  hub.subscribe("run_aaaaaaaa", peer);
  hub.publish("run_aaaaaaaa", "run_aaaaaaaa:2");
  EXPECT_EQ(peer->frames,
            (std::vector<std::string>{"run_aaaaaaaa:0", "run_aaaaaaaa:1", "run_aaaaaaaa:2"}));
}

TEST(RunEventHubTest, GonePeersAreSkipped) {
  RunEventHub hub;
  auto kept = std::make_shared<CollectingPeer>();
  {
    // The hub holds weak pointers, so this peer is destroyed at the end of the block while its
    // entry may still be listed under the run.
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
  // Parsed values are compared, so the order of keys in the frame's text does not matter.
  EXPECT_EQ(nlohmann::json::parse(peer->frames[0]),
            (nlohmann::json{{"type", "error"}, {"message", "Not here yet"}}));
  EXPECT_TRUE(peer->closed);
}

}  // namespace
}  // namespace korvane::server

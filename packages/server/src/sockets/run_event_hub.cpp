#include "sockets/run_event_hub.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace korvane::server {
namespace {

class AutomationChannel : public ChannelHandler {
 public:
  AutomationChannel(RunEventHub& hub, std::weak_ptr<SocketPeer> peer)
      : hub_(hub), peer_(std::move(peer)) {}

  void on_message(std::string_view text) override {
    const auto frame = nlohmann::json::parse(text, nullptr, false);
    if (!frame.is_object() || !frame.contains("runId") || !frame["runId"].is_string()) return;
    const auto run_id = frame["runId"].get<std::string>();
    const auto type = frame.value("type", std::string());
    if (type == "subscribe") {
      hub_.subscribe(run_id, peer_);
    } else if (type == "unsubscribe") {
      if (auto peer = peer_.lock()) hub_.unsubscribe(run_id, peer.get());
    }
  }

  void on_close() override {
    if (auto peer = peer_.lock()) hub_.unsubscribe_all(peer.get());
  }

 private:
  RunEventHub& hub_;
  std::weak_ptr<SocketPeer> peer_;
};

class UnavailableChannel : public ChannelHandler {
 public:
  UnavailableChannel(std::string frame, std::weak_ptr<SocketPeer> peer)
      : frame_(std::move(frame)), peer_(std::move(peer)) {}

  void on_message(std::string_view) override {
    if (auto peer = peer_.lock()) {
      peer->send(frame_);
      peer->close();
    }
  }

 private:
  std::string frame_;
  std::weak_ptr<SocketPeer> peer_;
};

}  // namespace

void RunEventHub::subscribe(const std::string& run_id, const std::weak_ptr<SocketPeer>& peer) {
  std::scoped_lock lock(mutex_);
  auto& peers = subscribers_[run_id];
  std::erase_if(peers, [](const auto& candidate) { return candidate.expired(); });
  peers.push_back(peer);
}

void RunEventHub::unsubscribe(const std::string& run_id, const SocketPeer* peer) {
  std::scoped_lock lock(mutex_);
  auto found = subscribers_.find(run_id);
  if (found == subscribers_.end()) return;
  std::erase_if(found->second, [&](const auto& candidate) {
    auto live = candidate.lock();
    return !live || live.get() == peer;
  });
  if (found->second.empty()) subscribers_.erase(found);
}

void RunEventHub::unsubscribe_all(const SocketPeer* peer) {
  std::scoped_lock lock(mutex_);
  for (auto it = subscribers_.begin(); it != subscribers_.end();) {
    std::erase_if(it->second, [&](const auto& candidate) {
      auto live = candidate.lock();
      return !live || live.get() == peer;
    });
    it = it->second.empty() ? subscribers_.erase(it) : std::next(it);
  }
}

void RunEventHub::publish(const std::string& run_id, const std::string& frame) {
  std::vector<std::weak_ptr<SocketPeer>> peers;
  {
    std::scoped_lock lock(mutex_);
    auto found = subscribers_.find(run_id);
    if (found == subscribers_.end()) return;
    peers = found->second;
  }
  // Sent outside the lock: a slow socket never holds up subscribe calls.
  for (const auto& weak : peers) {
    if (auto peer = weak.lock()) peer->send(frame);
  }
}

ChannelFactory automation_channel(RunEventHub& hub) {
  return [&hub](std::weak_ptr<SocketPeer> peer) -> std::unique_ptr<ChannelHandler> {
    return std::make_unique<AutomationChannel>(hub, std::move(peer));
  };
}

ChannelFactory unavailable_channel(std::string message) {
  const auto frame = nlohmann::json{{"type", "error"}, {"message", std::move(message)}}.dump();
  return [frame](std::weak_ptr<SocketPeer> peer) -> std::unique_ptr<ChannelHandler> {
    return std::make_unique<UnavailableChannel>(frame, std::move(peer));
  };
}

}  // namespace korvane::server

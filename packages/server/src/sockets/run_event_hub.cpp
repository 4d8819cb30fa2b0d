/*
 * Passes the events of automation runs to the sockets that follow them. AutomationChannel turns
 * frames into calls on the shared RunEventHub, which keeps a list of weak peers for each run under
 * one mutex; publish sends a frame to that list. Each channel also remembers its own run ids,
 * which enforces the limit per socket and keeps a peer from being listed twice for a run. Weak
 * pointers mean the hub never keeps a closed socket alive.
 */
#include "sockets/run_event_hub.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "core/json_text.hpp"

namespace korvane::server {
namespace {

std::string error_frame(std::string_view message) {
  return nlohmann::json{{"type", "error"}, {"message", message}}.dump();
}

// A missing member and one that is not a string both give nullopt, so callers need one test for
// the two.
std::optional<std::string> text_member(const nlohmann::json& frame, const char* name) {
  const auto found = frame.find(name);
  if (found == frame.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

class AutomationChannel : public ChannelHandler {
 public:
  AutomationChannel(RunEventHub& hub, std::weak_ptr<SocketPeer> peer)
      : hub_(hub), peer_(std::move(peer)) {}

  // A frame that breaks the rules is answered with an error frame; the socket stays open.
  void on_message(std::string_view text) override {
    const auto frame = parse_json_or_discarded(text);
    if (!frame.is_object()) return answer_error("A frame must be a JSON object");
    const auto type = text_member(frame, "type");
    // An empty optional differs from both words, so a missing type is refused here too.
    if (type != "subscribe" && type != "unsubscribe") {
      return answer_error("type must be \"subscribe\" or \"unsubscribe\"");
    }
    const auto run_id = text_member(frame, "runId");
    if (!run_id || run_id->empty() || run_id->size() > max_run_id_length) {
      return answer_error("runId must be a run id of at most " +
                          std::to_string(max_run_id_length) + " characters");
    }
    if (type == "unsubscribe") {
      // Unsubscribing from a run this socket does not follow is ignored without an error.
      if (subscribed_.erase(*run_id) == 0) return;
      if (auto peer = peer_.lock()) hub_.unsubscribe(*run_id, peer.get());
      return;
    }
    // Tested before the limit, so repeating a subscription at the limit is no error. It also sends
    // no history a second time.
    if (subscribed_.contains(*run_id)) return;
    if (subscribed_.size() >= max_subscriptions_per_socket) {
      return answer_error("A socket follows at most " +
                          std::to_string(max_subscriptions_per_socket) +
                          " runs; unsubscribe from one first");
    }
    subscribed_.insert(*run_id);
    hub_.subscribe(*run_id, peer_);
  }

  void on_close() override {
    // If the peer is already gone there is no pointer to compare, but its expired entries are
    // dropped when a later subscribe or unsubscribe goes through those lists.
    if (auto peer = peer_.lock()) hub_.unsubscribe_all(peer.get());
  }

 private:
  void answer_error(std::string_view message) {
    if (auto peer = peer_.lock()) peer->send(error_frame(message));
  }

  RunEventHub& hub_;
  std::weak_ptr<SocketPeer> peer_;
  std::set<std::string> subscribed_;
};

// Stands in for a channel that cannot serve: the client's first message, not the opening of the
// socket, brings the error frame and the close.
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

void RunEventHub::set_history(History history) {
  std::scoped_lock lock(mutex_);
  history_ = std::move(history);
}

void RunEventHub::subscribe(const std::string& run_id, const std::weak_ptr<SocketPeer>& peer) {
  // Registered and caught up under one lock: a publish either finds the peer registered
  // (after its history, which the socket queue keeps in order) or was stored before the
  // history was read.
  std::scoped_lock lock(mutex_);
  auto& peers = subscribers_[run_id];
  std::erase_if(peers, [](const auto& candidate) { return candidate.expired(); });
  peers.push_back(peer);
  if (!history_) return;
  if (auto live = peer.lock()) {
    // The history function runs with mutex_ held, so it must not call back into the hub, and a
    // slow one holds up every other hub call.
    for (auto& frame : history_(run_id)) live->send(std::move(frame));
  }
}

void RunEventHub::unsubscribe(const std::string& run_id, const SocketPeer* peer) {
  std::scoped_lock lock(mutex_);
  auto found = subscribers_.find(run_id);
  if (found == subscribers_.end()) return;
  std::erase_if(found->second, [&](const auto& candidate) {
    auto live = candidate.lock();
    return !live || live.get() == peer;
  });
  // A run without followers loses its entry, so the map does not grow with each run ever followed.
  if (found->second.empty()) subscribers_.erase(found);
}

void RunEventHub::unsubscribe_all(const SocketPeer* peer) {
  std::scoped_lock lock(mutex_);
  for (auto it = subscribers_.begin(); it != subscribers_.end();) {
    std::erase_if(it->second, [&](const auto& candidate) {
      auto live = candidate.lock();
      return !live || live.get() == peer;
    });
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
    it = it->second.empty() ? subscribers_.erase(it) : std::next(it);
  }
}

// The caller must have stored the frame where the history finds it before calling this; otherwise
// a peer that subscribes just after the list is copied would miss it. With no followers the frame
// is dropped here.
void RunEventHub::publish(const std::string& run_id, const std::string& frame) {
  std::vector<std::weak_ptr<SocketPeer>> peers;
  {
    std::scoped_lock lock(mutex_);
    auto found = subscribers_.find(run_id);
    if (found == subscribers_.end()) return;
    // A copy, so a peer that unsubscribes during the sending may still get this one frame.
    peers = found->second;
  }
  // Sent outside the lock: a slow socket never holds up subscribe calls.
  for (const auto& weak : peers) {
    if (auto peer = weak.lock()) peer->send(frame);
  }
}

ChannelFactory automation_channel(RunEventHub& hub) {
  // The hub is held by reference and must outlive the factory and its channels.
  return [&hub](std::weak_ptr<SocketPeer> peer) -> std::unique_ptr<ChannelHandler> {
    return std::make_unique<AutomationChannel>(hub, std::move(peer));
  };
}

ChannelFactory unavailable_channel(std::string message) {
  // Built once here; each channel gets a copy of the finished text.
  const auto frame = error_frame(message);
  return [frame](std::weak_ptr<SocketPeer> peer) -> std::unique_ptr<ChannelHandler> {
    return std::make_unique<UnavailableChannel>(frame, std::move(peer));
  };
}

}  // namespace korvane::server

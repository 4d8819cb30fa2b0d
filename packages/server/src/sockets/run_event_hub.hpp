#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sockets/socket_channels.hpp"

namespace korvane::server {

// Fans automation run events out to the sockets subscribed to each run.
class RunEventHub {
 public:
  // The events stored for a run so far, oldest first, as frames.
  using History = std::function<std::vector<std::string>(const std::string& run_id)>;

  // With a history, a new subscriber first gets the run's stored events, so one that
  // subscribes after loading the run misses nothing; the watcher drops what it has seen.
  void set_history(History history);
  void subscribe(const std::string& run_id, const std::weak_ptr<SocketPeer>& peer);
  void unsubscribe(const std::string& run_id, const SocketPeer* peer);
  void unsubscribe_all(const SocketPeer* peer);
  // Sends one event frame to every live subscriber of the run.
  void publish(const std::string& run_id, const std::string& frame);

 private:
  std::mutex mutex_;
  History history_;
  std::map<std::string, std::vector<std::weak_ptr<SocketPeer>>> subscribers_;
};

// Run ids are stored with at most this many characters; a socket follows at most so many runs.
inline constexpr std::size_t max_run_id_length = 128;
inline constexpr std::size_t max_subscriptions_per_socket = 32;

// The channel at /api/ws/automation: {"type":"subscribe","runId":…} and "unsubscribe".
// A frame that is not such a request is answered with {"type":"error","message":…}; one
// socket follows at most `max_subscriptions_per_socket` runs.
ChannelFactory automation_channel(RunEventHub& hub);

// A channel whose feature is not served by this build: every request frame is answered with
// an error frame, so the client falls back to its HTTP path at once.
ChannelFactory unavailable_channel(std::string message);

}  // namespace korvane::server

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace korvane::server {

// The sending side of one open WebSocket, as channel handlers see it. Sending is safe from
// any thread; a peer whose write queue overflows is closed rather than allowed to grow.
class SocketPeer {
 public:
  virtual ~SocketPeer() = default;
  virtual void send(std::string text) = 0;
  virtual void close() = 0;
};

// What one channel does with the frames of one socket. Called on the network thread: long
// work must be handed elsewhere.
class ChannelHandler {
 public:
  virtual ~ChannelHandler() = default;
  virtual void on_message(std::string_view text) = 0;
  virtual void on_close() {}
};

using ChannelFactory =
    std::function<std::unique_ptr<ChannelHandler>(std::weak_ptr<SocketPeer> peer)>;

// WebSocket paths and their channels (/api/ws/chat, /api/ws/interview, /api/ws/automation).
class SocketChannels {
 public:
  void add(std::string path, ChannelFactory factory) {
    factories_.emplace(std::move(path), std::move(factory));
  }
  // Null when no channel lives at the path.
  const ChannelFactory* find(std::string_view path) const {
    auto found = factories_.find(std::string(path));
    return found == factories_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, ChannelFactory> factories_;
};

}  // namespace korvane::server

#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::server {

// The sending side of one open WebSocket, as channel handlers see it. Sending is safe from
// any thread; a peer whose write queue overflows is closed rather than allowed to grow.
class SocketPeer {
 public:
  virtual ~SocketPeer() = default;
  virtual void send(std::string text) = 0;
  // Like send(); `written` runs once the frame has gone out or never can (the socket closed),
  // so a producer can keep a bounded number of frames in flight instead of filling the queue.
  virtual void send(std::string text, std::function<void()> written) {
    send(std::move(text));
    if (written) written();
  }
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

// The frame a socket gets just before it is closed because its channel failed.
std::string channel_failure_frame();

// Runs a channel's work for one socket away from the network threads. Whatever the work
// throws ends only that socket (an error frame, then close), never the thread or the process.
void run_for_socket(const std::weak_ptr<SocketPeer>& peer, const std::function<void()>& work);

// Every socket accepted so far and still open, so that a change of credentials can end
// them all at once. Safe from any thread.
class OpenSockets {
 public:
  void add(std::weak_ptr<SocketPeer> peer);
  // Closes every open socket; sockets accepted afterwards are not affected.
  void close_all();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<SocketPeer>> peers_;
};

// WebSocket paths and their channels (/api/ws/chat, /api/ws/interview, /api/ws/automation).
class SocketChannels {
 public:
  // Every socket the channel accepts is counted as open until it closes.
  void add(std::string path, ChannelFactory factory) {
    factories_.emplace(std::move(path), [open = open_, factory = std::move(factory)](
                                            std::weak_ptr<SocketPeer> peer) {
      open->add(peer);
      return factory(std::move(peer));
    });
  }
  // Ends every socket opened so far on any channel.
  void close_all() const { open_->close_all(); }
  // Null when no channel lives at the path.
  const ChannelFactory* find(std::string_view path) const {
    auto found = factories_.find(std::string(path));
    return found == factories_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::string, ChannelFactory> factories_;
  std::shared_ptr<OpenSockets> open_ = std::make_shared<OpenSockets>();
};

}  // namespace korvane::server

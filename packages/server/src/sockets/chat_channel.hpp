#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "sockets/socket_channels.hpp"

namespace korvane::server {

class CancelSignal;
class ChatAssistant;

// Streamed chat replies, each on a thread of its own so that neither the network threads nor
// the request workers wait on a provider. At most `limit` run at once; on destruction every
// stream still running is stopped and waited for.
class ChatStreams {
 public:
  explicit ChatStreams(std::size_t limit) : limit_(limit) {}
  ~ChatStreams();
  ChatStreams(const ChatStreams&) = delete;
  ChatStreams& operator=(const ChatStreams&) = delete;

  // Runs `work`, which honours `cancel`; false (and nothing runs) when `limit` are running.
  bool start(std::shared_ptr<CancelSignal> cancel, std::function<void()> work);

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<CancelSignal> cancel;
    bool done = false;
  };
  void reap();

  std::size_t limit_;
  std::mutex mutex_;
  std::list<Running> running_;
};

// The channel at /api/ws/chat. The client sends one frame { content, sessionId }; the server
// answers { type: "stream_chunk", chunk, sessionId } frames as the reply arrives, then
// { type: "stream_end", sessionId } or { type: "error", message, sessionId }, and closes. Frames
// after the first are ignored. Closing the socket stops the provider's request at once. A slow
// reader slows the provider down (a bounded number of frames in flight) instead of piling up
// frames in memory.
ChannelFactory chat_channel(ChatAssistant& assistant, ChatStreams& streams);

}  // namespace korvane::server

/*
 * Turns the first frame on a chat socket into a streamed reply. ChatChannel checks the frame and
 * hands the turn to ChatStreams, whose thread runs stream_reply; that passes each piece of text
 * through a FrameWindow before sending it. One CancelSignal is shared by the channel, the thread
 * and the ChatStreams entry, so a closed socket, a stalled reader or the shutdown of ChatStreams
 * all end a reply the same way.
 */
#include "sockets/chat_channel.hpp"

#include <chrono>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "ai/chat_assistant.hpp"
#include "core/cancel_signal.hpp"
#include "core/json_text.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// With 32 frames unwritten, the 33rd acquire waits until a write callback releases one.
constexpr std::size_t frames_in_flight = 32;
// A reader that takes no frame for this long is given up on.
constexpr std::chrono::seconds reader_patience{60};

// Counts the frames handed to the socket and not yet written.
class FrameWindow {
 public:
  // Waits for room; false when the stream was cancelled or the reader stalled meanwhile.
  bool acquire(CancelSignal& cancel) {
    // Wakes the wait below on cancellation. Taking mutex_ keeps the notification from falling
    // between the waiter's test and its sleep. The hook is set up before this thread locks mutex_,
    // since running it with the lock held would deadlock.
    CancelSignal::Hook wake(cancel, [this] {
      std::scoped_lock lock(mutex_);
      room_.notify_all();
    });
    std::unique_lock lock(mutex_);
    const bool room = room_.wait_for(
        lock, reader_patience, [&] { return in_flight_ < frames_in_flight || cancel.cancelled(); });
    // The wait also ends with true on cancellation, so the signal is tested again before a place
    // is taken.
    if (!room || cancel.cancelled()) return false;
    ++in_flight_;
    return true;
  }
  // Must be called exactly once for each successful acquire: the count is unsigned, and one
  // release too many at zero would wrap it to a huge value that leaves no room.
  void release() {
    std::scoped_lock lock(mutex_);
    --in_flight_;
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::size_t in_flight_ = 0;
};

std::string chunk_frame(std::string_view chunk, std::string_view session_id) {
  std::string frame = R"({"type":"stream_chunk","chunk":)";
  // The fixed text still to come takes 18 characters, quotes included, so 32 leaves 14 for escapes
  // before the string has to grow.
  frame.reserve(frame.size() + chunk.size() + session_id.size() + 32);
  append_json_string(frame, chunk);
  frame += R"(,"sessionId":)";
  append_json_string(frame, session_id);
  frame += '}';
  return frame;
}

std::string error_frame(const std::string& message, const std::string& session_id) {
  json frame{{"type", "error"}, {"message", message}};
  if (!session_id.empty()) frame["sessionId"] = session_id;
  return frame.dump();
}

void stream_reply(ChatAssistant& assistant, const ChatTurn& turn,
                  const std::weak_ptr<SocketPeer>& peer, CancelSignal& cancel) {
  // Shared with the write callbacks, which may run after this function has returned.
  auto window = std::make_shared<FrameWindow>();
  // The callback blocks the stream's thread while the window is full. A false acquire cancels the
  // exchange, which covers the stalled reader, for whom nobody else has raised the signal.
  auto exchange = assistant.stream(turn, cancel, [&](std::string_view text) {
    if (!window->acquire(cancel)) return cancel.cancel();
    auto socket = peer.lock();
    if (!socket) {
      // Nothing was sent, so no write callback will give this place back.
      window->release();
      return cancel.cancel();
    }
    socket->send(chunk_frame(text, turn.session_id), [window] { window->release(); });
  });
  if (cancel.cancelled()) return;  // the socket is gone: nobody to tell
  auto socket = peer.lock();
  if (!socket) return;
  // The last frame does not pass through the window, so it never waits for room behind unwritten
  // chunks.
  socket->send(exchange ? json{{"type", "stream_end"}, {"sessionId", turn.session_id}}.dump()
                        : error_frame(exchange.error().message(), turn.session_id));
  socket->close();
}

class ChatChannel : public ChannelHandler {
 public:
  ChatChannel(ChatAssistant& assistant, ChatStreams& streams, std::weak_ptr<SocketPeer> peer)
      : assistant_(assistant), streams_(streams), peer_(std::move(peer)) {}

  void on_message(std::string_view text) override {
    if (started_) return;
    // Set before parsing, so a refused first frame also uses up the socket.
    started_ = true;
    const auto frame = parse_json_or_discarded(text);
    auto turn = frame.is_object()
                    ? read_socket_chat_turn(frame)
                    : Result<ChatTurn>(
                          fail(Status::invalid("The request must be a JSON object with content")));
    if (!turn) return refuse(turn.error().message());
    cancel_ = std::make_shared<CancelSignal>();
    // The thread may outlive this handler, so it gets its own copies of the peer, the signal and
    // the turn. Only the assistant is held by reference and must outlive the stream.
    const bool started = streams_.start(cancel_, [&assistant = assistant_, peer = peer_,
                                                  cancel = cancel_, turn = std::move(*turn)] {
      run_for_socket(peer, [&] { stream_reply(assistant, turn, peer, *cancel); });
    });
    if (!started) refuse("Too many replies are being written at once; try again in a moment");
  }

  void on_close() override {
    // No signal exists until a valid turn has been read.
    if (cancel_) cancel_->cancel();
  }

 private:
  void refuse(const std::string& message) {
    if (auto peer = peer_.lock()) {
      peer->send(error_frame(message, ""));
      peer->close();
    }
  }

  ChatAssistant& assistant_;
  ChatStreams& streams_;
  std::weak_ptr<SocketPeer> peer_;
  std::shared_ptr<CancelSignal> cancel_;
  bool started_ = false;
};

}  // namespace

ChatStreams::~ChatStreams() {
  std::list<Running> stopping;
  {
    std::scoped_lock lock(mutex_);
    for (auto& running : running_) running.cancel->cancel();
    stopping.splice(stopping.end(), running_);
  }
  // Joined without the lock, because each thread takes mutex_ at its end to set done. Splicing
  // moves list nodes without changing their addresses, so the reference a thread holds stays
  // valid.
  for (auto& running : stopping) running.thread.join();
}

void ChatStreams::reap() {
  std::list<Running> finished;
  {
    std::scoped_lock lock(mutex_);
    for (auto it = running_.begin(); it != running_.end();) {
      // Taken before the splice, after which the iterator belongs to the other list.
      auto next = std::next(it);
      if (it->done) finished.splice(finished.end(), running_, it);
      it = next;
    }
  }
  for (auto& running : finished) running.thread.join();
}

// Finished threads are collected here first, so they don't count against the limit. The new thread
// is created with mutex_ held: however short the work, done cannot be set before running.thread is
// assigned, and reap never meets a finished entry without its thread. An exception leaving the
// work would end the process.
bool ChatStreams::start(std::shared_ptr<CancelSignal> cancel, std::function<void()> work) {
  reap();
  std::scoped_lock lock(mutex_);
  if (running_.size() >= limit_) return false;
  auto& running = running_.emplace_back();
  running.cancel = std::move(cancel);
  running.thread = std::thread([this, &running, work = std::move(work)] {
    work();
    std::scoped_lock done_lock(mutex_);
    running.done = true;
  });
  return true;
}

ChannelFactory chat_channel(ChatAssistant& assistant, ChatStreams& streams) {
  return [&assistant, &streams](std::weak_ptr<SocketPeer> peer) -> std::unique_ptr<ChannelHandler> {
    return std::make_unique<ChatChannel>(assistant, streams, std::move(peer));
  };
}

}  // namespace korvane::server

/*
 * Carries DevTools commands and events as NUL-terminated JSON over two descriptors it does not
 * own. Both call and wait_event pull from read_message, which cuts messages out of a shared byte
 * buffer. Messages with an id are answers; the others are events, queued when the current caller
 * has no use for them. Nothing reads in the background, so events pile up in the pipe until the
 * next call or wait.
 */
#include "browser/cdp_connection.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace korvane::runner {
namespace {

using nlohmann::json;
using server::fail;
using server::Status;
using Clock = std::chrono::steady_clock;

// Pages can be large (a DOM snapshot, a screenshot in base64): messages are bounded, not small.
constexpr std::size_t max_message = 64 * 1024 * 1024;

}  // namespace

// The buffer outlives the call, so a message cut off by a timeout is completed later. From
// {"id":1}, NUL, {"me the first part is returned and {"me stays. A complete message is returned
// even when the deadline has passed, because the buffer is checked first.
Result<json> CdpConnection::read_message(Clock::time_point deadline) {
  while (true) {
    if (const auto end = buffer_.find('\0'); end != std::string::npos) {
      // With exceptions off, bad JSON gives a discarded value, which fails is_object and is
      // skipped.
      auto message = json::parse(std::string_view(buffer_).substr(0, end), nullptr, false);
      buffer_.erase(0, end + 1);
      if (message.is_object()) return message;
      continue;
    }
    if (buffer_.size() > max_message) return fail(Status::unavailable("The browser sent too much"));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return fail(Status::unavailable("timeout"));
    pollfd ready{in_, POLLIN, 0};
    // Waits in slices of at most 1000 ms; a slice without data loops back to the deadline check.
    const int n = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (n < 0 && errno != EINTR) return fail(Status::unavailable("The browser connection failed"));
    if (n <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::read(in_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return fail(Status::unavailable("The browser closed its connection"));
    buffer_.append(chunk, static_cast<std::size_t>(got));
  }
}

Result<json> CdpConnection::call(const std::string& method, json params,
                                 const std::string& session, std::chrono::milliseconds limit) {
  const auto id = next_id_++;
  json message{{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  std::string text = message.dump();
  text.push_back('\0');
  // A pipe may accept part of a large command, so the rest is sent until nothing remains.
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t n = ::write(out_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(Status::unavailable("The browser is gone (" + method + ")"));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  const auto deadline = Clock::now() + limit;
  while (true) {
    auto received = read_message(deadline);
    if (!received) {
      return fail(Status::unavailable(method + ": " + received.error().message()));
    }
    if (received->contains("id")) {
      // A call that timed out leaves its answer in the pipe; ids keep it from being taken for this
      // one.
      if ((*received)["id"] != id) continue;  // an answer nobody waits for any more
      if (received->contains("error")) {
        return fail(Status::invalid(method + ": " +
                                    (*received)["error"].value("message", std::string("failed"))));
      }
      return received->value("result", json::object());
    }
    events_.push_back(std::move(*received));
    // Beyond 10000 kept events the oldest is forgotten.
    if (events_.size() > 10000) events_.pop_front();
  }
}

Result<json> CdpConnection::wait_event(const std::function<bool(const json&)>& match,
                                       std::chrono::milliseconds limit) {
  // Queued events come first, oldest first, since the awaited one may have arrived during an
  // earlier call.
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (match(*it)) {
      json event = std::move(*it);
      events_.erase(it);
      return event;
    }
  }
  const auto deadline = Clock::now() + limit;
  while (true) {
    auto received = read_message(deadline);
    if (!received) return fail(received.error());
    if (received->contains("id")) continue;
    if (match(*received)) return std::move(*received);
    events_.push_back(std::move(*received));
    if (events_.size() > 10000) events_.pop_front();
  }
}

}  // namespace korvane::runner

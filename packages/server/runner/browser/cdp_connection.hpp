#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "core/status.hpp"

namespace korvane::runner {

using server::Result;

// One DevTools protocol connection over a pipe pair (Chromium's --remote-debugging-pipe:
// JSON messages separated by NUL). Calls are synchronous: a call reads messages until its
// answer arrives, keeping the events that came meanwhile for `wait_event`.
class CdpConnection {
 public:
  CdpConnection(int to_browser, int from_browser) : out_(to_browser), in_(from_browser) {}

  // Sends a command (to a page session when `session` is set) and waits for its answer's
  // result; a protocol error or the deadline gives an error naming the method.
  Result<nlohmann::json> call(const std::string& method, nlohmann::json params = nlohmann::json::object(),
                              const std::string& session = {},
                              std::chrono::milliseconds limit = std::chrono::seconds(30));

  // The first event (kept or arriving) that satisfies `match`, removed from the queue; an
  // error at the deadline.
  Result<nlohmann::json> wait_event(const std::function<bool(const nlohmann::json&)>& match,
                                    std::chrono::milliseconds limit);

  // Forgets the events received so far.
  void drop_events() { events_.clear(); }

 private:
  Result<nlohmann::json> read_message(std::chrono::steady_clock::time_point deadline);

  int out_;
  int in_;
  std::int64_t next_id_ = 1;
  std::string buffer_;
  std::deque<nlohmann::json> events_;
};

}  // namespace korvane::runner

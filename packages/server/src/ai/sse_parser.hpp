#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::server {

// One server-sent event: its `event` field (empty when none was sent) and its data lines
// joined by line breaks.
struct SseEvent {
  std::string event;
  std::string data;
};

// Reads a text/event-stream incrementally: bytes go in as the network delivers them (a line
// may be split anywhere, even between CR and LF) and whole events come out. Comments and
// fields other than `event` and `data` are skipped.
class SseParser {
 public:
  enum class Feed { more, stopped, line_too_long };

  // Calls `on_event` (bool(const SseEvent&), false to stop) for every event the bytes
  // complete. Stops at the first false or at a line longer than the limit.
  template <typename OnEvent>
  Feed feed(std::string_view bytes, OnEvent&& on_event) {
    for (const char c : bytes) {
      if (skip_lf_ && c == '\n') {
        skip_lf_ = false;
        continue;
      }
      skip_lf_ = false;
      if (c != '\r' && c != '\n') {
        if (line_.size() >= max_line) return Feed::line_too_long;
        line_ += c;
        continue;
      }
      skip_lf_ = c == '\r';
      if (!line_.empty()) {
        take_line();
        continue;
      }
      if (has_data_ && !on_event(static_cast<const SseEvent&>(current_))) {
        reset_event();
        return Feed::stopped;
      }
      reset_event();
    }
    return Feed::more;
  }

  // Whether bytes of an event that never ended are held (a stream cut in the middle).
  bool holds_partial_event() const { return !line_.empty() || has_data_; }

  static constexpr std::size_t max_line = 1024 * 1024;

 private:
  void take_line();
  void reset_event();

  std::string line_;
  SseEvent current_;
  bool has_data_ = false;
  bool skip_lf_ = false;
};

}  // namespace korvane::server

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane::server::testing {

// A plain TCP connection to the server on loopback, for what an HTTP library will not do:
// send a header and hold back the body, open hundreds of idle connections, stream garbage.
class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port);
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RawConnection& operator=(RawConnection&&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends everything, or fails (false) when the peer closed or stopped reading for long.
  bool send_all(const std::string& bytes);
  // Bytes until the end of a response head ("\r\n\r\n"), or nothing if the connection
  // closes or nothing comes within `timeout`.
  std::optional<std::string> read_head(std::chrono::milliseconds timeout);
  // Everything that arrives until `count` answers are complete or 5 s pass without a byte.
  std::string read_answers(int count);
  // Whether the server has closed the connection (reads hit end of stream or a reset) within
  // `timeout`; whatever it sent before is skipped.
  bool closed_by_server(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

// The status code of a response head, 0 when it is not one.
int status_of(const std::string& head);

}  // namespace korvane::server::testing

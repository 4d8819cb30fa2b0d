#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::server::testing {

// A minimal WebSocket client over a plain socket: the handshake and text frames, enough to
// check who may open a socket and what comes through it.
class WebSocketClient {
 public:
  ~WebSocketClient();

  // Sends the upgrade request; returns the HTTP status of the answer (101 when accepted).
  // Host is 127.0.0.1:<port> unless `extra_headers` give one.
  int connect(std::uint16_t port, const std::string& target,
              const std::vector<std::string>& extra_headers = {});
  bool send_text(const std::string& text);
  // One final frame of any opcode (0x1 text, 0x2 binary…), masked as a client must.
  bool send_frame(int opcode, const std::string& payload);
  // The next text frame, or nothing when the socket closes or nothing comes in time.
  std::optional<std::string> receive_text(int timeout_ms = 5000);
  // True once the server has closed the socket (a close frame or the end of the stream).
  bool closed() const { return closed_; }
  // The status code of the close frame the server sent, once one came.
  std::optional<int> close_code() const { return close_code_; }

 private:
  bool read_exact(std::uint8_t* data, std::size_t size, int timeout_ms);
  int fd_ = -1;
  bool closed_ = false;
  std::optional<int> close_code_;
  std::string pending_;
};

}  // namespace korvane::server::testing

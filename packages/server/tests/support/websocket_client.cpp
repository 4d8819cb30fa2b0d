#include "support/websocket_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <cstring>

namespace korvane::server::testing {

WebSocketClient::~WebSocketClient() {
  if (fd_ >= 0) ::close(fd_);
}

int WebSocketClient::connect(std::uint16_t port, const std::string& target,
                             const std::vector<std::string>& extra_headers) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
  bool host_given = false;
  for (const auto& header : extra_headers) {
    host_given |= header.size() > 5 && ::strncasecmp(header.c_str(), "host:", 5) == 0;
  }
  std::string request = "GET " + target + " HTTP/1.1\r\n";
  if (!host_given) request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  request += "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\n";
  for (const auto& header : extra_headers) request += header + "\r\n";
  request += "\r\n";
  if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) < 0) return 0;
  std::string answer;
  while (answer.find("\r\n\r\n") == std::string::npos) {
    std::uint8_t byte = 0;
    if (!read_exact(&byte, 1, 5000)) return 0;
    answer += static_cast<char>(byte);
  }
  if (answer.size() < 12) return 0;
  return std::stoi(answer.substr(9, 3));
}

bool WebSocketClient::send_text(const std::string& text) {
  return send_frame(0x1, text);
}

bool WebSocketClient::send_frame(int opcode, const std::string& payload) {
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
  const std::uint64_t size = payload.size();
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>((size >> 8) & 0xFF);
    frame += static_cast<char>(size & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
  }
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  }
  std::size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool WebSocketClient::read_exact(std::uint8_t* data, std::size_t size, int timeout_ms) {
  std::size_t got = 0;
  while (got < size) {
    pollfd descriptor{fd_, POLLIN, 0};
    if (::poll(&descriptor, 1, timeout_ms) <= 0) return false;
    const ssize_t n = ::recv(fd_, data + got, size - got, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> WebSocketClient::receive_text(int timeout_ms) {
  while (true) {
    std::uint8_t head[2];
    if (!read_exact(head, 2, timeout_ms)) return std::nullopt;
    std::uint64_t length = head[1] & 0x7F;
    if (length == 126) {
      std::uint8_t extended[2];
      if (!read_exact(extended, 2, timeout_ms)) return std::nullopt;
      length = (extended[0] << 8) | extended[1];
    } else if (length == 127) {
      std::uint8_t extended[8];
      if (!read_exact(extended, 8, timeout_ms)) return std::nullopt;
      length = 0;
      for (auto byte : extended) length = (length << 8) | byte;
    }
    std::string payload(length, '\0');
    if (length > 0 &&
        !read_exact(reinterpret_cast<std::uint8_t*>(payload.data()), length, timeout_ms)) {
      return std::nullopt;
    }
    const int opcode = head[0] & 0x0F;
    if (opcode == 0x8) {
      closed_ = true;
      close_code_ = payload.size() >= 2 ? (static_cast<std::uint8_t>(payload[0]) << 8) |
                                              static_cast<std::uint8_t>(payload[1])
                                        : 1005;
      return std::nullopt;
    }
    if (opcode == 0x1) return payload;
  }
}

}  // namespace korvane::server::testing

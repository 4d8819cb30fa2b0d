#include "support/raw_connection.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace korvane::server::testing {
namespace {

int remaining_ms(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

RawConnection::RawConnection(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send_all(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    pollfd descriptor{fd_, POLLOUT, 0};
    if (::poll(&descriptor, 1, 5000) <= 0) return false;
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> RawConnection::read_head(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd descriptor{fd_, POLLIN, 0};
    if (::poll(&descriptor, 1, remaining_ms(deadline)) <= 0) return std::nullopt;
    char byte = 0;
    if (::recv(fd_, &byte, 1, 0) != 1) return std::nullopt;
    head += byte;
  }
  return head;
}

std::string RawConnection::read_answers(int count) {
  std::string text;
  char buffer[4096];
  while (true) {
    int complete = 0;
    for (auto at = text.find("HTTP/1.1 "); at != std::string::npos;
         at = text.find("HTTP/1.1 ", at + 1)) {
      const auto length_at = text.find("Content-Length: ", at);
      const auto end_of_head = text.find("\r\n\r\n", at);
      if (length_at == std::string::npos || end_of_head == std::string::npos) break;
      const auto length = std::stoul(text.substr(length_at + 16));
      if (text.size() >= end_of_head + 4 + length) ++complete;
    }
    if (complete >= count) return text;
    pollfd descriptor{fd_, POLLIN, 0};
    if (::poll(&descriptor, 1, 5000) <= 0) return text;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

bool RawConnection::closed_by_server(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[4096];
  while (true) {
    pollfd descriptor{fd_, POLLIN, 0};
    if (::poll(&descriptor, 1, remaining_ms(deadline)) <= 0) return false;
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

int status_of(const std::string& head) {
  if (head.size() < 12 || !head.starts_with("HTTP/1.")) return 0;
  return std::atoi(head.substr(9, 3).c_str());
}

}  // namespace korvane::server::testing

#include "support/fixture_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace korvane::server::testing {
namespace {

int loopback_listener(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

std::size_t content_length(const std::string& head) {
  std::string lowered;
  for (const char c : head)
    lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = lowered.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::stoul(head.substr(at + 17));
}

}  // namespace

std::uint16_t closed_loopback_port() {
  std::uint16_t port = 0;
  ::close(loopback_listener(port));
  return port;
}

FixtureHttpServer::FixtureHttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = loopback_listener(port_);
  ::listen(listen_fd_, 32);
  (void)::pipe(stop_pipe_);
  acceptor_ = std::thread([this] { accept_loop(); });
}

FixtureHttpServer::~FixtureHttpServer() {
  (void)::write(stop_pipe_[1], "x", 1);
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string FixtureHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string FixtureRequest::header(std::string_view name) const {
  std::string lowered_head;
  for (char c : head) lowered_head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string wanted = "\r\n";
  for (char c : name) wanted += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  wanted += ":";
  const auto at = lowered_head.find(wanted);
  if (at == std::string::npos) return "";
  const auto start = at + wanted.size();
  const auto end = head.find("\r\n", start);
  std::string value = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return value;
}

std::vector<FixtureRequest> FixtureHttpServer::requests() const {
  std::scoped_lock lock(mutex_);
  return requests_;
}

int FixtureHttpServer::abandoned_streams() const {
  std::scoped_lock lock(mutex_);
  return abandoned_streams_;
}

bool FixtureHttpServer::pause(int client, std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd watched[2] = {{stop_pipe_[0], POLLIN, 0}, {client, POLLIN, 0}};
    if (::poll(watched, 2, static_cast<int>(left.count())) <= 0) continue;
    if (watched[0].revents & POLLIN) return false;
    // The request was read whole, so anything readable now is the client hanging up.
    char probe;
    if (::recv(client, &probe, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return false;
  }
}

bool FixtureHttpServer::stream(int client, const FixtureAnswer& answer) {
  const std::string head = "HTTP/1.1 " + std::to_string(answer.status) +
                           " Fixture\r\nContent-Type: " + answer.content_type +
                           "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) < 0) return false;
  for (const auto& piece : answer.pieces) {
    if (!pause(client, answer.piece_delay)) return false;
    char size[32];
    const int length = std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    const std::string chunk = std::string(size, static_cast<std::size_t>(length)) + piece + "\r\n";
    if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) return false;
  }
  if (!answer.cut) (void)::send(client, "0\r\n\r\n", 5, MSG_NOSIGNAL);
  return true;
}

void FixtureHttpServer::accept_loop() {
  while (true) {
    pollfd descriptors[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(descriptors, 2, -1) <= 0 || (descriptors[1].revents & POLLIN)) return;
    const int client = ::accept(listen_fd_, nullptr, nullptr);
    if (client < 0) continue;
    std::scoped_lock lock(mutex_);
    connections_.emplace_back([this, client] { serve(client); });
  }
}

void FixtureHttpServer::serve(int client) {
  std::string data;
  char buffer[8192];
  std::size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) {
      ::close(client);
      return;
    }
    data.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string head = data.substr(0, head_end);
  const std::size_t length = content_length(head);
  while (data.size() < head_end + 4 + length) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  FixtureRequest request;
  const auto line_end = head.find("\r\n");
  const auto line = head.substr(0, line_end);
  const auto first_space = line.find(' ');
  const auto second_space = line.find(' ', first_space + 1);
  request.method = line.substr(0, first_space);
  request.target = line.substr(first_space + 1, second_space - first_space - 1);
  request.body = data.substr(head_end + 4, length);
  request.head = head;
  request.received = std::chrono::steady_clock::now();
  {
    std::scoped_lock lock(mutex_);
    requests_.push_back(request);
  }
  const FixtureAnswer answer = handler_(request);
  // A delay that the stop signal (or the client leaving) cuts short, so tests never wait for it.
  if (!pause(client, answer.delay)) {
    ::close(client);
    return;
  }
  if (!answer.pieces.empty()) {
    if (!stream(client, answer)) {
      std::scoped_lock lock(mutex_);
      ++abandoned_streams_;
    }
    ::close(client);
    return;
  }
  const std::string response = "HTTP/1.1 " + std::to_string(answer.status) +
                               " Fixture\r\nContent-Type: " + answer.content_type +
                               "\r\nContent-Length: " + std::to_string(answer.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + answer.body;
  (void)::send(client, response.data(), response.size(), MSG_NOSIGNAL);
  ::close(client);
}

}  // namespace korvane::server::testing

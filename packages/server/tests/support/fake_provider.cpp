#include "support/fake_provider.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvane::server::testing {

FakeProvider::FakeProvider(int status, std::string body, std::chrono::milliseconds delay)
    : status_(status), body_(std::move(body)), delay_(delay) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listen_fd_, 8);
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  (void)::pipe(stop_pipe_);
  thread_ = std::thread([this] { serve(); });
}

FakeProvider::~FakeProvider() {
  (void)::write(stop_pipe_[1], "x", 1);
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string FakeProvider::base_url() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/v1";
}

std::vector<std::string> FakeProvider::request_lines() const {
  std::scoped_lock lock(mutex_);
  return request_lines_;
}

void FakeProvider::serve() {
  while (true) {
    pollfd descriptors[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(descriptors, 2, -1) <= 0 || (descriptors[1].revents & POLLIN)) return;
    const int client = ::accept(listen_fd_, nullptr, nullptr);
    if (client < 0) continue;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    {
      std::scoped_lock lock(mutex_);
      request_lines_.push_back(request.substr(0, request.find("\r\n")));
    }
    // A delay that the stop signal can cut short, so tests never wait for it.
    pollfd stop{stop_pipe_[0], POLLIN, 0};
    if (delay_.count() > 0 && ::poll(&stop, 1, static_cast<int>(delay_.count())) > 0) {
      ::close(client);
      return;
    }
    const std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                               " Fake\r\nContent-Type: application/json\r\nContent-Length: " +
                               std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                               body_;
    (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(client);
  }
}

}  // namespace korvane::server::testing

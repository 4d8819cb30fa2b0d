#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korvane::server {

// One-time credentials for WebSocket upgrades: a browser cannot put a bearer header on a
// socket, so an authenticated HTTP call buys a short-lived ticket the socket URL carries.
// Tickets live in memory only; a restart voids them all.
class SocketTickets {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::seconds lifetime{30};

  explicit SocketTickets(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

  std::string issue();
  // True once per issued ticket, and only before it expires.
  bool consume(const std::string& ticket);
  // Voids every ticket issued so far (they were bought with credentials that changed).
  void void_all();

 private:
  Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> expiry_;
};

}  // namespace korvane::server

#include "auth/socket_tickets.hpp"

#include <cstddef>

#include "core/crypto.hpp"

namespace korvane::server {

std::string SocketTickets::issue() {
  auto ticket = random_token(32);
  const auto now = clock_();
  std::scoped_lock lock(mutex_);
  std::erase_if(expiry_, [&](const auto& entry) { return entry.second <= now; });
  expiry_.emplace(ticket, now + lifetime);
  return ticket;
}

bool SocketTickets::consume(const std::string& ticket) {
  std::scoped_lock lock(mutex_);
  auto found = expiry_.find(ticket);
  if (found == expiry_.end()) return false;
  const bool fresh = clock_() < found->second;
  expiry_.erase(found);
  return fresh;
}

void SocketTickets::void_all() {
  std::scoped_lock lock(mutex_);
  expiry_.clear();
}

}  // namespace korvane::server

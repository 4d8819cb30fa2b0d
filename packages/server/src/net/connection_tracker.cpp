#include "net/connection_tracker.hpp"

namespace korvane::server::net {

void ConnectionTracker::prune() {
  connections_.remove_if([](const auto& weak) { return weak.expired(); });
}

void ConnectionTracker::add(const std::shared_ptr<TrackedConnection>& connection) {
  std::scoped_lock lock(mutex_);
  prune();
  connections_.push_back(connection);
}

std::size_t ConnectionTracker::open_count() {
  std::scoped_lock lock(mutex_);
  prune();
  return connections_.size();
}

bool ConnectionTracker::shed_oldest_idle() {
  std::scoped_lock lock(mutex_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    auto connection = it->lock();
    if (connection && connection->shed_if_idle()) {
      connections_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace korvane::server::net

#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace korvane::server::net {

// One open connection (HTTP or WebSocket) as the tracker sees it.
class TrackedConnection {
 public:
  virtual ~TrackedConnection() = default;
  // Closes the connection when it is waiting for a request (nothing in progress) and says
  // whether it did. Safe from any thread.
  virtual bool shed_if_idle() = 0;
};

// Every open connection, oldest first, so the listener can keep the count under the cap by
// closing idle keep-alive connections before refusing anyone.
class ConnectionTracker {
 public:
  explicit ConnectionTracker(std::size_t capacity) : capacity_(capacity) {}

  void add(const std::shared_ptr<TrackedConnection>& connection);
  std::size_t open_count();
  std::size_t capacity() const { return capacity_; }
  // Closes the idle connection open the longest; false when every connection is busy.
  bool shed_oldest_idle();

 private:
  void prune();  // under the lock

  const std::size_t capacity_;
  std::mutex mutex_;
  std::list<std::weak_ptr<TrackedConnection>> connections_;
};

}  // namespace korvane::server::net

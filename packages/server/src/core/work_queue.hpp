#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane::server {

// Runs jobs in the order given on a few threads of its own, for work a network thread must
// not wait for (a request handler, an AI reply). At most `capacity` jobs wait; on destruction
// the waiting jobs are dropped and the running ones finish before the threads are joined.
// A job that throws is logged and dropped; the thread carries on.
class WorkQueue {
 public:
  explicit WorkQueue(std::size_t threads,
                     std::size_t capacity = std::numeric_limits<std::size_t>::max());
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // False (and the job is dropped) when `capacity` jobs are already waiting.
  bool post(std::function<void()> job);

 private:
  void run();

  std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korvane::server

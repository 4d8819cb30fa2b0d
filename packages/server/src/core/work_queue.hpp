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

// Runs jobs in the order given on up to `threads` threads of its own, for work a network
// thread must not wait for (a request handler, an AI reply). A thread is started when a job
// arrives and every thread started is busy, so a queue sized for the busiest hour costs a
// stack per thread only once that hour comes. At most `capacity` jobs wait; on destruction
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

  std::size_t max_threads_;
  std::size_t capacity_;
  std::mutex mutex_;  // guards everything below
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t waiting_threads_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace korvane::server

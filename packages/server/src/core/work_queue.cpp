#include "core/work_queue.hpp"

#include <algorithm>
#include <exception>
#include <system_error>

#include "core/log.hpp"

namespace korvane::server {

WorkQueue::WorkQueue(std::size_t threads, std::size_t capacity)
    : max_threads_(std::max<std::size_t>(threads, 1)), capacity_(capacity) {}

WorkQueue::~WorkQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool WorkQueue::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= capacity_) return false;
    jobs_.push_back(std::move(job));
    if (jobs_.size() > waiting_threads_ && threads_.size() < max_threads_) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error& error) {
        // The threads already there take the job in turn; with none, nothing ever would.
        log_info("could not start a worker thread: {}", error.what());
        if (threads_.empty()) {
          jobs_.pop_back();
          return false;
        }
      }
    }
  }
  wake_.notify_one();
  return true;
}

void WorkQueue::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ++waiting_threads_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --waiting_threads_;
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A job reports its own failures; one that throws must not take the thread down.
    try {
      job();
    } catch (const std::exception& error) {
      log_info("background job failed: {}", error.what());
    } catch (...) {
      log_info("background job failed");
    }
  }
}

}  // namespace korvane::server

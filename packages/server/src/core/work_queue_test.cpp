#include "core/work_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace korvane::server {
namespace {

std::size_t threads_of_this_process() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// Jobs that block until released, counting how many ran at once.
struct BlockingJobs {
  std::atomic<int> running = 0;
  std::atomic<int> most_running = 0;
  std::atomic<int> finished = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();

  std::function<void()> job() {
    return [this] {
      const int now = ++running;
      for (int seen = most_running; now > seen && !most_running.compare_exchange_weak(seen, now);) {
      }
      released.wait();
      --running;
      ++finished;
    };
  }
  void wait_for_running(int count) {
    for (int i = 0; i < 500 && running < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void wait_for_finished(int count) {
    for (int i = 0; i < 500 && finished < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

// No thread before the first job; each job that arrives while the others are busy gets one of
// its own, up to the limit; beyond it, jobs wait their turn and all of them run.
TEST(WorkQueueTest, StartsThreadsAsBusyJobsNeedThemUpToItsLimit) {
  const std::size_t before = threads_of_this_process();
  BlockingJobs jobs;
  {
    WorkQueue queue(3);
    EXPECT_EQ(threads_of_this_process(), before);

    for (int i = 0; i < 2; ++i) ASSERT_TRUE(queue.post(jobs.job()));
    jobs.wait_for_running(2);
    EXPECT_EQ(jobs.running, 2) << "a job waited although a thread was free to start";

    for (int i = 0; i < 4; ++i) ASSERT_TRUE(queue.post(jobs.job()));
    jobs.wait_for_running(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(jobs.most_running, 3);
    EXPECT_EQ(threads_of_this_process(), before + 3);

    jobs.release.set_value();
    jobs.wait_for_finished(6);
    EXPECT_EQ(jobs.finished, 6);
  }
  EXPECT_EQ(threads_of_this_process(), before);
}

TEST(WorkQueueTest, RefusesJobsBeyondItsBacklog) {
  BlockingJobs jobs;
  WorkQueue queue(1, 2);
  ASSERT_TRUE(queue.post(jobs.job()));
  jobs.wait_for_running(1);
  EXPECT_TRUE(queue.post(jobs.job()));
  EXPECT_TRUE(queue.post(jobs.job()));
  EXPECT_FALSE(queue.post(jobs.job())) << "a third job waited behind a backlog of two";
  jobs.release.set_value();
  jobs.wait_for_finished(3);
  EXPECT_EQ(jobs.finished, 3);
}

}  // namespace
}  // namespace korvane::server

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvane::server::testing {

// An OpenAI-compatible model-list endpoint on loopback: answers GET …/models with a fixed
// status and body, optionally after a delay (to trip the caller's time-out).
class FakeProvider {
 public:
  FakeProvider(int status, std::string body,
               std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  ~FakeProvider();
  FakeProvider(const FakeProvider&) = delete;
  FakeProvider& operator=(const FakeProvider&) = delete;

  std::uint16_t port() const { return port_; }
  // Base URL as the settings store it: http://127.0.0.1:<port>/v1
  std::string base_url() const;
  std::vector<std::string> request_lines() const;

 private:
  void serve();

  int status_;
  std::string body_;
  std::chrono::milliseconds delay_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> request_lines_;
  std::thread thread_;
};

}  // namespace korvane::server::testing

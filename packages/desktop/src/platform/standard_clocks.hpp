#pragma once

#include <chrono>
#include <thread>

#include "platform/system.hpp"

namespace korvane::desktop::platform {

// The clocks every backend takes from the C++ library.
class StandardClocks : public System {
 public:
  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::now();
  }

  void sleep_for(std::chrono::milliseconds duration) override {
    std::this_thread::sleep_for(duration);
  }

  std::int64_t unix_time_seconds() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace korvane::desktop::platform

#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "platform/system.hpp"
#include "stack/setup_token.hpp"
#include "startup/console.hpp"

namespace korvane::desktop {

// A local stack whose process is started but may not answer yet. The host launches the stack
// before it builds its window and waits for it once the window exists, so that the server
// starts while the web view does: start-up takes the longer of the two, not their sum.
class LaunchedStack {
 public:
  using Wait = std::move_only_function<Result<StartedStack>()>;
  explicit LaunchedStack(Wait wait) : wait_(std::move(wait)) {}

  // Waits until the stack answers; once.
  Result<StartedStack> wait() { return std::exchange(wait_, nullptr)(); }

 private:
  Wait wait_;
};

// A child started during start-up and not handed to the process manager yet. Start-up that
// ends before the child answers (its wait failed, or the window could not be built) stops it.
class StartupChild {
 public:
  StartupChild(std::unique_ptr<platform::ChildProcess> child, Console console)
      : child_(std::move(child)), console_(console) {}
  StartupChild(StartupChild&&) noexcept = default;
  StartupChild& operator=(StartupChild&&) = delete;
  ~StartupChild() { stop(); }

  platform::ChildProcess& operator*() const { return *child_; }
  std::unique_ptr<platform::ChildProcess> release() { return std::move(child_); }
  // Terminates and reaps the child unless it was released.
  void stop();

 private:
  std::unique_ptr<platform::ChildProcess> child_;
  Console console_;
};

}  // namespace korvane::desktop

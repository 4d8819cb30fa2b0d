#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "platform/system.hpp"
#include "startup/console.hpp"

namespace korvane::desktop {

// Holds the one long-running child the host started, so that it can be stopped when
// the application exits. Dropping a handle never ends its process.
class ProcessManager {
 public:
  explicit ProcessManager(Console console) : console_(console) {}
  ProcessManager(const ProcessManager&) = delete;
  ProcessManager& operator=(const ProcessManager&) = delete;

  // Takes ownership; a child tracked before is released and keeps running untracked.
  void track(std::unique_ptr<platform::ChildProcess> child);
  // Terminates and reaps the tracked child, if any, and leaves the slot empty.
  void stop();

 private:
  Console console_;
  std::mutex mutex_;
  std::unique_ptr<platform::ChildProcess> child_;
};

// Forcible termination followed by an unbounded wait. A process that is already gone is
// not an error; any other termination error is printed as "{failure_prefix}: {error}".
void terminate_and_reap(platform::ChildProcess& child, std::string_view failure_prefix,
                        const Console& console);

}  // namespace korvane::desktop

#include "startup/process_manager.hpp"

#include <string>
#include <system_error>
#include <utility>

namespace korvane::desktop {

void terminate_and_reap(platform::ChildProcess& child, std::string_view failure_prefix,
                        const Console& console) {
  if (auto killed = child.kill(); !killed && killed.error().kind != ErrorKind::invalid_input) {
    console.print_error(std::string(failure_prefix) + ": " + killed.error().message);
  }
  // The result does not matter: the only aim is that the process has ended.
  (void)child.wait();
}

void ProcessManager::track(std::unique_ptr<platform::ChildProcess> child) {
  std::unique_ptr<platform::ChildProcess> released;
  try {
    std::lock_guard lock(mutex_);
    released = std::exchange(child_, std::move(child));
  } catch (const std::system_error& error) {
    console_.print_error(std::string("Unable to track local stack process: ") + error.what());
  }
}

void ProcessManager::stop() {
  std::unique_ptr<platform::ChildProcess> child;
  try {
    std::lock_guard lock(mutex_);
    child = std::move(child_);
  } catch (const std::system_error& error) {
    console_.print_error(std::string("Unable to access local stack process handle: ") +
                         error.what());
    return;
  }
  if (child) terminate_and_reap(*child, "Failed to stop stack process", console_);
}

}  // namespace korvane::desktop

#include "stack/launched_stack.hpp"

#include "startup/process_manager.hpp"

namespace korvane::desktop {

void StartupChild::stop() {
  if (!child_) return;
  terminate_and_reap(*child_, "Failed to stop startup child process", console_);
  child_.reset();
}

}  // namespace korvane::desktop

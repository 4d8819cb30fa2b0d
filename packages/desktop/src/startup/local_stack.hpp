#pragma once

#include <filesystem>

#include "platform/system.hpp"
#include "stack/setup_token.hpp"
#include "startup/console.hpp"
#include "startup/process_manager.hpp"

namespace korvane::desktop {

struct LocalStackContext {
  platform::System& system;
  platform::Dialogs& window_dialogs;  // the framework's dialogs, now that the window exists
  ProcessManager& processes;
  Console console;
  std::filesystem::path build_source_dir;
};

// The setup hook: packaged mode when gen/runtime/manifest.json exists below the resource
// folder, development mode otherwise. A failure is reported (log, standard error, dialog)
// before it is returned.
Result<StartedStack> start_local_stack(const LocalStackContext& context,
                                       const Result<std::filesystem::path>& resource_dir);

}  // namespace korvane::desktop

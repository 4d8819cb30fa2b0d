#pragma once

#include <filesystem>

#include "platform/system.hpp"
#include "stack/launched_stack.hpp"
#include "stack/setup_token.hpp"
#include "startup/console.hpp"
#include "startup/process_manager.hpp"

namespace korvane::desktop {

struct LocalStackContext {
  platform::System& system;
  ProcessManager& processes;
  Console console;
  std::filesystem::path build_source_dir;
};

// Before the window is built: launches the stack of the detected mode, packaged when
// gen/runtime/manifest.json exists below the resource folder, development otherwise.
Result<LaunchedStack> launch_local_stack(const LocalStackContext& context,
                                         const Result<std::filesystem::path>& resource_dir);

// The setup hook, once the window exists: waits for the launched stack. A failure, the
// launch's too, is reported (log, standard error, the window's dialog) before it is returned.
Result<StartedStack> await_local_stack(Result<LaunchedStack> launched,
                                       const LocalStackContext& context,
                                       platform::Dialogs& window_dialogs);

}  // namespace korvane::desktop

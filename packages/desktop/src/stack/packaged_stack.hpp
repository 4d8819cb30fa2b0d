#pragma once

#include <filesystem>

#include "platform/system.hpp"
#include "stack/runtime_manifest.hpp"
#include "stack/setup_token.hpp"
#include "startup/console.hpp"
#include "startup/process_manager.hpp"

namespace korvane::desktop {

struct ResolvedRuntime {
  std::filesystem::path runtime_dir;
  std::filesystem::path server;
  std::filesystem::path script_runner;
  std::filesystem::path scraper_dir;
  std::optional<std::filesystem::path> script_runner_entrypoint;
};

// The variables set for the server on top of the host's inherited environment, in order.
// KOR_AUTH_SETUP_TOKEN is the operator's when set, else the host's window token if any.
platform::Environment packaged_server_overrides(const platform::System& system,
                                                const PackagedRuntimeManifest& manifest,
                                                const ResolvedRuntime& runtime,
                                                const std::optional<std::string>& window_token);

// Starts the server named by the manifest (unless its port already answers), waits for
// its port and hands it to the process manager.
Result<StartedStack> start_packaged_stack(platform::System& system, ProcessManager& processes,
                                          const Console& console,
                                          const std::filesystem::path& manifest_path);

}  // namespace korvane::desktop

#pragma once

#include <filesystem>

#include "platform/system.hpp"
#include "stack/launched_stack.hpp"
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

// Starts the server named by the manifest unless its port already answers. Waiting for the
// launched stack waits for the port and hands the server to the process manager; a server
// that ends first, or that is never waited for, is stopped.
Result<LaunchedStack> launch_packaged_stack(platform::System& system, ProcessManager& processes,
                                            const Console& console,
                                            const std::filesystem::path& manifest_path);

}  // namespace korvane::desktop

#include "stack/packaged_stack.hpp"

#include <string>

#include "stack/environment.hpp"
#include "stack/launched_stack.hpp"
#include "stack/service_ready.hpp"
#include "stack/setup_token.hpp"
#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

std::string join(const std::vector<std::string>& values, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) joined += separator;
    joined += values[i];
  }
  return joined;
}

bool entry_exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// Existence only, in the order the server needs them; the first missing one is reported.
Result<ResolvedRuntime> resolve_runtime(const PackagedRuntimeManifest& manifest,
                                        const std::filesystem::path& runtime_dir) {
  ResolvedRuntime runtime{
      .runtime_dir = runtime_dir,
      .server = resolve_runtime_path(runtime_dir, manifest.server_executable),
      .script_runner = resolve_runtime_path(runtime_dir, manifest.script_runner_executable),
      .scraper_dir = resolve_runtime_path(runtime_dir, manifest.scraper_dir),
      .script_runner_entrypoint = std::nullopt,
  };
  if (manifest.script_runner_entrypoint) {
    runtime.script_runner_entrypoint =
        resolve_runtime_path(runtime_dir, *manifest.script_runner_entrypoint);
  }
  if (!entry_exists(runtime.server)) {
    return fail("Bundled desktop server executable was not found at " +
                text::path_to_utf8(runtime.server));
  }
  if (!entry_exists(runtime.script_runner)) {
    return fail("Bundled desktop Bun script runner was not found at " +
                text::path_to_utf8(runtime.script_runner));
  }
  if (!entry_exists(runtime.scraper_dir)) {
    return fail("Bundled desktop scraper runtime was not found at " +
                text::path_to_utf8(runtime.scraper_dir));
  }
  return runtime;
}

std::string ready_line(const PackagedRuntimeManifest& manifest) {
  return "Korvane desktop host: bundled ui active, server on http://" + manifest.server_host + ":" +
         std::to_string(manifest.server_port);
}

Result<LaunchedStack> launch_server(platform::System& system, ProcessManager& processes,
                                    const Console& console, const PackagedRuntimeManifest& manifest,
                                    const std::filesystem::path& runtime_dir) {
  console.print("Starting packaged desktop server from " + text::path_to_utf8(runtime_dir));
  auto runtime = resolve_runtime(manifest, runtime_dir);
  if (!runtime) return std::unexpected(runtime.error());

  StartedStack started{.window_setup_token = make_window_setup_token(system)};
  platform::Environment environment = system.environment();
  for (auto& entry :
       packaged_server_overrides(system, manifest, *runtime, started.window_setup_token)) {
    environment.push_back(std::move(entry));
  }
  auto child = system.spawn(platform::SpawnRequest{
      .program = runtime->server,
      .args = {},
      .working_dir = runtime->runtime_dir,
      .environment = std::move(environment),
      .null_stdin = true,
      .hide_console_window = true,
  });
  if (!child) return std::unexpected(child.error());

  return LaunchedStack(
      [&system, &processes, console, manifest, started = std::move(started),
       server = StartupChild(std::move(*child), console)]() mutable -> Result<StartedStack> {
        if (auto ready =
                wait_for_child_service(system, manifest.server_host, manifest.server_port, *server);
            !ready) {
          server.stop();
          return std::unexpected(ready.error());
        }
        processes.track(server.release());
        console.print(ready_line(manifest));
        return std::move(started);
      });
}

}  // namespace

platform::Environment packaged_server_overrides(const platform::System& system,
                                                const PackagedRuntimeManifest& manifest,
                                                const ResolvedRuntime& runtime,
                                                const std::optional<std::string>& window_token) {
  platform::Environment overrides{
      {"PORT", std::to_string(manifest.server_port)},
      {"HOST", manifest.server_host},
      {"NODE_ENV", "production"},
      {"KOR_SCRIPT_RUNNER_PATH", text::path_to_utf8(runtime.script_runner)},
      {"KOR_SCRAPER_DIR", text::path_to_utf8(runtime.scraper_dir)},
      {"CORS_ORIGINS", join(manifest.cors_origins, ",")},
  };
  pass_through(system, overrides, "KOR_DISABLE_AUTH");
  add_setup_token(system, overrides, window_token);
  if (runtime.script_runner_entrypoint) {
    overrides.emplace_back("KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH",
                           text::path_to_utf8(*runtime.script_runner_entrypoint));
  }
  return overrides;
}

Result<LaunchedStack> launch_packaged_stack(platform::System& system, ProcessManager& processes,
                                            const Console& console,
                                            const std::filesystem::path& manifest_path) {
  auto manifest = read_runtime_manifest(system, manifest_path);
  if (!manifest) return std::unexpected(manifest.error());
  if (!manifest_path.has_parent_path()) {
    return fail("Desktop runtime manifest path did not contain a parent directory.");
  }
  const auto runtime_dir = manifest_path.parent_path();

  if (!is_service_reachable(system, manifest->server_host, manifest->server_port)) {
    return launch_server(system, processes, console, *manifest, runtime_dir);
  }
  // Someone else's server (an earlier run, another copy) is used but never stopped.
  return LaunchedStack([&system, console,
                        manifest = std::move(*manifest)]() -> Result<StartedStack> {
    if (auto ready = wait_for_service(system, manifest.server_host, manifest.server_port); !ready) {
      return std::unexpected(ready.error());
    }
    console.print(ready_line(manifest));
    return StartedStack{};
  });
}

}  // namespace korvane::desktop

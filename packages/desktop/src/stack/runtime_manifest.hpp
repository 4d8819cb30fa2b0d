#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.hpp"

namespace korvane::desktop {

// gen/runtime/manifest.json: what the packaged runtime folder holds. Paths are
// relative to the folder that contains the manifest.
struct PackagedRuntimeManifest {
  std::string server_executable;
  std::string script_runner_executable;
  std::optional<std::string> script_runner_entrypoint;
  std::optional<std::string> webview_bootstrapper_executable;
  std::string scraper_dir;
  std::string server_host;
  std::uint16_t server_port = 0;
  std::vector<std::string> cors_origins;
};

// The reader's own error (without the "Unable to parse…" prefix) on failure. Unknown
// keys are ignored; duplicates, wrong types and missing required keys are not.
Result<PackagedRuntimeManifest> parse_runtime_manifest(std::string_view text);

// Reads and parses the file: a read error, text that is not UTF-8, or
// "Unable to parse desktop runtime manifest: {reader error}".
Result<PackagedRuntimeManifest> read_runtime_manifest(const platform::System& system,
                                                      const std::filesystem::path& path);

// A relative value is taken below the runtime folder; an absolute one stands for itself.
std::filesystem::path resolve_runtime_path(const std::filesystem::path& runtime_dir,
                                           std::string_view value);

}  // namespace korvane::desktop

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/system.hpp"
#include "stack/launched_stack.hpp"
#include "stack/setup_token.hpp"
#include "startup/console.hpp"
#include "startup/process_manager.hpp"

namespace korvane::desktop {

// A folder holding a `package.json` entry and a `packages` folder.
bool is_workspace_root(const std::filesystem::path& folder);

// KOR_WORKSPACE_ROOT (unchecked), else the nearest workspace root at or above the
// source folder the host was built from, else the current directory if it is one.
Result<std::filesystem::path> find_workspace_root(const platform::System& system,
                                                  const std::filesystem::path& build_source_dir);

// An optional "+" and decimal digits up to 65535; anything else is nothing.
std::optional<std::uint16_t> parse_port(std::string_view text);

// The port in the variable, or `fallback` when it is unset or not a port.
std::uint16_t read_port_env(const platform::System& system, std::string_view name,
                            std::uint16_t fallback);

// Runs the checkout's bootstrap command (unless both ports already answer) and hands it to
// the process manager; waiting for the launched stack waits for the server port and the
// client development port.
Result<LaunchedStack> launch_dev_stack(platform::System& system, ProcessManager& processes,
                                       const Console& console,
                                       const std::filesystem::path& build_source_dir);

}  // namespace korvane::desktop

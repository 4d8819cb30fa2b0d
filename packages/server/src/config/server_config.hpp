#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/status.hpp"

namespace korvane::server {

// Everything the process reads from its environment, checked once at start.
struct ServerConfig {
  std::string host = "127.0.0.1";
  std::uint16_t port = 3000;  // 0 asks the system for a free port (tests)
  std::string node_env = "production";
  std::vector<std::string> cors_origins;
  bool auth_disabled = false;
  std::optional<std::string> setup_token;  // KOR_AUTH_SETUP_TOKEN
  std::filesystem::path runner_path;       // korvane-runner
  std::optional<std::filesystem::path> runner_entrypoint;
  std::optional<std::filesystem::path> scraper_dir;     // KOR_SCRAPER_DIR
  std::filesystem::path browser_path = "/usr/bin/chromium";  // KOR_BROWSER_PATH
  std::optional<std::filesystem::path> smtp_ca_file;  // KOR_SMTP_CA_FILE: a private mail CA
  std::filesystem::path data_dir;
  int provider_timeout_ms = 8000;  // time-out of one AI provider check
};

// A setup token mints the workspace's key, so it must be too long to guess.
inline constexpr std::size_t min_setup_token_length = 32;

inline const char* const default_cors_origins =
    "korvane://localhost,http://127.0.0.1:3001,http://localhost:3001";

// Looks a variable up; empty when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// Reads the configuration. `executable_dir` is where the default runner is looked for.
// Fails with one sentence naming the variable and the bad value.
Result<ServerConfig> load_server_config(const EnvironmentLookup& environment,
                                        const std::filesystem::path& executable_dir);

// "scheme://host[:port]" in lower case without a trailing slash, or nothing when the text is
// not an origin.
std::optional<std::string> normalize_origin(std::string_view text);

}  // namespace korvane::server

#include "stack/dev_stack.hpp"

#include <charconv>
#include <string>

#include "stack/environment.hpp"
#include "stack/service_ready.hpp"
#include "stack/setup_token.hpp"
#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

constexpr std::uint16_t kDefaultServerPort = 3000;
constexpr std::uint16_t kDefaultClientPort = 3001;

struct StackAddress {
  std::string host;
  std::uint16_t port;
  std::uint16_t client_port;
};

bool stack_is_running(platform::System& system, const StackAddress& address) {
  return is_service_reachable(system, address.host, address.port) &&
         is_service_reachable(system, address.host, address.client_port);
}

Result<StartedStack> launch_bootstrap(platform::System& system, ProcessManager& processes,
                                      const Console& console, const std::filesystem::path& root,
                                      const StackAddress& address) {
  console.print("Starting local stack from " + text::path_to_utf8(root));
  StartedStack started{.window_setup_token = make_window_setup_token(system)};
  platform::Environment environment = system.environment();
  environment.emplace_back("PORT", std::to_string(address.port));
  environment.emplace_back("HOST", address.host);
  pass_through(system, environment, "KOR_DISABLE_AUTH");
  add_setup_token(system, environment, started.window_setup_token);

  // One program name, never split into words: "bun x" names a program that does not exist.
  auto child = system.spawn(platform::SpawnRequest{
      .program = text::path_from_utf8(system.env("KOR_STACK_BOOTSTRAP_COMMAND").value_or("bun")),
      .args = {"run", "dev"},
      .working_dir = root,
      .environment = std::move(environment),
      .null_stdin = true,
      .hide_console_window = false,
  });
  if (!child) return std::unexpected(child.error());
  processes.track(std::move(*child));
  return started;
}

}  // namespace

bool is_workspace_root(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::exists(folder / "package.json", error) &&
         std::filesystem::is_directory(folder / "packages", error);
}

Result<std::filesystem::path> find_workspace_root(const platform::System& system,
                                                  const std::filesystem::path& build_source_dir) {
  if (auto root = system.env("KOR_WORKSPACE_ROOT")) return text::path_from_utf8(*root);

  for (auto folder = build_source_dir;; folder = folder.parent_path()) {
    if (is_workspace_root(folder)) return folder;
    if (!folder.has_relative_path()) break;  // reached the root of the file system
  }

  auto current = system.current_dir();
  if (!current) return std::unexpected(current.error());
  if (is_workspace_root(*current)) return *current;
  return fail(
      "Could not locate repository workspace root. Set KOR_WORKSPACE_ROOT to your checkout "
      "path.");
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint16_t port = 0;
  const auto end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, port);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return port;
}

std::uint16_t read_port_env(const platform::System& system, std::string_view name,
                            std::uint16_t fallback) {
  const auto value = system.env(name);
  if (!value) return fallback;
  return parse_port(*value).value_or(fallback);
}

Result<LaunchedStack> launch_dev_stack(platform::System& system, ProcessManager& processes,
                                       const Console& console,
                                       const std::filesystem::path& build_source_dir) {
  auto root = find_workspace_root(system, build_source_dir);
  if (!root) return std::unexpected(root.error());
  const StackAddress address{
      .host = system.env("KOR_STACK_HOST").value_or("127.0.0.1"),
      .port = read_port_env(system, "PORT", kDefaultServerPort),
      .client_port = read_port_env(system, "CLIENT_PORT", kDefaultClientPort),
  };

  StartedStack started;
  if (!stack_is_running(system, address)) {
    auto launched = launch_bootstrap(system, processes, console, *root, address);
    if (!launched) return std::unexpected(launched.error());
    started = std::move(*launched);
  }
  return LaunchedStack(
      [&system, console, address, started = std::move(started)]() mutable -> Result<StartedStack> {
        if (auto ready = wait_for_service(system, address.host, address.port); !ready) {
          return std::unexpected(ready.error());
        }
        if (auto ready = wait_for_service(system, address.host, address.client_port); !ready) {
          return std::unexpected(ready.error());
        }
        console.print("Korvane desktop host: server on http://" + address.host + ":" +
                      std::to_string(address.port) + ", ui on http://" + address.host + ":" +
                      std::to_string(address.client_port));
        return std::move(started);
      });
}

}  // namespace korvane::desktop

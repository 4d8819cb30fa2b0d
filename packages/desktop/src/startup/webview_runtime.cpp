#include "startup/webview_runtime.hpp"

#include <array>
#include <vector>

#include "stack/runtime_manifest.hpp"
#include "text/utf8.hpp"

namespace korvane::desktop {
namespace {

constexpr std::string_view kClientKey = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr std::array<std::string_view, 3> kRegistryKeys{
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\",
    "HKLM\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\",
    "HKCU\\SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\",
};

constexpr std::string_view kMissingRuntime =
    "Microsoft Edge WebView2 Runtime is required to start Korvane. Use the Korvane setup "
    "installer or place the bundled WebView2 bootstrapper under gen\\runtime\\bin next to the "
    "portable executable.";

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_space(text[at])) ++at;
    const std::size_t start = at;
    while (at < text.size() && !is_space(text[at])) ++at;
    if (at > start) parts.push_back(text.substr(start, at - start));
  }
  return parts;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (last) break;
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> query_registry_version(platform::System& system, std::string_view key) {
  auto run =
      system.run_captured("reg", {"query", std::string(key) + std::string(kClientKey), "/v", "pv"});
  if (!run || run->status.by_signal || run->status.code != 0) return std::nullopt;
  return find_registry_version(text::decode_utf8_lossy(run->standard_output));
}

Result<std::filesystem::path> bootstrapper_path(platform::System& system) {
  auto executable = system.executable_path();
  if (!executable) return std::unexpected(executable.error());
  if (!executable->has_parent_path()) {
    return fail("Current executable path did not contain a parent directory.");
  }
  const auto manifest_path = executable->parent_path() / "gen" / "runtime" / "manifest.json";
  std::error_code error;
  if (!std::filesystem::exists(manifest_path, error)) return fail(std::string(kMissingRuntime));
  auto manifest = read_runtime_manifest(system, manifest_path);
  if (!manifest) return std::unexpected(manifest.error());
  if (!manifest->webview_bootstrapper_executable) return fail(std::string(kMissingRuntime));
  auto installer =
      resolve_runtime_path(manifest_path.parent_path(), *manifest->webview_bootstrapper_executable);
  if (!std::filesystem::exists(installer, error)) return fail(std::string(kMissingRuntime));
  return installer;
}

}  // namespace

std::optional<std::string> find_registry_version(std::string_view reg_output) {
  for (const auto line : split_lines(reg_output)) {
    const std::string_view trimmed = trim(line);
    if (!trimmed.starts_with("pv")) continue;
    const auto parts = split_whitespace(trimmed);
    if (parts.size() <= 2) continue;
    std::string version;
    for (std::size_t i = 2; i < parts.size(); ++i) {
      if (i > 2) version += ' ';
      version += parts[i];
    }
    return version;
  }
  return std::nullopt;
}

bool is_webview_runtime_installed(platform::System& system) {
  for (const auto key : kRegistryKeys) {
    if (query_registry_version(system, key)) return true;
  }
  return false;
}

Status ensure_webview_runtime(platform::System& system) {
  if (system.webview_runtime_linked() || is_webview_runtime_installed(system)) return {};

  auto installer = bootstrapper_path(system);
  if (!installer) return std::unexpected(installer.error());

  const auto answer = system.show(platform::DialogRequest{
      .title = "Install WebView2 Runtime",
      .text = "Korvane requires Microsoft Edge WebView2 Runtime to open the desktop app.\n\n"
              "Select Yes to run the bundled installer now.\n\nInstaller: " +
              text::path_to_utf8(*installer),
      .icon = platform::MessageIcon::warning,
      .buttons = platform::MessageButtons::yes_no,
  });
  if (answer != platform::MessageAnswer::yes) {
    return fail("Microsoft Edge WebView2 Runtime installation was declined.");
  }

  auto child = system.spawn(
      platform::SpawnRequest{.program = *installer, .args = {"/install"}, .null_stdin = false});
  if (!child) return std::unexpected(child.error());
  auto status = (*child)->wait();
  if (!status) return std::unexpected(status.error());
  if (status->code != 0 || status->by_signal) {
    return fail("Microsoft Edge WebView2 Runtime installer exited with status code " +
                std::to_string(status->code));
  }
  if (!is_webview_runtime_installed(system)) {
    return fail(
        "Microsoft Edge WebView2 Runtime is still unavailable after the bundled installer "
        "completed.");
  }
  return {};
}

}  // namespace korvane::desktop

#include "app/renderer_choice.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvane::desktop::app {
namespace {

constexpr std::string_view kRendererSetting = "WEBKIT_DISABLE_DMABUF_RENDERER";

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: "1", "true", "yes" and "y" switch it on.
bool switched_on(std::string_view value) {
  constexpr std::array kOn{"1", "true", "yes", "y"};
  return std::ranges::any_of(kOn,
                             [&](std::string_view on) { return equals_ignoring_case(value, on); });
}

bool software_driver(std::string_view driver) {
  constexpr std::array kSoftware{"llvmpipe", "softpipe", "swrast", "lavapipe"};
  return std::ranges::any_of(
      kSoftware, [&](std::string_view name) { return equals_ignoring_case(driver, name); });
}

std::optional<std::string_view> env(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

bool render_node_usable() {
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error)) {
    const auto path = entry->path();
    if (path.filename().string().starts_with("renderD") &&
        ::access(path.c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool gpu_rendering_available(const GraphicsProbe& probe) {
  if (!probe.render_node_usable) return false;
  if (probe.libgl_always_software && switched_on(*probe.libgl_always_software)) return false;
  return !(probe.gallium_driver && software_driver(*probe.gallium_driver));
}

GraphicsProbe probe_graphics() {
  return {.render_node_usable = render_node_usable(),
          .libgl_always_software = env("LIBGL_ALWAYS_SOFTWARE"),
          .gallium_driver = env("GALLIUM_DRIVER")};
}

void choose_renderer() {
  if (env(kRendererSetting)) return;
  // Set before WebKit starts its web process, which inherits it.
  if (!gpu_rendering_available(probe_graphics())) {
    ::setenv(std::string(kRendererSetting).c_str(), "1", 0);
  }
}

}  // namespace korvane::desktop::app

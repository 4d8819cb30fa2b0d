#include "app/renderer_choice.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "text/ascii.hpp"

namespace korvane::desktop::app {
namespace {

using text::equals_ignoring_case;

constexpr std::string_view kRendererSetting = "WEBKIT_DISABLE_DMABUF_RENDERER";

// Equal to one of `names`, whatever the case of its letters.
bool is_one_of(std::string_view value, std::initializer_list<std::string_view> names) {
  return std::ranges::any_of(
      names, [&](std::string_view name) { return equals_ignoring_case(value, name); });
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
  // Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: "1", "true", "yes" and "y" switch it on.
  if (probe.libgl_always_software &&
      is_one_of(*probe.libgl_always_software, {"1", "true", "yes", "y"})) {
    return false;
  }
  return !(probe.gallium_driver &&
           is_one_of(*probe.gallium_driver, {"llvmpipe", "softpipe", "swrast", "lavapipe"}));
}

void choose_renderer(const platform::System& system) {
  if (system.env(kRendererSetting)) return;
  const GraphicsProbe probe{.render_node_usable = render_node_usable(),
                            .libgl_always_software = system.env("LIBGL_ALWAYS_SOFTWARE"),
                            .gallium_driver = system.env("GALLIUM_DRIVER")};
  // Set before WebKit starts its web process, which inherits it.
  if (!gpu_rendering_available(probe)) ::setenv(std::string(kRendererSetting).c_str(), "1", 0);
}

}  // namespace korvane::desktop::app

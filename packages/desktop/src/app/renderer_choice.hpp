#pragma once

// Which of WebKitGTK's renderers the web view uses. Its default (DMA-BUF) renderer pays off
// with a GPU; where the machine has none to offer, the plain shared-memory renderer draws
// the same pages for about a third less memory.

#include <optional>
#include <string>

#include "platform/system.hpp"

namespace korvane::desktop::app {

// What the machine says about GPU rendering.
struct GraphicsProbe {
  bool render_node_usable = false;                   // a /dev/dri/renderD* node this user may open
  std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
  std::optional<std::string> gallium_driver;         // GALLIUM_DRIVER
};

// Whether the web view would gain from GPU rendering here: a render node, and GL not forced
// onto one of Mesa's software drivers.
bool gpu_rendering_available(const GraphicsProbe& probe);

// Before WebKit starts: the plain renderer where there is no GPU rendering to gain, unless
// the user chose a renderer (WEBKIT_DISABLE_DMABUF_RENDERER set, to anything).
void choose_renderer(const platform::System& system);

}  // namespace korvane::desktop::app

#pragma once

#include <optional>
#include <string_view>

namespace korvane::desktop::shell {

// Whether the web view should use WebKit's plain renderer instead of the DMA-BUF one:
// only where there is no GPU rendering to gain (no DRI render node, or software GL
// forced through LIBGL_ALWAYS_SOFTWARE), because there it costs less memory. The user's
// own WEBKIT_DISABLE_DMABUF_RENDERER setting is never overridden by the caller.
bool prefer_plain_renderer(bool has_render_node,
                           std::optional<std::string_view> libgl_always_software);

}  // namespace korvane::desktop::shell

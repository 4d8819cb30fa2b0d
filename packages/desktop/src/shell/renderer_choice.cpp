#include "shell/renderer_choice.hpp"

namespace korvane::desktop::shell {

bool prefer_plain_renderer(bool has_render_node,
                           std::optional<std::string_view> libgl_always_software) {
  if (!has_render_node) return true;
  // Mesa reads any value but "0" and "false" as "on".
  return libgl_always_software && !libgl_always_software->empty() &&
         *libgl_always_software != "0" && *libgl_always_software != "false";
}

}  // namespace korvane::desktop::shell

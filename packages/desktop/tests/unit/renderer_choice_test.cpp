#include "shell/renderer_choice.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop::shell {
namespace {

TEST(RendererChoice, ThePlainRendererOnlyWhereNoGpuRenders) {
  const struct {
    bool render_node;
    std::optional<std::string_view> software;
    bool plain;
  } cases[] = {
      {false, std::nullopt, true}, {false, "0", true},   {true, std::nullopt, false},
      {true, "1", true},           {true, "true", true}, {true, "0", false},
      {true, "false", false},      {true, "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prefer_plain_renderer(c.render_node, c.software), c.plain)
        << "render node " << c.render_node << ", LIBGL_ALWAYS_SOFTWARE "
        << c.software.value_or("<unset>");
  }
}

}  // namespace
}  // namespace korvane::desktop::shell

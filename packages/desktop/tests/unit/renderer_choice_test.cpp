#include "app/renderer_choice.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop::app {
namespace {

struct Case {
  const char* name;
  GraphicsProbe probe;
  bool gpu;
};

TEST(RendererChoice, GpuRenderingNeedsARenderNodeAndHardwareGl) {
  const Case cases[] = {
      {"no render node (a virtual display, a container)",
       {false, std::nullopt, std::nullopt},
       false},
      {"render node", {true, std::nullopt, std::nullopt}, true},
      {"GL forced to software", {true, "1", std::nullopt}, false},
      {"software switch spelled true", {true, "TRUE", std::nullopt}, false},
      {"software switch off", {true, "0", std::nullopt}, true},
      {"llvmpipe driver", {true, std::nullopt, "llvmpipe"}, false},
      {"hardware Gallium driver", {true, std::nullopt, "radeonsi"}, true},
      {"software GL without a node", {false, "1", "llvmpipe"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gpu_rendering_available(c.probe), c.gpu) << c.name;
  }
}

}  // namespace
}  // namespace korvane::desktop::app

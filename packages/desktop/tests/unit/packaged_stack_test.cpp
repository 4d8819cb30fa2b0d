#include "stack/packaged_stack.hpp"

#include <gtest/gtest.h>

#include "fakes/fake_system.hpp"

namespace korvane::desktop {
namespace {

using Entries = platform::Environment;

PackagedRuntimeManifest manifest_with(std::vector<std::string> origins) {
  PackagedRuntimeManifest manifest;
  manifest.server_host = "127.0.0.1";
  manifest.server_port = 3000;
  manifest.cors_origins = std::move(origins);
  return manifest;
}

const ResolvedRuntime kRuntime{
    .runtime_dir = "/opt/k/gen/runtime",
    .server = "/opt/k/gen/runtime/bin/korvane-server",
    .script_runner = "/opt/k/gen/runtime/bin/korvane-runner",
    .scraper_dir = "/opt/k/gen/runtime/scrapers",
    .script_runner_entrypoint = std::nullopt,
};

TEST(PackagedServerEnvironment, TheTableInOrder) {
  testing::FakeSystem system;
  system.variables["KOR_DISABLE_AUTH"] = "1";
  system.variables["KOR_AUTH_SETUP_TOKEN"] = "token-from-host";
  ResolvedRuntime runtime = kRuntime;
  runtime.script_runner_entrypoint = "/opt/k/gen/runtime/runner/main.js";
  EXPECT_EQ(packaged_server_overrides(system, manifest_with({"a", "b"}), runtime, "window-token"),
            (Entries{
                {"PORT", "3000"},
                {"HOST", "127.0.0.1"},
                {"NODE_ENV", "production"},
                {"KOR_SCRIPT_RUNNER_PATH", "/opt/k/gen/runtime/bin/korvane-runner"},
                {"KOR_SCRAPER_DIR", "/opt/k/gen/runtime/scrapers"},
                {"CORS_ORIGINS", "a,b"},
                {"KOR_DISABLE_AUTH", "1"},
                {"KOR_AUTH_SETUP_TOKEN", "token-from-host"},
                {"KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH", "/opt/k/gen/runtime/runner/main.js"},
            }));
}

TEST(PackagedServerEnvironment, OptionalEntriesAreLeftToTheInheritedEnvironment) {
  testing::FakeSystem system;
  const auto overrides =
      packaged_server_overrides(system, manifest_with({}), kRuntime, std::nullopt);
  ASSERT_EQ(overrides.size(), 6u);
  EXPECT_EQ(overrides[5], (std::pair<std::string, std::string>{"CORS_ORIGINS", ""}));
}

TEST(PackagedServerEnvironment, TheHostsWindowTokenStandsInWhenTheOperatorSetNone) {
  testing::FakeSystem system;
  const auto overrides =
      packaged_server_overrides(system, manifest_with({}), kRuntime, "window-token");
  ASSERT_EQ(overrides.size(), 7u);
  EXPECT_EQ(overrides[6],
            (std::pair<std::string, std::string>{"KOR_AUTH_SETUP_TOKEN", "window-token"}));
}

}  // namespace
}  // namespace korvane::desktop

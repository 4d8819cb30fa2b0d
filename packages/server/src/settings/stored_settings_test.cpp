#include "settings/stored_settings.hpp"

#include <gtest/gtest.h>

#include "ai/json_probe.hpp"
#include "settings/provider_check.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

// What the provider test keeps under providerDiagnostics, built by the code that writes it,
// so a field added there without the reader knowing it shows up here.
json diagnostics_as_the_provider_test_stores_them() {
  ProviderCheckResult check{.valid = true,
                            .provider = "local",
                            .code = "healthy",
                            .message = "2 models available",
                            .available_models = {"llama3.2", "qwen2.5"},
                            .selected_model = "llama3.2",
                            .endpoint = "http://127.0.0.1:11434/v1/models"};
  auto diagnostic = check.diagnostic("2026-12-16T01:00:00.000Z");
  diagnostic["jsonProbe"] =
      JsonProbeResult{.outcome = "wrapped", .model = "llama3.2", .message = "fenced"}.to_json();
  return {{"local", diagnostic}};
}

TEST(StoredSettingsTest, KeepsWhatTheServerItselfStores) {
  const json stored{{"theme", "business"},
                    {"providerDiagnostics", diagnostics_as_the_provider_test_stores_them()}};
  auto checked = validate_stored_settings(stored);
  ASSERT_TRUE(checked.has_value()) << checked.error().message();
  EXPECT_EQ(*checked, stored);
  EXPECT_EQ(readable_settings(stored), stored);
}

TEST(StoredSettingsTest, RefusesAJsonProbeOfTheWrongShape) {
  const struct {
    json probe;
    const char* message_part;
  } cases[] = {
      {"passed", "jsonProbe must be an object"},
      {{{"passed", "yes"}}, "providerDiagnostics.local.jsonProbe.passed"},
      {{{"outcome", 3}}, "providerDiagnostics.local.jsonProbe.outcome"},
      {{{"verdict", "ok"}}, "verdict"},
  };
  for (const auto& c : cases) {
    auto diagnostics = diagnostics_as_the_provider_test_stores_them();
    diagnostics["local"]["jsonProbe"] = c.probe;
    auto checked = validate_stored_settings({{"providerDiagnostics", diagnostics}});
    ASSERT_FALSE(checked.has_value()) << c.probe.dump();
    EXPECT_NE(checked.error().message().find(c.message_part), std::string::npos)
        << checked.error().message();
  }
}

}  // namespace
}  // namespace korvane::server

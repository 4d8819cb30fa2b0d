#include "settings/settings_patch.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

TEST(LocalEndpointTest, KeepsOnlyEndpointsOnThisComputer) {
  static const struct {
    const char* input;
    const char* expected;  // "" = nothing, null = refused
  } cases[] = {
      {"http://localhost:11434/", "http://localhost:11434/v1"},
      {"  http://127.0.0.1:11434// ", "http://localhost:11434/v1"},
      {"http://localhost:11434/v1/", "http://localhost:11434/v1"},
      {"https://127.0.0.1:8443/openai/v1", "https://127.0.0.1:8443/openai/v1"},
      {"http://[::1]:8080/v1", "http://[::1]:8080/v1"},
      {"HTTP://LOCALHOST:1234/v1", "HTTP://LOCALHOST:1234/v1"},
      {"http://localhost/v1", "http://localhost/v1"},
      {"   ", ""},
      {"", ""},
      {"http://192.168.0.2:11434/v1", nullptr},
      {"http://localhost.evil.example/v1", nullptr},
      {"http://user:pw@localhost:11434/v1", nullptr},
      {"ftp://localhost/v1", nullptr},
      {"localhost:11434", nullptr},
      {"http://localhost:0/v1", nullptr},
      {"http://localhost:99999/v1", nullptr},
      {"http://localhost:/v1", nullptr},
      {"http://[::1/v1", nullptr},
  };
  for (const auto& c : cases) {
    const auto result = normalize_local_endpoint(c.input);
    if (c.expected == nullptr) {
      EXPECT_FALSE(result.has_value()) << c.input;
      continue;
    }
    ASSERT_TRUE(result.has_value()) << c.input;
    EXPECT_EQ(result->value_or(""), c.expected) << c.input;
  }
}

TEST(SettingsPatchTest, SplitsCredentialsFromPlainMembers) {
  const auto patch = validate_settings_update(
      {{"theme", "business"}, {"geminiApiKey", " AIza-key "}, {"preferredModel", "  "}});
  ASSERT_TRUE(patch.has_value());
  EXPECT_EQ(patch->record, (nlohmann::json{{"theme", "business"}, {"preferredModel", nullptr}}));
  EXPECT_EQ(patch->secrets.at("geminiApiKey"), "AIza-key");
}

}  // namespace
}  // namespace korvane::server

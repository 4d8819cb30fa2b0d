#include "settings/brand_settings.hpp"

#include <gtest/gtest.h>

namespace korvane::server {
namespace {

using nlohmann::json;

TEST(BrandSettingsTest, ThemeTokenValuesFollowTheirKind) {
  static const struct {
    const char* token;
    const char* value;
    bool valid;
  } cases[] = {
      {"primary", "oklch(62% 0.19 255)", true},
      {"primary", "oklch(62.5% 0.19 255.5 / 0.5)", true},
      {"primary", "oklch(62% 0.19 255/50%)", true},
      {"primary", "oklch(62% 0.19 255 / .5)", true},
      {"primary", "#3366ff", false},
      {"primary", "oklch(62 0.19 255)", false},
      {"primary", " oklch(62% 0.19 255)", false},
      {"primary", "oklch(62% 0.19 255) ", false},
      {"primary", "oklch(62% -0.19 255)", false},
      {"radiusBox", "0.5rem", true},
      {"border", "1px", true},
      {"border", "1em", false},
      {"border", "px", false},
      {"noise", "0", true},
      {"depth", "1", true},
      {"depth", "2", false},
      {"unknown", "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_theme_token_value(c.token, c.value), c.valid) << c.token << " " << c.value;
  }
}

json full_theme() {
  json theme = json::object();
  for (auto token : theme_colour_tokens) theme[std::string(token)] = "oklch(50% 0.1 200)";
  for (auto token : theme_size_tokens) theme[std::string(token)] = "0.5rem";
  for (auto token : theme_switch_tokens) theme[std::string(token)] = "1";
  return theme;
}

json brand() {
  return {{"name", "  Lantern  "},
          {"typography", {{"fontStylesheetUrl", ""}, {"bodyFontFamily", "Inter, sans-serif"}}},
          {"lightTheme", full_theme()},
          {"darkTheme", full_theme()},
          {"content",
           {{"tagline", "Ship it"},
            {"defaultTitle", "Lantern"},
            {"defaultDescription", "A workspace"},
            {"contentOverrides", {{" nav.jobs ", " Gigs "}}}}}};
}

TEST(BrandSettingsTest, AcceptsAWholeRecordWithTextsTrimmed) {
  auto checked = validate_brand_settings(brand());
  ASSERT_TRUE(checked) << checked.error().message();
  EXPECT_EQ((*checked)["name"], "Lantern");
  EXPECT_EQ((*checked)["typography"]["fontStylesheetUrl"], "");
  EXPECT_EQ((*checked)["content"]["contentOverrides"], (json{{"nav.jobs", "Gigs"}}));
  EXPECT_EQ((*checked)["lightTheme"], full_theme());
}

TEST(BrandSettingsTest, RefusesWrongPartsNamingThem) {
  static const struct {
    const char* pointer;  // member replaced (or removed when value is null)
    json value;
    const char* message;
  } cases[] = {
      {"/lightTheme/primary", "#3366ff", "brandSettings.lightTheme.primary must be an oklch() colour"},
      {"/darkTheme/noise", nullptr, "brandSettings.darkTheme.noise is required"},
      {"/darkTheme/glow", "1", "glow"},
      {"/content/tagline", "   ", "brandSettings.content.tagline is required"},
      {"/content/defaultTitle", std::string(201, 'x'), "brandSettings.content.defaultTitle"},
      {"/content/contentOverrides", json{{"nav.jobs", 3}}, "contentOverrides.nav.jobs"},
      {"/content/contentOverrides", json{{"  ", "x"}}, "keys must have 1 to 200 characters"},
      {"/content/contentOverrides", json::array(), "contentOverrides must be an object"},
      {"/logoPath", 7, "brandSettings.logoPath"},
      {"/slogan", "x", "slogan"},
  };
  for (const auto& c : cases) {
    json value = brand();
    const json::json_pointer pointer(c.pointer);
    if (c.value.is_null()) {
      value[pointer.parent_pointer()].erase(pointer.back());
    } else {
      value[pointer] = c.value;
    }
    auto checked = validate_brand_settings(value);
    ASSERT_FALSE(checked) << c.pointer;
    EXPECT_NE(checked.error().message().find(c.message), std::string::npos)
        << c.pointer << ": " << checked.error().message();
  }
}

}  // namespace
}  // namespace korvane::server

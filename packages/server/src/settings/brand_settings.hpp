#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/status.hpp"

namespace korvane::server {

// The members of a theme token record: every one is required.
inline constexpr std::array<std::string_view, 20> theme_colour_tokens{
    "base100",      "base200", "base300",        "baseContent", "primary",
    "primaryContent", "secondary", "secondaryContent", "accent", "accentContent",
    "neutral",      "neutralContent", "info",   "infoContent", "success",
    "successContent", "warning", "warningContent", "error",   "errorContent"};
inline constexpr std::array<std::string_view, 6> theme_size_tokens{
    "radiusSelector", "radiusField", "radiusBox", "sizeSelector", "sizeField", "border"};
inline constexpr std::array<std::string_view, 2> theme_switch_tokens{"depth", "noise"};

// Checks brandSettings as a settings update sends it: identity and typography texts, the
// light and dark theme token records (oklch colours, rem/px sizes, 0/1 switches) and the
// content record (tagline, default title and description, message overrides). Members are
// optional, but a theme or content record that is sent must be whole. Fails naming the first
// wrong field by its path; returns the record with its texts trimmed.
Result<nlohmann::json> validate_brand_settings(const nlohmann::json& value);

// One theme token value: "oklch(62% 0.19 255)", "0.5rem", "1"… by the token's kind.
bool is_theme_token_value(std::string_view token, std::string_view value);

}  // namespace korvane::server

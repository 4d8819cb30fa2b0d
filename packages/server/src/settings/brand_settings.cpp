#include "settings/brand_settings.hpp"

#include <algorithm>
#include <regex>

#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::size_t max_identity_text = 2000;
constexpr std::size_t max_token_text = 200;
constexpr std::size_t max_override_key = 200;
constexpr std::size_t max_override_text = 2000;
constexpr std::size_t max_overrides = 2000;

bool is_colour(std::string_view value) {
  // oklch(L% C H) with an optional alpha: "/ 0.5", "/ 50%" or "/ .5".
  static const std::regex colour(
      R"(oklch\(\d+(\.\d+)?%\s+\d+(\.\d+)?\s+\d+(\.\d+)?(\s*/\s*(\d+(\.\d+)?%?|\.\d+))?\))");
  return std::regex_match(value.begin(), value.end(), colour);
}

bool is_size(std::string_view value) {
  static const std::regex size(R"(\d+(\.\d+)?(rem|px))");
  return std::regex_match(value.begin(), value.end(), size);
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

Result<json> theme(const json& value, const std::string& path) {
  if (!value.is_object()) return fail(Status::invalid(path + " must be an object"));
  JsonFields fields(value, path);
  std::vector<std::string_view> keys(theme_colour_tokens.begin(), theme_colour_tokens.end());
  keys.insert(keys.end(), theme_size_tokens.begin(), theme_size_tokens.end());
  keys.insert(keys.end(), theme_switch_tokens.begin(), theme_switch_tokens.end());
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (auto key : keys) {
    auto text = fields.required_text(key, max_token_text);
    if (!text) return fail(text.error());
    if (!is_theme_token_value(key, *text)) {
      const char* rule = listed(theme_colour_tokens, key) ? "an oklch() colour"
                         : listed(theme_size_tokens, key) ? "a size in rem or px"
                                                          : "0 or 1";
      return fail(Status::invalid(fields.path(key) + " must be " + rule));
    }
    out[std::string(key)] = *text;
  }
  return out;
}

Result<json> overrides(const json& value, const std::string& path) {
  if (!value.is_object()) return fail(Status::invalid(path + " must be an object"));
  if (value.size() > max_overrides) return fail(Status::invalid(path + " has too many entries"));
  json out = json::object();
  for (const auto& [key, text] : value.items()) {
    const auto name = trim(key);
    if (name.empty() || utf8_length(name) > max_override_key) {
      return fail(Status::invalid(path + " keys must have 1 to 200 characters"));
    }
    if (!text.is_string() || utf8_length(trim(text.get<std::string>())) > max_override_text) {
      return fail(Status::invalid(path + "." + name + " must be text of at most 2000 characters"));
    }
    out[name] = trim(text.get<std::string>());
  }
  return out;
}

Result<json> content(const json& value) {
  const std::string path = "brandSettings.content";
  if (!value.is_object()) return fail(Status::invalid(path + " must be an object"));
  JsonFields fields(value, path);
  static constexpr std::array<std::string_view, 4> keys{"tagline", "defaultTitle",
                                                        "defaultDescription", "contentOverrides"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (const auto& [key, limit] : {std::pair<const char*, std::size_t>{"tagline", 200},
                                   {"defaultTitle", 200},
                                   {"defaultDescription", 2000}}) {
    auto text = fields.required_text(key, limit);
    if (!text) return fail(text.error());
    out[key] = *text;
  }
  const auto given = value.find("contentOverrides");
  auto checked = overrides(given == value.end() || given->is_null() ? json::object() : *given,
                           fields.path("contentOverrides"));
  if (!checked) return fail(checked.error());
  out["contentOverrides"] = std::move(*checked);
  return out;
}

Result<json> typography(const json& value) {
  const std::string path = "brandSettings.typography";
  if (!value.is_object()) return fail(Status::invalid(path + " must be an object"));
  JsonFields fields(value, path);
  static constexpr std::array<std::string_view, 4> keys{"fontStylesheetUrl", "displayFontFamily",
                                                        "bodyFontFamily", "monoFontFamily"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (auto key : keys) {
    auto text = fields.text(key, max_identity_text);
    if (!text) return fail(text.error());
    if (*text) out[std::string(key)] = trim(**text);
  }
  return out;
}

}  // namespace

bool is_theme_token_value(std::string_view token, std::string_view value) {
  if (listed(theme_colour_tokens, token)) return is_colour(value);
  if (listed(theme_size_tokens, token)) return is_size(value);
  if (listed(theme_switch_tokens, token)) return value == "0" || value == "1";
  return false;
}

Result<json> validate_brand_settings(const json& value) {
  JsonFields fields(value, "brandSettings");
  static constexpr std::array<std::string_view, 9> keys{
      "name",       "assistantName", "apiName",  "logoPath", "faviconPath",
      "typography", "lightTheme",    "darkTheme", "content"};
  if (auto known = fields.only(keys); !known) return fail(known.error());
  json out = json::object();
  for (auto key : {"name", "assistantName", "apiName", "logoPath", "faviconPath"}) {
    auto text = fields.text(key, max_identity_text);
    if (!text) return fail(text.error());
    if (*text) out[key] = trim(**text);
  }
  const auto member = [&](const char* key) -> const json* {
    const auto found = value.find(key);
    return found == value.end() || found->is_null() ? nullptr : &*found;
  };
  if (const json* given = member("typography")) {
    auto checked = typography(*given);
    if (!checked) return fail(checked.error());
    out["typography"] = std::move(*checked);
  }
  for (const char* key : {"lightTheme", "darkTheme"}) {
    if (const json* given = member(key)) {
      auto checked = theme(*given, fields.path(key));
      if (!checked) return fail(checked.error());
      out[key] = std::move(*checked);
    }
  }
  if (const json* given = member("content")) {
    auto checked = content(*given);
    if (!checked) return fail(checked.error());
    out["content"] = std::move(*checked);
  }
  return out;
}

}  // namespace korvane::server

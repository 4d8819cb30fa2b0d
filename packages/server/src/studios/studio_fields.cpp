#include "studios/studio_fields.hpp"

#include <algorithm>

#include "core/json_fields.hpp"
#include "core/text.hpp"

namespace korvane::server {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 4> text_lists{"games", "technologies", "commonRoles",
                                                     "benefits"};
constexpr std::array<std::string_view, 4> ignored{"id", "openJobs", "createdAt", "updatedAt"};
constexpr std::array<std::string_view, 17> known{
    "name",  "type",         "size",        "location",       "category", "remoteWork",
    "logo",  "website",      "description", "interviewStyle", "region",   "founded",
    "games", "technologies", "commonRoles", "benefits",       "culture"};

std::size_t text_limit(std::string_view key) {
  if (key == "description") return 5000;
  if (key == "interviewStyle") return 2000;
  if (key == "logo" || key == "website") return 500;
  if (key == "size") return 40;
  return 120;
}

Result<json> checked_culture(const json& value) {
  JsonFields fields(value, "culture");
  static constexpr std::array<std::string_view, 3> keys{"values", "workStyle", "environment"};
  if (auto known_keys = fields.only(keys); !known_keys) return fail(known_keys.error());
  json out{{"values", json::array()}, {"workStyle", ""}};
  auto values = fields.text_list("values", 50, 120);
  if (!values) return fail(values.error());
  for (const auto& item : values->value_or(std::vector<std::string>{})) {
    if (!trim(item).empty()) out["values"].push_back(trim(item));
  }
  auto style = fields.text("workStyle", 500);
  if (!style) return fail(style.error());
  out["workStyle"] = trim(style->value_or(""));
  auto environment = fields.text("environment", 500);
  if (!environment) return fail(environment.error());
  if (*environment && !trim(**environment).empty()) out["environment"] = trim(**environment);
  return out;
}

}  // namespace

Result<json> validate_studio(const json& body, bool creating) {
  JsonFields fields(body);
  json out = json::object();
  for (const auto& [key, value] : body.items()) {
    if (std::ranges::find(ignored, key) != ignored.end()) continue;
    if (std::ranges::find(known, key) == known.end()) {
      return fail(Status::invalid(key + " is not a known studio field"));
    }
    if (key == "name") {
      auto name = fields.required_text(key, 120);
      if (!name) return fail(name.error());
      out[key] = *name;
    } else if (key == "location") {
      auto text = fields.text(key, 120);
      if (!text) return fail(text.error());
      out[key] = trim(text->value_or(""));
    } else if (key == "type") {
      if (value.is_string() && trim(value.get<std::string>()).empty()) {
        out[key] = "";
        continue;
      }
      auto type = fields.one_of(key, studio_types);
      if (!type) return fail(type.error());
      out[key] = type->value_or("");
    } else if (key == "category") {
      auto category = fields.one_of(key, studio_categories);
      if (!category) return fail(category.error());
      out[key] = category->has_value() ? json(**category) : json();
    } else if (key == "remoteWork") {
      auto flag = fields.boolean(key);
      if (!flag) return fail(flag.error());
      out[key] = flag->has_value() ? json(**flag) : json();
    } else if (key == "founded") {
      auto year = fields.integer(key, 1800, 2100);
      if (!year) return fail(year.error());
      out[key] = year->has_value() ? json(**year) : json();
    } else if (key == "culture") {
      if (value.is_null()) {
        out[key] = nullptr;
        continue;
      }
      if (!value.is_object()) return fail(Status::invalid("culture must be an object"));
      auto culture = checked_culture(value);
      if (!culture) return fail(culture.error());
      out[key] = std::move(*culture);
    } else if (std::ranges::find(text_lists, key) != text_lists.end()) {
      auto list = fields.text_list(key, 100, 120);
      if (!list) return fail(list.error());
      json items = json::array();
      for (const auto& item : list->value_or(std::vector<std::string>{})) {
        if (!trim(item).empty()) items.push_back(trim(item));
      }
      out[key] = std::move(items);
    } else {  // optional texts
      auto text = fields.text(key, text_limit(key));
      if (!text) return fail(text.error());
      const auto trimmed = trim(text->value_or(""));
      if ((key == "website" || key == "logo") && !trimmed.empty() && !is_web_url(trimmed)) {
        return fail(Status::invalid(key + " must be an http or https URL"));
      }
      out[key] = key == "size" ? json(trimmed) : trimmed.empty() ? json() : json(trimmed);
    }
  }
  if (creating && !out.contains("name")) return fail(Status::invalid("name is required"));
  return out;
}

Result<StudioQuery> parse_studio_query(
    const std::vector<std::pair<std::string, std::string>>& query) {
  StudioQuery out;
  const auto text_or_none = [](const std::string& value) -> std::optional<std::string> {
    if (trim(value).empty() || value == "all") return std::nullopt;
    return trim(value);
  };
  for (const auto& [name, value] : query) {
    if (name == "search" || name == "q") {
      if (!trim(value).empty()) out.search = to_lower(trim(value));
    } else if (name == "type") {
      out.type = text_or_none(value);
    } else if (name == "size") {
      out.size = text_or_none(value);
    } else if (name == "category") {
      out.category = text_or_none(value);
    } else if (name == "remoteWork" || name == "remote") {
      if (value == "true" || value == "1") {
        out.remote_work = true;
      } else if (value == "false" || value == "0") {
        out.remote_work = false;
      } else if (!value.empty()) {
        return fail(Status::invalid(name + " must be true or false"));
      }
    }
  }
  return out;
}

}  // namespace korvane::server
